// Entry point: until the game shell lands, a window that clears to the ground colour.
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>

int main(int, char **) {
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_WM_SetCaption("GLORPS", "GLORPS");
    if (!SDL_SetVideoMode(1024, 768, 0, SDL_OPENGL)) return 1;
    for (bool quit = false; !quit;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) quit = true;
        glClearColor(0.2f, 0.3f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        SDL_Delay(16);
    }
    SDL_Quit();
    return 0;
}
