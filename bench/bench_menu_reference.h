// The cost floor of the Menu's frame on this renderer: the same GL work as
// the game's frame in the Menu (the clear, the title picture, the best-score
// label in one batch of glyphs, the more-games link) with nothing else. The
// images and glyphs are resolved once from the catalogue and the places of
// the label and the link once from the Menu's laid-out widgets; no game or
// framework code runs per frame.
#pragma once
#include <string>

#include "gl_reference.h"

// Where the Menu's widgets were laid out, in canvas units.
struct MenuLayout {
    std::string label;         // the best-score text
    float label_x, label_y;    // its first glyph's top-left corner
    float link_x, link_y;      // the link image's top-left corner
    float link_w, link_h;      // and its size
};

class MenuReference : GlReference {
public:
    // Resolves everything; textures is the GL texture name for a catalogue
    // texture name (the ones the game's layers loaded).
    template <class TexName>
    bool setup(const std::string &path, TexName textures, const MenuLayout &where) {
        if (!load(path)) return false;
        title = image("title", textures);
        link = image("moregames", textures);
        font("font1", textures);
        at = where;
        fixed_state();
        return true;
    }

    // One frame without the swap, into a window of w x h at the canvas scale.
    void paint(int w, int h, float scale) {
        clear();
        project(w, h, scale);
        quad(title, 0, -80, 480, 480);
        print(at.label.c_str(), at.label_x, at.label_y);
        quad(link, at.link_x, at.link_y, at.link_w, at.link_h);
    }

private:
    Image title{}, link{};
    MenuLayout at{};
};
