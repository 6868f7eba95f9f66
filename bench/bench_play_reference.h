// The cost floor of the play paint on this renderer: the same GL work as the
// game's paint (same textures, quads, 512 x 512 mask FBO, alpha test into the
// stencil, slime, highlight, ground, cabin, text, spray and charge bar) with
// nothing else — every texture name, texture rectangle and glyph is resolved
// once at set-up, and no game or framework code runs per frame.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>
#include <string>

#include "game.h"
#include "gl_reference.h"
#include "tuv_gfx.h"

class PaintReference : GlReference {
public:
    // Resolves everything from the catalogue; textures is the GL texture name
    // for a catalogue texture name (the ones the game's layers loaded).
    template <class TexName>
    bool setup(const std::string &path, TexName textures) {
        if (!load(path)) return false;
        spot = image("alphap", textures);
        const char *slimes[4] = {"slimea1", "slimea2", "slimea3", "slimea4"};
        for (int k = 0; k < 4; k++) slime[k] = image(slimes[k], textures);
        ground = image("bg", textures), cabin = image("cabin", textures);
        spray = image("spray", textures), weapon = image("weapon", textures);
        white = image("white", textures);
        font("font1", textures);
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
        fixed_state();
        return true;
    }

    // One frame without the swap, into a window of w x h at the canvas scale;
    // the mask covers the rectangle area of canvas units (play_mask_rect).
    void paint(const Level &lv, int w, int h, float scale, const GfxRect &area) {
        // the frame's clear and the play paint's own, as the game issues them
        for (int i = 0; i < 2; i++) clear();

        // mask
        bind(GL_FRAMEBUFFER_EXT, fbo);
        glViewport(0, 0, MASK, MASK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(area.x, area.x + area.w, area.y, area.y + area.h, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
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
        quad(mask, area.x, area.y, area.w, area.h);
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

    Image spot{}, slime[4]{}, ground{}, cabin{}, spray{}, weapon{}, white{};
    GLuint fbo = 0, mask_tex = 0;
    PFNGLGENFRAMEBUFFERSEXTPROC gen = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach = nullptr;
};
