// Preloaded into the game under test: a display that offers no stencil
// buffer. Every request for one becomes a request for none.
#include <SDL.h>
#include <dlfcn.h>

extern "C" int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    using Set = int (*)(SDL_GLattr, int);
    static Set real = (Set)dlsym(RTLD_NEXT, "SDL_GL_SetAttribute");
    if (attr == SDL_GL_STENCIL_SIZE) value = 0;
    return real ? real(attr, value) : -1;
}
