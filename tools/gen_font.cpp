// gen_font: renders the bitmap font "font1" from DejaVu Sans Bold into
// font1.png (white glyphs, coverage in alpha, straight alpha: the texture
// loader premultiplies) and merges the "font1" font entry and its texture
// entry "font1_tex" into data.json.
//   gen_font <data dir>
// Byte values map to Latin-1 code points. Bytes without a printable
// character (controls 0-31, 127-159) get an empty glyph of width 0, so line
// breaks and stray control bytes take no room. Each glyph cell is one line
// high and as wide as the glyph's advance, with a transparent gutter around
// it so linear filtering and mipmaps never bleed a neighbour into a cell.
#include "catalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const int PIXEL_SIZE = 15;  // em size in pixels; gives a 19-pixel line
const int TEX_W = 256;      // atlas width; the height is the next power of two that fits
const int GUTTER = 2;       // empty pixels between cells
const int GLYPHS = 256;

bool printable(int byte) { return (byte >= 32 && byte < 127) || byte >= 160; }

struct Cell {
    int x = 0, y = 0, w = 0;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, FONT_FILE, 0, &face)) {
        fprintf(stderr, "cannot open %s\n", FONT_FILE);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
    // The line holds the tallest and deepest glyph, accents included.
    int ascent = 0, descent = 0;
    for (int b = 0; b < GLYPHS; b++) {
        if (!printable(b) || FT_Load_Char(face, (FT_ULong)b, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        if (g->bitmap.rows == 0) continue;
        ascent = std::max(ascent, g->bitmap_top);
        descent = std::max(descent, (int)g->bitmap.rows - g->bitmap_top);
    }
    const int height = ascent + descent;

    // Lay the cells out row by row.
    Cell cells[GLYPHS];
    int px = GUTTER, py = GUTTER;
    for (int b = 0; b < GLYPHS; b++) {
        if (!printable(b)) continue;
        if (FT_Load_Char(face, (FT_ULong)b, FT_LOAD_DEFAULT)) continue;
        int adv = (int)((face->glyph->advance.x + 32) >> 6);
        if (px + adv + GUTTER > TEX_W) {
            px = GUTTER;
            py += height + GUTTER;
        }
        cells[b] = Cell{px, py, adv};
        px += adv + GUTTER;
    }
    int tex_h = 1;
    while (tex_h < py + height + GUTTER) tex_h *= 2;

    // Render each glyph into its cell, cut to the cell.
    std::vector<unsigned char> rgba((size_t)TEX_W * tex_h * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (int b = 0; b < GLYPHS; b++) {
        const Cell &c = cells[b];
        if (c.w == 0) continue;
        if (FT_Load_Char(face, (FT_ULong)b, FT_LOAD_RENDER)) continue;
        const FT_Bitmap &bm = face->glyph->bitmap;
        const int ox = face->glyph->bitmap_left, oy = ascent - face->glyph->bitmap_top;
        for (int row = 0; row < (int)bm.rows; row++) {
            for (int col = 0; col < (int)bm.width; col++) {
                int x = ox + col, y = oy + row;
                if (x < 0 || x >= c.w || y < 0 || y >= height) continue;
                unsigned char a = bm.buffer[row * bm.pitch + col];
                rgba[((size_t)(c.y + y) * TEX_W + c.x + x) * 4 + 3] = a;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const std::string png = dir + "/font1.png";
    if (!stbi_write_png(png.c_str(), TEX_W, tex_h, 4, rgba.data(), TEX_W * 4)) {
        fprintf(stderr, "cannot write %s\n", png.c_str());
        return 1;
    }

    using catalogue::json;
    json chars = json::array();
    for (int b = 0; b < GLYPHS; b++) chars.push_back(catalogue::rect(cells[b].x, cells[b].y, cells[b].w, height));
    json entries = {
        {"font1_tex", {{"fname", "font1.png"}, {"rect", catalogue::rect(0, 0, TEX_W, tex_h)}}},
        {"font1",
         {{"height", height},
          {"texture", "font1_tex"},
          {"rect", catalogue::rect(0, 0, TEX_W, tex_h)},
          {"chars", chars}}},
    };
    if (!catalogue::merge(dir, entries)) return 1;
    printf("font1: %d x %d atlas, line height %d\n", TEX_W, tex_h, height);
    return 0;
}
