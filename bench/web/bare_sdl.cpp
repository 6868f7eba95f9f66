// The floor of the navigation benchmark: a bare Emscripten SDL 1.2 + GL page
// that opens the page's canvas as the game does (OpenGL video mode with
// depth and stencil) and presents one cleared frame.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

int main() {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    SDL_SetVideoMode((int)w, (int)h, 0, SDL_OPENGL);
    glViewport(0, 0, (int)w, (int)h);
    glClearColor(0.1f, 0.3f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return 0;
}
