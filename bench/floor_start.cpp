// The platform's floor for the game's start-up and memory: a bare SDL 1.2 +
// OpenGL program that asks for the game's window exactly as the game does
// (the same environment defaults, the desktop size in full screen, the same
// depth and stencil bits), clears and presents one frame (the start-up
// floor), then 60 more (the memory floor), and prints its peak resident
// memory as "floor-peak-kb <n>" on standard error.
//
//     glorps-floor [--window] [--hold] [--textured] [--audio]
//
// --hold keeps the process, window and all, after the line until it is
// killed, so its memory can be examined. --textured draws one blended,
// textured quad (a 512 x 512 mipmapped texture) into every frame: what the
// renderer itself costs for the first picture of any program that shows one.
// --audio also opens the default audio device with a default context on a
// thread while the window opens, as the game's driver does, and waits for it
// before the first frame: what the sound system itself costs.
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/gl.h>
#include <SDL.h>

#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

enum {
    FLOOR_DEPTH_BITS = 16,    // as the game's driver asks
    FLOOR_STENCIL_BITS = 8,
    FLOOR_FRAMES = 60,        // frames after the first, before the memory is read
    FLOOR_WINDOW_W = 1024,    // the game's window size out of full screen
    FLOOR_WINDOW_H = 768,
    FLOOR_TEX_SIDE = 512,     // --textured: the title picture's size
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
    bool fullscreen = true, hold = false, textured = false, audio = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--window") == 0) fullscreen = false;
        if (strcmp(argv[i], "--hold") == 0) hold = true;
        if (strcmp(argv[i], "--textured") == 0) textured = true;
        if (strcmp(argv[i], "--audio") == 0) audio = true;
    }
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    std::thread opening;
    if (audio)
        opening = std::thread([&device, &context] {
            device = alcOpenDevice(nullptr);
            context = device ? alcCreateContext(device, nullptr) : nullptr;
            if (context) alcMakeContextCurrent(context);
        });
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    int w = fullscreen ? vi->current_w : FLOOR_WINDOW_W, h = fullscreen ? vi->current_h : FLOOR_WINDOW_H;
    int bpp = vi->vfmt ? vi->vfmt->BitsPerPixel : 0;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, FLOOR_DEPTH_BITS);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, FLOOR_STENCIL_BITS);
    if (!SDL_SetVideoMode(w, h, bpp, SDL_OPENGL | (fullscreen ? SDL_FULLSCREEN : 0))) {
        fprintf(stderr, "SDL_SetVideoMode failed: %s\n", SDL_GetError());
        if (opening.joinable()) opening.join();
        SDL_Quit();
        return 1;
    }
    if (textured) {
        std::vector<unsigned char> px((size_t)FLOOR_TEX_SIDE * FLOOR_TEX_SIDE * 4, 128);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (int level = 0, side = FLOOR_TEX_SIDE; side >= 1; level++, side /= 2)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (opening.joinable()) opening.join();
    if (audio && !context) fprintf(stderr, "no audio device\n");
    for (int i = 0; i <= FLOOR_FRAMES; i++) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (textured) {
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(-0.5f, -0.5f);
            glTexCoord2f(1, 0), glVertex2f(0.5f, -0.5f);
            glTexCoord2f(1, 1), glVertex2f(0.5f, 0.5f);
            glTexCoord2f(0, 1), glVertex2f(-0.5f, 0.5f);
            glEnd();
        }
        SDL_GL_SwapBuffers();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
    }
    fprintf(stderr, "floor-peak-kb %ld\n", peak_kb());
    // SDL turns SIGTERM into a quit event
    for (SDL_Event e; hold && !(SDL_PollEvent(&e) && e.type == SDL_QUIT);) SDL_Delay(10);
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
    SDL_Quit();
    return 0;
}
