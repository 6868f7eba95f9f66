// The platform's floor for the game's start-up and memory: a bare SDL 1.2 +
// OpenGL program that asks for the game's window exactly as the game does
// (the same environment defaults, the desktop size in full screen, the same
// depth and stencil bits), clears and presents one frame (the start-up
// floor), then 60 more (the memory floor), and prints its peak resident
// memory as "floor-peak-kb <n>" on standard error.
//
//     glorps-floor [--window] [--hold]
//
// --hold keeps the process, window and all, after the line until it is
// killed, so its memory can be examined.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

enum {
    FLOOR_DEPTH_BITS = 16,    // as the game's driver asks
    FLOOR_STENCIL_BITS = 8,
    FLOOR_FRAMES = 60,        // frames after the first, before the memory is read
    FLOOR_WINDOW_W = 1024,    // the game's window size out of full screen
    FLOOR_WINDOW_H = 768,
};

// Peak resident set in KiB (VmHWM), -1 when unknown.
static long peak_kb() {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    fclose(f);
    return kb;
}

int main(int argc, char **argv) {
    bool fullscreen = true, hold = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--window") == 0) fullscreen = false;
        if (strcmp(argv[i], "--hold") == 0) hold = true;
    }
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    int w = fullscreen ? vi->current_w : FLOOR_WINDOW_W, h = fullscreen ? vi->current_h : FLOOR_WINDOW_H;
    int bpp = vi->vfmt ? vi->vfmt->BitsPerPixel : 0;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, FLOOR_DEPTH_BITS);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, FLOOR_STENCIL_BITS);
    if (!SDL_SetVideoMode(w, h, bpp, SDL_OPENGL | (fullscreen ? SDL_FULLSCREEN : 0))) {
        fprintf(stderr, "SDL_SetVideoMode failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    for (int i = 0; i <= FLOOR_FRAMES; i++) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
    }
    fprintf(stderr, "floor-peak-kb %ld\n", peak_kb());
    while (hold) SDL_Delay(1000);
    SDL_Quit();
    return 0;
}
