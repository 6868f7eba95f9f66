// The driver's texture loader in a page: pictures written into the data
// folder at start, loaded by name and drawn through the browser's emulation
// of fixed-function GL, minified so that the mipmaps are what is sampled.
#include <GL/gl.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tuv_driver.h"

static int _w, _h;  // window size: the canvas is mapped 1:1 onto it

// A side x side picture of one colour, with comp channels (3: no alpha).
static void _write_png(const char *name, int side, int comp) {
    const unsigned char orange[4] = {255, 128, 0, 255};
    std::vector<unsigned char> px((size_t)side * side * comp);
    for (size_t i = 0; i < px.size(); i += comp)
        for (int c = 0; c < comp; c++) px[i + c] = orange[c];
    stbi_write_png(driver_data_fname(name), side, side, comp, px.data(), side * comp);
}

// The texture name driver_tex_load gives the data file name (0: refused).
extern "C" EMSCRIPTEN_KEEPALIVE unsigned pictures_load(const char *name) { return driver_tex_load(name); }

// 0xRRGGBB in the middle of texture tex drawn size x size pixels over black.
extern "C" EMSCRIPTEN_KEEPALIVE int pictures_drawn(unsigned tex, int size) {
    glViewport(0, 0, _w, _h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, _w, _h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    float s = (float)size;
    const float xy[] = {0, 0, s, 0, s, s, 0, s}, uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glColor4f(1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(size / 2, _h - 1 - size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] << 16 | p[1] << 8 | p[2];
}

int main() {
    driver_init();
    driver_video_init(640, 480, 640, 480, 640, 480, 0);
    driver_get_size(&_w, &_h);
    mkdir(driver_data_fname(""), 0755);
    _write_png("square.png", 64, 4);
    _write_png("odd.png", 48, 4);
    _write_png("opaque.png", 64, 3);
    if (FILE *f = fopen(driver_data_fname("broken.png"), "wb")) {
        fputs("\x89PNG\r\n\x1a\n not a picture", f);
        fclose(f);
    }
    return 0;
}
