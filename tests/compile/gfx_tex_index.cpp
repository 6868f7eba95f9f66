// Compiled, never run: a texture index handed where an OpenGL texture name
// is wanted must not compile (AS_NAME: each call through gfx_tex_get_id,
// which must).
#include "tuv_gfx.h"

void draw_panel() {
    const int tex = gfx_tex_load("panel");
#ifdef AS_NAME
    const unsigned name = gfx_tex_get_id(tex);
#else
    const int name = tex;
#endif
    gfx_tex_blit(name, 0, 0, 32, 32);
    gfx_tex_blit2(name, 0, 0, 1, 1, 0, 0, 32, 32);
    gfx_tex_quad(name, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0);
    gfx_tex_box(name, 0, 0, 96, 96, 32);
}
