// The X test harness itself: an SDL 1.2 OpenGL window opens under the private
// Xvfb and a cleared colour reads back from the back buffer.
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(HarnessGl, ClearedColourReadsBack) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run";
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Surface *s = SDL_SetVideoMode(320, 240, 0, SDL_OPENGL);
    ASSERT_NE(s, nullptr) << SDL_GetError();

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);

    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(stencil, 8);
    SDL_GL_SwapBuffers();
    SDL_Quit();
}
