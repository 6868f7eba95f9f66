// What the bare-GL references of the game's screens share: images and a font
// resolved once from the catalogue (texture name and texture rectangle, glyph
// rectangles), the canvas projection, a textured quad and a line of text in
// one batch, issued as the graphics and font layers issue them. No game or
// framework code runs in these per frame.
#pragma once
#include <GL/gl.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

class GlReference {
protected:
    struct Image {
        GLuint tex;
        float u0, v0, u1, v1;
    };
    struct Glyph {
        float u0, v0, u1, v1, w;
    };

    // Reads the catalogue; false when it does not parse.
    bool load(const std::string &path) {
        std::ifstream in(path);
        catalogue = nlohmann::json::parse(in, nullptr, false);
        return !catalogue.is_discarded();
    }

    // An image of the catalogue; textures gives the GL texture name for a
    // catalogue texture name (the ones the game's layers loaded).
    template <class TexName>
    Image image(const char *name, TexName textures) {
        Image im;
        const auto &e = catalogue[name];
        const auto &t = catalogue[e["texture"].get<std::string>()]["rect"];
        float tw = t["w"].get<float>(), th = t["h"].get<float>();
        const auto &r = e["rect"];
        im.tex = textures(e["texture"].get<std::string>());
        im.u0 = r["x"].get<float>() / tw, im.v0 = r["y"].get<float>() / th;
        im.u1 = im.u0 + r["w"].get<float>() / tw, im.v1 = im.v0 + r["h"].get<float>() / th;
        return im;
    }

    // The font the screens write with: its texture and every glyph.
    template <class TexName>
    void font(const char *name, TexName textures) {
        const auto &f = catalogue[name];
        font_tex = textures(f["texture"].get<std::string>());
        font_h = f["height"].get<float>();
        float fw = f["rect"]["w"].get<float>(), fh = f["rect"]["h"].get<float>();
        for (int c = 0; c < 256; c++) {
            const auto &g = f["chars"][c];
            glyphs[c].w = g["w"].get<float>();
            glyphs[c].u0 = g["x"].get<float>() / fw, glyphs[c].v0 = g["y"].get<float>() / fh;
            glyphs[c].u1 = glyphs[c].u0 + glyphs[c].w / fw;
            glyphs[c].v1 = glyphs[c].v0 + font_h / fh;
        }
    }

    // The same fixed state the graphics layer keeps on.
    void fixed_state() {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_BLEND);
    }

    // The frame's clear, as the game issues it.
    void clear() {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The canvas of 480 x 320 centred in a w x h viewport at the scale.
    void project(int w, int h, float scale) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, h, 0, -1, 1);
        glTranslatef(w / 2, h / 2, 0);
        glScalef(scale, scale, 1);
        glTranslatef(-240, -160, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void quad(const Image &im, float x, float y, float w, float h) {
        const float v[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
        const float t[8] = {im.u0, im.v0, im.u1, im.v0, im.u0, im.v1, im.u1, im.v1};
        glBindTexture(GL_TEXTURE_2D, im.tex);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glTexCoordPointer(2, GL_FLOAT, 0, t);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    float width(const char *s) const {
        float w = 0;
        for (; *s; s++) w += glyphs[(unsigned char)*s].w;
        return w;
    }
    // One line as one batch of triangles, as the font layer draws it.
    void print(const char *s, float x, float y) {
        float v[64 * 12], t[64 * 12];
        int n = 0;
        for (; *s && n < 64; s++, n++) {
            const Glyph &g = glyphs[(unsigned char)*s];
            float x1 = x + g.w, y1 = y + font_h;
            const float qv[12] = {x, y, x1, y, x, y1, x, y1, x1, y, x1, y1};
            const float qt[12] = {g.u0, g.v0, g.u1, g.v0, g.u0, g.v1, g.u0, g.v1, g.u1, g.v0, g.u1, g.v1};
            for (int i = 0; i < 12; i++) v[n * 12 + i] = qv[i], t[n * 12 + i] = qt[i];
            x = x1;
        }
        glBindTexture(GL_TEXTURE_2D, font_tex);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glTexCoordPointer(2, GL_FLOAT, 0, t);
        glDrawArrays(GL_TRIANGLES, 0, n * 6);
    }

    nlohmann::json catalogue;
    Glyph glyphs[256]{};
    GLuint font_tex = 0;
    float font_h = 0;
};
