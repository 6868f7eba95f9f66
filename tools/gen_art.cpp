// Draws every picture of the game procedurally and merges their catalogue
// entries into data.json:
//   sprites.png  1024 x 1024 atlas: the four slimes, the alpha spot, spray mist,
//                spray can, cabin and a white patch (the playing field's)
//   more.png     512 x 128 "More games" button: the title menu's, apart from the
//                atlas so that the first screen decodes no play sprite
//   bg.png       512 x 512 ground the slime crawls over (drawn 480 x 480)
//   title.png    512 x 512 title picture (drawn 480 x 480, middle rows visible)
//   icon.png     256 x 256 desktop icon (not in the catalogue)
// Everything is deterministic: the same program writes the same bytes.
//
//   gen_art <data dir>
//
// Sections (grep -n '\[SECTION\]'): Canvas; Text; Sprites; Ground; Title.

#include "catalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stb_image_write.h>
#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// ---------------------------------------------------------------------------
// [SECTION] Canvas

struct Rgba {
    float r, g, b, a;
};

Rgba rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

Rgba mix(Rgba p, Rgba q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t};
}

// Straight (not premultiplied) RGBA in 0..1; the game's loader premultiplies.
struct Image {
    int w, h;
    std::vector<Rgba> px;
    Image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, Rgba{0, 0, 0, 0}) {}
    Rgba &at(int x, int y) { return px[(size_t)y * w + x]; }

    // Porter-Duff "over" of a straight-alpha colour onto one pixel.
    void over(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0) return;
        Rgba &d = at(x, y);
        float a = c.a + d.a * (1 - c.a);
        if (a <= 0) return;
        d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
        d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
        d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
        d.a = a;
    }

    void blit(const Image &src, int ox, int oy) {
        for (int y = 0; y < src.h; y++)
            for (int x = 0; x < src.w; x++) at(ox + x, oy + y) = src.px[(size_t)y * src.w + x];
    }

    bool save(const std::string &path) const {
        std::vector<uint8_t> bytes(px.size() * 4);
        for (size_t i = 0; i < px.size(); i++) {
            const float c[4] = {px[i].r, px[i].g, px[i].b, px[i].a};
            for (int k = 0; k < 4; k++)
                bytes[i * 4 + k] = (uint8_t)std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f);
        }
        if (!stbi_write_png(path.c_str(), w, h, 4, bytes.data(), w * 4)) {
            fprintf(stderr, "gen_art: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    }
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Small deterministic generator, independent of the C library.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
};

float fbm(float x, float y, float z, int octaves = 4) {
    return stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, octaves);
}

// Anti-aliased disc coverage of a pixel centre at distance d from a circle of radius r.
float disc(float d, float r) { return clamp01(r - d + 0.5f); }

void fill_disc(Image &img, float cx, float cy, float r, Rgba c) {
    int x0 = (int)std::floor(cx - r - 1), x1 = (int)std::ceil(cx + r + 1);
    int y0 = (int)std::floor(cy - r - 1), y1 = (int)std::ceil(cy + r + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float cov = disc(d, r);
            if (cov > 0) img.over(x, y, {c.r, c.g, c.b, c.a * cov});
        }
}

// Soft round glow: alpha falls smoothly from the centre to radius r.
void soft_spot(Image &img, float cx, float cy, float r, Rgba c) {
    int x0 = (int)std::floor(cx - r), x1 = (int)std::ceil(cx + r);
    int y0 = (int)std::floor(cy - r), y1 = (int)std::ceil(cy + r);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float t = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            if (t < 1) img.over(x, y, {c.r, c.g, c.b, c.a * (1 - smooth(0, 1, t))});
        }
}

// Axis-aligned rounded rectangle with anti-aliased edges; colour from a callback
// given the position normalised to 0..1 inside the rectangle.
template <class Fn>
void fill_round_rect(Image &img, float x0, float y0, float x1, float y1, float rad, Fn colour) {
    for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
        for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float qx = std::max({x0 + rad - px, px - (x1 - rad), 0.0f});
            float qy = std::max({y0 + rad - py, py - (y1 - rad), 0.0f});
            float cov = disc(std::hypot(qx, qy), rad);
            if (cov <= 0) continue;
            Rgba c = colour((px - x0) / (x1 - x0), (py - y0) / (y1 - y0));
            c.a *= cov;
            img.over(x, y, c);
        }
}

// ---------------------------------------------------------------------------
// [SECTION] Text

// Coverage mask of a line of text rendered with FreeType at a pixel size.
struct TextMask {
    int w = 0, h = 0;
    std::vector<float> cov;
    float at(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : cov[(size_t)y * w + x];
    }
};

TextMask render_text(const std::string &text, int pixel_size, int pad) {
    TextMask m;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, FONT_PATH, 0, &face)) {
        fprintf(stderr, "gen_art: cannot load %s\n", FONT_PATH);
        return m;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_size);
    int ascent = (int)(face->size->metrics.ascender >> 6);
    int descent = (int)(-face->size->metrics.descender >> 6);
    int width = 0;
    for (unsigned char ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_DEFAULT);
        width += (int)(face->glyph->advance.x >> 6);
    }
    m.w = width + 2 * pad;
    m.h = ascent + descent + 2 * pad;
    m.cov.assign((size_t)m.w * m.h, 0.0f);
    int pen = pad;
    for (unsigned char ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        for (unsigned y = 0; y < g->bitmap.rows; y++)
            for (unsigned x = 0; x < g->bitmap.width; x++) {
                int tx = pen + g->bitmap_left + (int)x;
                int ty = pad + ascent - g->bitmap_top + (int)y;
                if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
                float v = g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f;
                float &c = m.cov[(size_t)ty * m.w + tx];
                c = std::max(c, v);
            }
        pen += (int)(g->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return m;
}

// The mask grown by r pixels (for outlines).
TextMask dilate(const TextMask &m, int r) {
    TextMask o = m;
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            float best = 0;
            for (int dy = -r; dy <= r; dy++)
                for (int dx = -r; dx <= r; dx++) {
                    float d = std::hypot((float)dx, (float)dy);
                    if (d > r + 0.5f) continue;
                    best = std::max(best, m.at(x + dx, y + dy) * clamp01(r + 0.5f - d + 0.5f));
                }
            o.cov[(size_t)y * m.w + x] = best;
        }
    return o;
}

// Draws a text mask at (ox, oy) with a fill callback (normalised y inside the
// mask), an outline of the given width and a drop shadow.
template <class Fill>
void draw_text(Image &img, const TextMask &m, int ox, int oy, int outline, Rgba edge, Fill fill) {
    TextMask shadow = dilate(m, outline + 1);
    TextMask ring = dilate(m, outline);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            img.over(ox + x + 3, oy + y + 4, {0, 0, 0, 0.45f * shadow.at(x, y)});
        }
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) img.over(ox + x, oy + y, {edge.r, edge.g, edge.b, edge.a * ring.at(x, y)});
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            Rgba c = fill((float)y / m.h);
            c.a *= m.at(x, y);
            img.over(ox + x, oy + y, c);
        }
}

// ---------------------------------------------------------------------------
// [SECTION] Sprites

const int CELL = 256;  // atlas cell for the round sprites

struct SlimePalette {
    Rgba deep, body, light;
};

const SlimePalette SLIMES[4] = {
    {rgb(0.05f, 0.30f, 0.04f), rgb(0.30f, 0.78f, 0.12f), rgb(0.80f, 1.00f, 0.45f)},  // moss green
    {rgb(0.22f, 0.04f, 0.32f), rgb(0.62f, 0.25f, 0.85f), rgb(0.95f, 0.70f, 1.00f)},  // violet
    {rgb(0.40f, 0.12f, 0.00f), rgb(0.98f, 0.55f, 0.08f), rgb(1.00f, 0.90f, 0.45f)},  // amber
    {rgb(0.00f, 0.10f, 0.26f), rgb(0.04f, 0.36f, 0.66f), rgb(0.30f, 0.70f, 0.92f)},  // deep blue
};

// A round gel disc filling the cell to its edge: translucent body with swirls,
// a darker rim, bubbles and a glossy highlight. The slime is drawn twice
// (once blended, once added), so the body stays partly transparent.
Image slime(int kind) {
    const SlimePalette &p = SLIMES[kind];
    Image img(CELL, CELL);
    const float c = CELL / 2.0f, R = CELL / 2.0f - 1;
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            float nx = (x + 0.5f - c) / R, ny = (y + 0.5f - c) / R;
            float d = std::hypot(nx, ny);
            float cov = disc(d * R, R);
            if (cov <= 0) continue;
            float swirl = fbm(nx * 2.2f, ny * 2.2f, kind * 3.7f, 4) * 0.5f + 0.5f;
            float veins = std::fabs(stb_perlin_noise3(nx * 5, ny * 5, kind * 1.3f + 9, 0, 0, 0));
            Rgba col = mix(p.body, p.light, clamp01(swirl * 0.4f - 0.1f));
            col = mix(col, p.deep, smooth(0.55f, 1.0f, d) * 0.85f);  // darker rim
            col = mix(col, p.deep, (1 - smooth(0.0f, 0.08f, veins)) * 0.35f);
            float alpha = 0.62f + 0.30f * smooth(0.6f, 1.0f, d);
            img.over(x, y, {col.r, col.g, col.b, alpha * cov});
        }
    Rng rng(101 + kind * 7);
    for (int i = 0; i < 9; i++) {  // bubbles trapped in the gel
        float ang = rng.range(0, 6.2832f), rad = std::sqrt(rng.uniform()) * 0.72f * R;
        float bx = c + std::cos(ang) * rad, by = c + std::sin(ang) * rad;
        float br = rng.range(4, 13);
        fill_disc(img, bx, by, br, {p.light.r, p.light.g, p.light.b, 0.28f});
        fill_disc(img, bx - br * 0.3f, by - br * 0.3f, br * 0.35f, rgb(1, 1, 1, 0.5f));
    }
    // glossy sheen, upper left
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            float ex = (x + 0.5f - c * 0.62f) / (R * 0.38f), ey = (y + 0.5f - c * 0.55f) / (R * 0.22f);
            float e = ex * ex + ey * ey;
            if (e < 1) img.over(x, y, rgb(1, 1, 1, 0.35f * (1 - smooth(0.3f, 1.0f, e))));
        }
    soft_spot(img, c * 0.52f, c * 0.50f, R * 0.09f, rgb(1, 1, 1, 0.6f));
    return img;
}

// Radial alpha falloff: 1 in the middle, 0.5 at three quarters of the radius,
// 0 at the edge. Two spots closer than about 1.8 radii add up past 0.5
// between them, which is what merges neighbouring blobs.
Image alpha_spot() {
    Image img(CELL, CELL);
    const float c = CELL / 2.0f;
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            float t = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            float a = t < 1 ? 1 - std::pow(t, 2.41f) : 0;
            img.at(x, y) = {1, 1, 1, a};
        }
    return img;
}

// Mist cloud: clumpy noise under a round falloff, pale blue-white.
Image spray_mist() {
    Image img(CELL, CELL);
    const float c = CELL / 2.0f;
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            float nx = (x + 0.5f - c) / c, ny = (y + 0.5f - c) / c;
            float t = std::hypot(nx, ny);
            if (t >= 1) continue;
            float n = fbm(nx * 3, ny * 3, 4.2f, 5) * 0.5f + 0.5f;
            float a = (1 - smooth(0.15f, 1.0f, t)) * clamp01(n * 1.3f - 0.1f) * 0.75f;
            img.at(x, y) = mix(rgb(0.80f, 0.93f, 1.0f, 0), rgb(1, 1, 1, 0), 1 - t);
            img.at(x, y).a = a;
        }
    Rng rng(77);
    for (int i = 0; i < 60; i++) {  // droplets
        float ang = rng.range(0, 6.2832f), rad = std::sqrt(rng.uniform()) * c * 0.85f;
        fill_disc(img, c + std::cos(ang) * rad, c + std::sin(ang) * rad, rng.range(1.2f, 2.8f),
                  rgb(0.9f, 0.97f, 1.0f, 0.8f));
    }
    return img;
}

// The spray can, leaning down to the right, nozzle tip at (65, 30) so that it
// sits on the pointer when drawn at (mx - 32.5, my - 15) with size 128.
Image spray_can() {
    Image img(CELL, CELL);
    const float tipx = 65, tipy = 30;
    const float ux = 0.5812f, uy = 0.8137f;  // along the can (unit vector)
    const float vx = -uy, vy = ux;           // across the can
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            float px = x + 0.5f - tipx, py = y + 0.5f - tipy;
            float s = px * ux + py * uy;  // distance along the axis
            float t = px * vx + py * vy;  // distance across
            Rgba col{0, 0, 0, 0};
            float half = 0;
            if (s >= 0 && s < 20) {  // nozzle
                half = 6;
                col = rgb(0.85f, 0.85f, 0.88f);
            } else if (s >= 20 && s < 44) {  // cap
                half = 14 + (s - 20) * 0.55f;
                col = rgb(0.95f, 0.92f, 0.20f);
            } else if (s >= 44 && s < 210) {  // body
                half = 36;
                bool band = (s > 95 && s < 150);
                col = band ? rgb(0.98f, 0.85f, 0.15f) : rgb(0.85f, 0.12f, 0.10f);
                if (s > 112 && s < 133 && std::fabs(t) < 20) col = rgb(0.15f, 0.55f, 0.10f);  // leaf mark
            } else if (s >= 210 && s < 218) {  // bottom rim
                half = 33;
                col = rgb(0.55f, 0.55f, 0.58f);
            }
            if (half <= 0) continue;
            float cov = clamp01(half - std::fabs(t) + 0.5f) * clamp01(s + 0.5f) * clamp01(218 - s + 0.5f);
            if (cov <= 0) continue;
            float k = t / half;  // -1..1 across the cylinder
            float shade = 0.55f + 0.45f * std::cos(k * 1.45f) + 0.35f * std::exp(-(k + 0.45f) * (k + 0.45f) * 25);
            col = {clamp01(col.r * shade), clamp01(col.g * shade), clamp01(col.b * shade), cov};
            img.over(x, y, col);
        }
    fill_disc(img, tipx, tipy, 3.5f, rgb(0.2f, 0.2f, 0.22f));  // the jet's hole
    return img;
}

// Log cabin seen from the front: shingled roof, log walls, lit window, door.
Image cabin() {
    Image img(CELL, CELL);
    // ground shadow
    for (int y = 200; y < 250; y++)
        for (int x = 10; x < 246; x++) {
            float ex = (x - 128) / 118.0f, ey = (y - 226) / 18.0f;
            float e = ex * ex + ey * ey;
            if (e < 1) img.over(x, y, rgb(0, 0, 0, 0.35f * (1 - e)));
        }
    // walls: horizontal logs
    for (int y = 110; y < 228; y++)
        for (int x = 40; x < 216; x++) {
            int log = (y - 110) / 13;
            float v = ((y - 110) % 13) / 13.0f;
            float round = 0.65f + 0.35f * std::sin(v * 3.1416f);
            float grain = 0.9f + 0.1f * stb_perlin_noise3(x * 0.08f, log * 3.1f, 2, 0, 0, 0);
            Rgba c = rgb(0.55f * round * grain, 0.34f * round * grain, 0.17f * round * grain);
            img.over(x, y, c);
        }
    for (int i = 0; i < 10; i++) {  // log ends sticking out at the corners
        float cy = 116.5f + i * 13;
        fill_disc(img, 38, cy, 7, rgb(0.62f, 0.45f, 0.26f));
        fill_disc(img, 218, cy, 7, rgb(0.62f, 0.45f, 0.26f));
        fill_disc(img, 38, cy, 3, rgb(0.45f, 0.30f, 0.15f));
        fill_disc(img, 218, cy, 3, rgb(0.45f, 0.30f, 0.15f));
    }
    // door
    fill_round_rect(img, 112, 160, 146, 228, 4, [](float, float v) {
        float plank = 0.85f + 0.15f * std::sin(v * 40);
        return rgb(0.35f * plank, 0.20f * plank, 0.10f * plank);
    });
    fill_disc(img, 139, 196, 2.5f, rgb(0.9f, 0.8f, 0.3f));
    // lit windows
    for (float wx : {62.0f, 166.0f}) {
        fill_round_rect(img, wx - 2, 138, wx + 30, 170, 3, [](float, float) { return rgb(0.30f, 0.18f, 0.08f); });
        fill_round_rect(img, wx + 2, 142, wx + 26, 166, 2, [](float u, float v) {
            float glow = 1 - 0.4f * std::hypot(u - 0.5f, v - 0.5f);
            return rgb(1.0f * glow, 0.80f * glow, 0.35f * glow);
        });
        fill_round_rect(img, wx + 12.5f, 142, wx + 15.5f, 166, 0.5f, [](float, float) { return rgb(0.30f, 0.18f, 0.08f); });
        fill_round_rect(img, wx + 2, 152.5f, wx + 26, 155.5f, 0.5f, [](float, float) { return rgb(0.30f, 0.18f, 0.08f); });
    }
    // chimney
    fill_round_rect(img, 168, 40, 190, 90, 2, [](float u, float v) {
        int row = (int)(v * 8), col = (int)(u * 2 + (row % 2) * 0.5f);
        float k = ((row + col) % 2) ? 0.85f : 1.0f;
        return rgb(0.55f * k, 0.52f * k, 0.50f * k);
    });
    // roof: shingles in a triangle over the walls
    for (int y = 40; y < 122; y++)
        for (int x = 14; x < 242; x++) {
            float half = (y - 40) / 82.0f * 114.0f + 2;
            float dx = std::fabs(x + 0.5f - 128);
            float cov = clamp01(half - dx + 0.5f);
            if (cov <= 0) continue;
            int row = (y - 40) / 9;
            float off = (row % 2) * 7.0f;
            float edge = std::fmod(x + off, 14.0f) < 1.5f || (y - 40) % 9 < 1 ? 0.7f : 1.0f;
            float n = 0.9f + 0.1f * stb_perlin_noise3(x * 0.2f, y * 0.2f, 5, 0, 0, 0);
            img.over(x, y, rgb(0.62f * edge * n, 0.16f * edge * n, 0.12f * edge * n, cov));
        }
    return img;
}

// The "More games" button: a glossy slime-green pill with white lettering.
Image more_games_button() {
    const int W = 512, H = 128;
    Image img(W, H);
    fill_round_rect(img, 4, 6, W - 4.0f, H - 2.0f, 56, [](float, float) { return rgb(0, 0, 0, 0.35f); });
    fill_round_rect(img, 2, 2, W - 6.0f, H - 8.0f, 56, [](float, float) { return rgb(0.05f, 0.25f, 0.05f); });
    fill_round_rect(img, 8, 8, W - 12.0f, H - 14.0f, 50, [](float u, float v) {
        Rgba c = mix(rgb(0.55f, 0.92f, 0.25f), rgb(0.18f, 0.55f, 0.08f), v);
        return mix(c, rgb(0.85f, 1.0f, 0.6f), 0.25f * (1 - std::fabs(u - 0.5f) * 2) * (1 - v));
    });
    fill_round_rect(img, 40, 14, W - 46.0f, 50, 18, [](float, float v) { return rgb(1, 1, 1, 0.35f * (1 - v)); });
    TextMask text = render_text("More games", 66, 6);
    draw_text(img, text, (W - text.w) / 2 - 2, (H - text.h) / 2 - 4, 4, rgb(0.05f, 0.22f, 0.04f),
              [](float) { return rgb(1, 1, 1); });
    return img;
}

// ---------------------------------------------------------------------------
// [SECTION] Ground

// Dusty forest floor: warm soil with moss patches, pebbles and grass tufts,
// lighter in a trodden clearing around the cabin. Muted, so every slime
// colour stands out against it.
Image ground() {
    const int S = 512;
    Image img(S, S);
    const float cx = S / 2.0f, cy = S / 2.0f;
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float nx = x / (float)S, ny = y / (float)S;
            float n = fbm(nx * 6, ny * 6, 1.5f, 5) * 0.5f + 0.5f;
            float moss = smooth(0.55f, 0.75f, fbm(nx * 3, ny * 3, 8.5f, 4) * 0.5f + 0.5f);
            float grit = stb_perlin_noise3(nx * 90, ny * 90, 3, 0, 0, 0) * 0.5f + 0.5f;
            Rgba soil = mix(rgb(0.30f, 0.22f, 0.14f), rgb(0.46f, 0.36f, 0.24f), n);
            soil = mix(soil, rgb(0.22f, 0.30f, 0.14f), moss * 0.75f);
            float clearing = 1 - smooth(40, 110, std::hypot(x - cx, y - cy));
            soil = mix(soil, rgb(0.55f, 0.46f, 0.33f), clearing * 0.55f);
            float k = 0.88f + 0.12f * grit;
            img.at(x, y) = rgb(soil.r * k, soil.g * k, soil.b * k);
        }
    Rng rng(2024);
    for (int i = 0; i < 90; i++) {  // pebbles
        float px = rng.range(0, S), py = rng.range(0, S), r = rng.range(1.5f, 5.0f);
        float g = rng.range(0.36f, 0.54f);
        fill_disc(img, px + 1, py + 1.5f, r, rgb(0, 0, 0, 0.35f));
        fill_disc(img, px, py, r, rgb(g, g * 0.97f, g * 0.92f));
        fill_disc(img, px - r * 0.3f, py - r * 0.35f, r * 0.4f, rgb(1, 1, 1, 0.25f));
    }
    for (int i = 0; i < 90; i++) {  // grass tufts away from the clearing
        float px = rng.range(0, S), py = rng.range(0, S);
        if (std::hypot(px - cx, py - cy) < 90) continue;
        for (int b = 0; b < 6; b++) {
            float ang = -1.5708f + rng.range(-0.6f, 0.6f), len = rng.range(5, 11);
            Rgba col = mix(rgb(0.25f, 0.42f, 0.12f), rgb(0.45f, 0.60f, 0.20f), rng.uniform());
            for (float t = 0; t < len; t += 0.5f)
                fill_disc(img, px + std::cos(ang) * t, py + std::sin(ang) * t, 1.1f * (1 - t / len) + 0.3f, col);
        }
    }
    for (int i = 0; i < 6; i++) {  // fallen leaves
        float px = rng.range(0, S), py = rng.range(0, S);
        fill_disc(img, px, py, rng.range(3, 5), rgb(0.60f, 0.35f, 0.10f, 0.8f));
    }
    return img;
}

// ---------------------------------------------------------------------------
// [SECTION] Title

// Where the title menu's widgets lie, in canvas units (the picture is drawn
// 480 x 480 from y = -80): the column of best score and link takes every
// click from x 0 to 307 and y 40 to 360, and everything else starts a game.
// The picture shows exactly that: the column as a wooden board of its own
// with the name on it, the rest as swamp with a big round "PLAY" button.
const float TITLE_COLUMN_W = 307, TITLE_COLUMN_Y = 40, TITLE_COLUMN_H = 320;
const float TITLE_PLAY_X = 394, TITLE_PLAY_Y = 150, TITLE_PLAY_R = 64;

// Anti-aliased filled triangle (corners in pixels) in one colour.
void fill_triangle(Image &img, const float (&p)[3][2], Rgba c) {
    float x0 = std::min({p[0][0], p[1][0], p[2][0]}), x1 = std::max({p[0][0], p[1][0], p[2][0]});
    float y0 = std::min({p[0][1], p[1][1], p[2][1]}), y1 = std::max({p[0][1], p[1][1], p[2][1]});
    float winding = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
        for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++) {
            float cov = 1;
            for (int i = 0; i < 3; i++) {  // distance inside each edge, either winding
                const float *a = p[i], *b = p[(i + 1) % 3];
                float ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
                float d = ((x + 0.5f - a[0]) * ey - (y + 0.5f - a[1]) * ex) / len;
                cov = std::min(cov, clamp01(0.5f + (winding < 0 ? d : -d)));
            }
            if (cov > 0) img.over(x, y, {c.r, c.g, c.b, c.a * cov});
        }
}

// The largest pixel size (up to start) at which text fits into width pixels.
TextMask fitted_text(const std::string &text, int start, int pad, int width) {
    for (int size = start; size > 8; size--) {
        TextMask m = render_text(text, size, pad);
        if (m.w - 2 * pad <= width) return m;
    }
    return render_text(text, 8, pad);
}

// Merged slime of a few blobs of the game's four kinds (a metaball field, the
// way play draws it), in picture units of 480.
struct Ball {
    float x, y, r;
    int kind;
};

void slime_field(Image &img, float k, const std::vector<Ball> &balls) {
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float cx = (x + 0.5f) / k, cy = (y + 0.5f) / k;
            float field = 0;
            Rgba deep{0, 0, 0, 0}, body{0, 0, 0, 0}, light{0, 0, 0, 0};
            for (const Ball &b : balls) {
                float t = std::hypot(cx - b.x, cy - b.y) / b.r;
                float a = t < 1 ? 1 - std::pow(t, 2.41f) : 0;
                if (a <= 0) continue;
                field += a;
                const SlimePalette &p = SLIMES[b.kind];
                deep = {deep.r + p.deep.r * a, deep.g + p.deep.g * a, deep.b + p.deep.b * a, 0};
                body = {body.r + p.body.r * a, body.g + p.body.g * a, body.b + p.body.b * a, 0};
                light = {light.r + p.light.r * a, light.g + p.light.g * a, light.b + p.light.b * a, 0};
            }
            if (field <= 0.5f) continue;
            // colours blend where blobs of different kinds meet
            auto avg = [field](Rgba c) { return rgb(c.r / field, c.g / field, c.b / field); };
            Rgba c = mix(avg(deep), avg(body), smooth(0.5f, 1.6f, field));
            c = mix(c, avg(light), clamp01(fbm(cx / 30, cy / 30, 3, 3)) * 0.4f);
            img.over(x, y, {c.r, c.g, c.b, clamp01((field - 0.5f) * 12)});
        }
    for (const Ball &b : balls)  // glossy highlights
        soft_spot(img, (b.x - b.r * 0.35f) * k, (b.y - b.r * 0.4f) * k, b.r * 0.22f * k, rgb(1, 1, 1, 0.6f));
}

// Dark swamp with slime creeping in at the edges; on the left the board of
// the column (name, and room for the best score and the link that the menu
// draws on it), on the right the "PLAY" button with its hint.
// The canvas shows rows 80 to 400 of the 480 drawn, i.e. 85 to 427 here.
Image title() {
    const int S = 512;
    const float k = S / 480.0f;                            // picture units to pixels
    auto px = [k](float u) { return u * k; };              // x, or a length
    auto py = [k](float cy) { return (cy + 80) * k; };     // canvas y to picture row
    Image img(S, S);
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float n = fbm(x / 90.0f, y / 90.0f, 12, 4) * 0.5f + 0.5f;
            Rgba c = mix(rgb(0.04f, 0.10f, 0.06f), rgb(0.10f, 0.20f, 0.10f), y / (float)S);
            img.at(x, y) = mix(c, rgb(0.14f, 0.24f, 0.12f), n * 0.5f);
        }

    // slime at the top edge, along the bottom and in the lower right, kept
    // clear of the button and its hint (picture units: canvas y + 80)
    const std::vector<Ball> balls = {
        {30, 62, 40, 0},   {115, 52, 46, 1},  {200, 70, 34, 2},  {285, 56, 42, 3},  {370, 64, 36, 0},
        {450, 74, 44, 1},  {318, 378, 30, 2}, {360, 402, 40, 3}, {418, 384, 32, 0}, {472, 398, 42, 1},
        {500, 350, 28, 2}, {40, 460, 46, 3},  {130, 470, 50, 0}, {215, 452, 40, 1}, {300, 468, 48, 2},
        {390, 462, 44, 3}, {470, 455, 40, 0},
    };
    slime_field(img, k, balls);

    // the board: a drop shadow into the swamp, a dark frame, planks
    const float bx0 = px(-12), bx1 = px(TITLE_COLUMN_W), by0 = py(TITLE_COLUMN_Y),
                by1 = py(TITLE_COLUMN_Y + TITLE_COLUMN_H);
    fill_round_rect(img, bx0 + 6, by0 + 7, bx1 + 6, by1 + 7, 12, [](float, float) { return rgb(0, 0, 0, 0.5f); });
    fill_round_rect(img, bx0, by0, bx1, by1, 12, [](float, float) { return rgb(0.12f, 0.07f, 0.03f); });
    fill_round_rect(img, bx0 + 3, by0 + 3, bx1 - 3, by1 - 3, 9, [](float, float v) {
        return mix(rgb(0.42f, 0.27f, 0.13f), rgb(0.30f, 0.19f, 0.09f), v);
    });
    const float ix0 = bx0 + 11, iy0 = by0 + 11, ix1 = bx1 - 11, iy1 = by1 - 11;
    fill_round_rect(img, ix0 - 1, iy0 - 1, ix1 + 1, iy1 + 1, 5, [](float, float) { return rgb(0.10f, 0.06f, 0.03f); });
    for (int y = (int)iy0; y < (int)iy1; y++)
        for (int x = (int)ix0; x < (int)ix1; x++) {
            const float plank = 34;  // pixels per plank
            float row = (y - iy0) / plank;
            int n = (int)row;
            float v = row - n;
            float grain = stb_perlin_noise3(x * 0.015f, y * 0.35f + n * 7.1f, 4.5f, 0, 0, 0);
            float kx = 0.85f + 0.15f * std::sin(x * 0.05f + grain * 6 + n * 2.3f);
            float groove = v < 0.06f ? 0.45f : v > 0.94f ? 0.7f : 1.0f;
            float tone = (0.9f + 0.1f * ((n * 37) % 5) / 4.0f) * kx * groove;
            img.over(x, y, rgb(0.24f * tone, 0.15f * tone, 0.08f * tone));
        }
    for (float nx : {ix0 + 8, ix1 - 8})  // nails in the corners
        for (float ny : {iy0 + 8, iy1 - 8}) {
            fill_disc(img, nx, ny, 3.2f, rgb(0.08f, 0.08f, 0.09f));
            fill_disc(img, nx - 0.6f, ny - 0.6f, 2.2f, rgb(0.55f, 0.55f, 0.58f));
        }

    // the name across the top of the board, dripping
    TextMask name = fitted_text("GLORPS", 80, 8, (int)(ix1 - ix0 - 40));
    int nx = (int)((ix0 + ix1) / 2) - name.w / 2, ny = (int)py(88) - name.h / 2;
    Rng drip(7);
    for (int i = 0; i < 10; i++) {
        int col = (int)(drip.range(0.08f, 0.92f) * name.w);
        int bottom = -1;
        for (int y = name.h - 1; y >= 0 && bottom < 0; y--)
            if (name.at(col, y) > 0.9f) bottom = y;
        if (bottom < 0) continue;
        float len = drip.range(10, 30), w = drip.range(3, 6);
        float x = nx + col + 0.5f, y0 = ny + bottom - 4.0f;
        fill_round_rect(img, x - w, y0, x + w, y0 + len, w, [](float, float) { return rgb(0.05f, 0.22f, 0.04f); });
        fill_round_rect(img, x - w + 2, y0, x + w - 2, y0 + len - 2, w - 2,
                        [](float, float v) { return mix(rgb(0.45f, 0.90f, 0.20f), rgb(0.25f, 0.65f, 0.10f), v); });
        fill_disc(img, x, y0 + len + w * 0.6f, w * 1.05f, rgb(0.05f, 0.22f, 0.04f));
        fill_disc(img, x, y0 + len + w * 0.6f, w * 1.05f - 2, rgb(0.30f, 0.70f, 0.12f));
    }
    draw_text(img, name, nx, ny, 5, rgb(0.03f, 0.16f, 0.03f), [](float v) {
        Rgba c = mix(rgb(0.75f, 1.0f, 0.40f), rgb(0.20f, 0.62f, 0.08f), v);
        return v < 0.38f ? mix(c, rgb(1, 1, 1), 0.35f * (1 - v / 0.38f)) : c;
    });

    // the button: a glow, a glossy green drop of slime, a play mark and PLAY
    const float cx = px(TITLE_PLAY_X), cy = py(TITLE_PLAY_Y), r = px(TITLE_PLAY_R);
    soft_spot(img, cx, cy, r * 1.45f, rgb(0.70f, 1.0f, 0.40f, 0.45f));
    fill_disc(img, cx + 5, cy + 7, r, rgb(0, 0, 0, 0.45f));
    fill_disc(img, cx, cy, r, rgb(0.04f, 0.20f, 0.03f));
    for (int y = (int)(cy - r); y <= (int)(cy + r); y++)
        for (int x = (int)(cx - r); x <= (int)(cx + r); x++) {
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
            float d = std::hypot(dx, dy);
            float cov = disc(d * r, r - 4);
            if (cov <= 0) continue;
            Rgba c = mix(rgb(0.62f, 0.96f, 0.30f), rgb(0.16f, 0.52f, 0.06f), clamp01(dy * 0.5f + 0.5f));
            c = mix(c, rgb(0.10f, 0.38f, 0.04f), smooth(0.7f, 1.0f, d) * 0.6f);
            img.over(x, y, {c.r, c.g, c.b, cov});
        }
    for (int y = (int)(cy - r); y <= (int)cy; y++)  // sheen over the upper half
        for (int x = (int)(cx - r); x <= (int)(cx + r); x++) {
            float ex = (x + 0.5f - cx) / (r * 0.66f), ey = (y + 0.5f - (cy - r * 0.52f)) / (r * 0.36f);
            float e = ex * ex + ey * ey;
            if (e < 1) img.over(x, y, rgb(1, 1, 1, 0.38f * (1 - smooth(0.2f, 1.0f, e))));
        }
    const float th = r * 0.66f, tx = cx + th * 0.04f, ty = cy - r * 0.24f;
    const float mark[3][2] = {{tx - th * 0.38f, ty - th / 2}, {tx - th * 0.38f, ty + th / 2}, {tx + th * 0.5f, ty}};
    const float shade[3][2] = {{mark[0][0] + 2, mark[0][1] + 3}, {mark[1][0] + 2, mark[1][1] + 3}, {mark[2][0] + 2, mark[2][1] + 3}};
    fill_triangle(img, shade, rgb(0.03f, 0.16f, 0.03f, 0.8f));
    fill_triangle(img, mark, rgb(1, 1, 1));
    TextMask play = fitted_text("PLAY", 44, 4, (int)(r * 1.45f));
    draw_text(img, play, (int)cx - play.w / 2, (int)(cy + r * 0.42f) - play.h / 2, 3, rgb(0.03f, 0.16f, 0.03f),
              [](float) { return rgb(1, 1, 1); });
    TextMask hint = fitted_text("click to play", 24, 4, (int)px(480 - TITLE_COLUMN_W - 14));
    draw_text(img, hint, (int)cx - hint.w / 2, (int)py(TITLE_PLAY_Y + TITLE_PLAY_R + 14), 2, rgb(0, 0, 0, 0.8f),
              [](float) { return rgb(1, 1, 0.85f); });
    return img;
}
// Desktop icon: one green slime blob with a glossy highlight.
Image icon() {
    const int S = 256;
    Image img(S, S);
    Image blob = slime(0);
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            Rgba c = blob.at(x, y);
            if (c.a > 0) img.at(x, y) = {c.r, c.g, c.b, std::min(1.0f, c.a * 1.35f)};
        }
    TextMask g = render_text("G", 150, 4);
    draw_text(img, g, (S - g.w) / 2, (S - g.h) / 2, 6, rgb(0.03f, 0.16f, 0.03f),
              [](float) { return rgb(1, 1, 1); });
    return img;
}

using catalogue::json;
using catalogue::rect;

json image_entry(const char *texture, int x, int y, int w, int h, int shape_w, int shape_h) {
    return json{{"texture", texture}, {"rect", rect(x, y, w, h)}, {"shape", rect(0, 0, shape_w, shape_h)}};
}

json texture_entry(const char *fname, int w, int h) {
    return json{{"fname", fname}, {"rect", rect(0, 0, w, h)}};
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_art <data dir>\n");
        return 2;
    }
    const std::string dir = argv[1];

    Image atlas(1024, 1024);
    for (int k = 0; k < 4; k++) atlas.blit(slime(k), k * CELL, 0);
    atlas.blit(spray_mist(), 0, CELL);
    atlas.blit(spray_can(), CELL, CELL);
    atlas.blit(cabin(), 2 * CELL, CELL);
    atlas.blit(alpha_spot(), 3 * CELL, CELL);
    for (int y = 512; y < 544; y++)
        for (int x = 0; x < 32; x++) atlas.at(x, y) = rgb(1, 1, 1);

    bool ok = atlas.save(dir + "/sprites.png") && more_games_button().save(dir + "/more.png") &&
              ground().save(dir + "/bg.png") && title().save(dir + "/title.png") && icon().save(dir + "/icon.png");
    if (!ok) return 1;

    json entries = {
        {"sprites", texture_entry("sprites.png", 1024, 1024)},
        {"ground", texture_entry("bg.png", 512, 512)},
        {"titlepic", texture_entry("title.png", 512, 512)},
        {"morepic", texture_entry("more.png", 512, 128)},
        {"slimea1", image_entry("sprites", 0, 0, CELL, CELL, 64, 64)},
        {"slimea2", image_entry("sprites", CELL, 0, CELL, CELL, 64, 64)},
        {"slimea3", image_entry("sprites", 2 * CELL, 0, CELL, CELL, 64, 64)},
        {"slimea4", image_entry("sprites", 3 * CELL, 0, CELL, CELL, 64, 64)},
        {"spray", image_entry("sprites", 0, CELL, CELL, CELL, 128, 128)},
        {"weapon", image_entry("sprites", CELL, CELL, CELL, CELL, 128, 128)},
        {"cabin", image_entry("sprites", 2 * CELL, CELL, CELL, CELL, 48, 48)},
        {"alphap", image_entry("sprites", 3 * CELL, CELL, CELL, CELL, 64, 64)},
        {"white", image_entry("sprites", 8, 520, 16, 16, 16, 16)},
        {"moregames", image_entry("morepic", 0, 0, 512, 128, 240, 60)},
        {"bg", image_entry("ground", 0, 0, 512, 512, 480, 480)},
        {"title", image_entry("titlepic", 0, 0, 512, 512, 480, 480)},
    };
    return catalogue::merge(dir, entries) ? 0 : 1;
}
