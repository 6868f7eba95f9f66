// tuv_driver-mipmaps-glu: a texture's mipmaps on desktop OpenGL, whatever
// the platform: built by the GL itself where it can (glGenerateMipmap, or
// GL_GENERATE_MIPMAP before GL 3, for power-of-two sides), else scaled by
// GLU. The browser's WebGL builds its own in tuv_driver-web.cpp.
#include "tuv_driver-private.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

static bool _driver_gl_has(const char *ext) {
    const char *all = (const char *)glGetString(GL_EXTENSIONS);
    size_t n = strlen(ext);
    for (const char *p = all; p && (p = strstr(p, ext)) != nullptr; p += n)
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

typedef void (*_DriverGenMipmapFn)(GLenum target);

// Mipmaps built by the GL itself (glGenerateMipmap, or GL_GENERATE_MIPMAP
// before GL 3); false when it has neither, or for sides that are not powers
// of two (GLU scales those).
static bool _driver_mipmaps_gl(int w, int h, const unsigned char *px) {
    if (!_driver_pow2(w) || !_driver_pow2(h)) return false;
    const char *version = (const char *)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!version || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    _DriverGenMipmapFn generate = nullptr;
    if (major >= 3 || _driver_gl_has("GL_ARB_framebuffer_object"))
        generate = (_DriverGenMipmapFn)SDL_GL_GetProcAddress("glGenerateMipmap");
    else if (_driver_gl_has("GL_EXT_framebuffer_object"))
        generate = (_DriverGenMipmapFn)SDL_GL_GetProcAddress("glGenerateMipmapEXT");
    bool automatic = !generate && (major > 1 || (major == 1 && minor >= 4) || _driver_gl_has("GL_SGIS_generate_mipmap"));
    if (!generate && !automatic) return false;
    while (glGetError() != GL_NO_ERROR) {}
    if (automatic) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    if (generate) generate(GL_TEXTURE_2D);
    if (automatic) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    return glGetError() == GL_NO_ERROR;
}

bool _driver_platform_mipmaps(const char *path, int w, int h, const unsigned char *px) {
    if (_driver_mipmaps_gl(w, h, px)) return true;
    GLint err = gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
    if (err == 0) return true;
    driver_log(DRIVER_LOG_ERRORS, "gluBuild2DMipmaps failed %s: %s\n", path, (const char *)gluErrorString(err));
    return false;
}
