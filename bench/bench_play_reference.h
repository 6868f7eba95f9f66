// The cost floor of the play paint on this renderer: the same GL work as the
// game's paint (same textures, quads, 512 x 512 mask FBO, alpha test into the
// stencil, slime, highlight, ground, cabin, text, spray and charge bar) with
// nothing else — every texture name, texture rectangle and glyph is resolved
// once at set-up, and no game or framework code runs per frame.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game.h"

class PaintReference {
public:
    // Resolves everything from the catalogue; textures is the GL texture name
    // for a catalogue texture name (the ones the game's layers loaded).
    template <class TexName>
    bool setup(const std::string &catalogue, TexName textures) {
        std::ifstream in(catalogue);
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded()) return false;
        auto image = [&](const char *name) {
            Image im;
            const auto &e = j[name];
            const auto &t = j[e["texture"].get<std::string>()]["rect"];
            float tw = t["w"].get<float>(), th = t["h"].get<float>();
            const auto &r = e["rect"];
            im.tex = textures(e["texture"].get<std::string>());
            im.u0 = r["x"].get<float>() / tw, im.v0 = r["y"].get<float>() / th;
            im.u1 = im.u0 + r["w"].get<float>() / tw, im.v1 = im.v0 + r["h"].get<float>() / th;
            return im;
        };
        spot = image("alphap");
        const char *slimes[4] = {"slimea1", "slimea2", "slimea3", "slimea4"};
        for (int k = 0; k < 4; k++) slime[k] = image(slimes[k]);
        ground = image("bg"), cabin = image("cabin"), spray = image("spray");
        weapon = image("weapon"), white = image("white");
        const auto &f = j["font1"];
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
        gen = (PFNGLGENFRAMEBUFFERSEXTPROC)SDL_GL_GetProcAddress("glGenFramebuffersEXT");
        bind = (PFNGLBINDFRAMEBUFFEREXTPROC)SDL_GL_GetProcAddress("glBindFramebufferEXT");
        attach = (PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)SDL_GL_GetProcAddress("glFramebufferTexture2DEXT");
        if (!gen || !bind || !attach) return false;
        glGenTextures(1, &mask_tex);
        glBindTexture(GL_TEXTURE_2D, mask_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, MASK, MASK, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gen(1, &fbo);
        bind(GL_FRAMEBUFFER_EXT, fbo);
        attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, mask_tex, 0);
        bind(GL_FRAMEBUFFER_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // the same fixed state the graphics layer keeps on
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_BLEND);
        return true;
    }

    // One frame without the swap, into a window of w x h at the canvas scale.
    void paint(const Level &lv, int w, int h, float scale) {
        // the frame's clear and the play paint's own, as the game issues them
        for (int i = 0; i < 2; i++) {
            glClearColor(0, 0, 0, 0);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        // mask
        bind(GL_FRAMEBUFFER_EXT, fbo);
        glViewport(0, 0, MASK, MASK);
        project(480, 320, 1);
        glScalef(1, -1, 1);
        glTranslatef(0, -320, 0);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT);
        glBlendFunc(GL_ONE, GL_ONE);
        for (const Blob &b : lv.blobs)
            if (b.active) quad(spot, b.x - b.radius, b.y - b.radius, 2 * b.radius, 2 * b.radius);
        bind(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, w, h);
        project(w, h, scale);

        // stencil
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glEnable(GL_ALPHA_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        glAlphaFunc(GL_GREATER, 0.5f);
        Image mask = {mask_tex, 0, 0, 1, 1};
        quad(mask, 0, 0, 480, 320);
        glDisable(GL_ALPHA_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

        // slime, highlight, ground
        glStencilFunc(GL_EQUAL, 1, 0xff);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const Blob &b : lv.blobs) {
            if (!b.active) continue;
            glPushMatrix();
            glTranslatef(b.x, b.y, 0);
            glRotatef(b.rot, 0, 0, 1);
            quad(slime[b.kind & 3], -b.radius, -b.radius, 2 * b.radius, 2 * b.radius);
            glPopMatrix();
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        for (const Blob &b : lv.blobs)
            if (b.active)
                quad(slime[b.kind & 3], b.x - b.radius, b.y - b.radius, 2 * b.radius, 2 * b.radius);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glStencilFunc(GL_NOTEQUAL, 1, 0xff);
        quad(ground, 0, -80, 480, 480);
        glDisable(GL_STENCIL_TEST);

        // cabin and HUD
        if ((lv.hit_timer / 4) % 2 == 0) quad(cabin, 216, 136, 48, 48);
        char text[64];
        snprintf(text, sizeof text, "%d", lv.score);
        print(text, 0, 0);
        float lx = 480 - width("XXX");
        glColor4f(0.25f, 0.25f, 0.25f, 1);
        print("XXX", lx, 0);
        glColor4f(1, 0.25f, 0.25f, 1);
        print("XXX" + (3 - (lv.hits < 0 ? 0 : lv.hits > 3 ? 3 : lv.hits)), lx, 0);
        if (lv.alarm) {
            snprintf(text, sizeof text, "> %d:%02d <", 0, (lv.alarm + 30) / 60);
            glColor4f(1, 1, 0.25f, 1);
            print(text, (480 - width(text)) / 2, 0);
        }
        glColor4f(1, 1, 1, 1);
        if (lv.down || lv.spray_timer) {
            if (lv.spray > 0) quad(spray, lv.mx - 64.0f, lv.my - 64.0f, 128, 128);
            quad(weapon, lv.mx - 32.5f, lv.my - 15.0f, 128, 128);
        }
        glColor4f(1, 1, 1, 0.25f);
        quad(white, 10, 308, 460, 4);
        glColor4f(0, 1, 0, 1);
        if (lv.spray > 0) quad(white, 10, 308, lv.spray * 460 / 100, 4);
        glColor4f(1, 1, 1, 1);
    }

private:
    enum { MASK = 512 };
    struct Image {
        GLuint tex;
        float u0, v0, u1, v1;
    };
    struct Glyph {
        float u0, v0, u1, v1, w;
    };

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
            const float qv[12] = {x, y, x1, y, x, y1, x1, y, x1, y1, x, y1};
            const float qt[12] = {g.u0, g.v0, g.u1, g.v0, g.u0, g.v1, g.u1, g.v0, g.u1, g.v1, g.u0, g.v1};
            for (int i = 0; i < 12; i++) v[n * 12 + i] = qv[i], t[n * 12 + i] = qt[i];
            x = x1;
        }
        glBindTexture(GL_TEXTURE_2D, font_tex);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glTexCoordPointer(2, GL_FLOAT, 0, t);
        glDrawArrays(GL_TRIANGLES, 0, n * 6);
    }

    Image spot{}, slime[4]{}, ground{}, cabin{}, spray{}, weapon{}, white{};
    Glyph glyphs[256]{};
    GLuint font_tex = 0;
    float font_h = 0;
    GLuint fbo = 0, mask_tex = 0;
    PFNGLGENFRAMEBUFFERSEXTPROC gen = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach = nullptr;
};
