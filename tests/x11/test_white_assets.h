// Shared by the GL tests of widgets and colours: a catalogue of plain white
// art, so any colour read back is the tint or fill that made it.
//
// Texture "sheet" (48 x 48, opaque white) holds the images "frame" (the
// whole 3 x 3 nine-slice of 16) and "dot" (natural size 8 x 8); font "f"
// draws 'a' as an 8 x 10 white glyph from the texture "glyphs".
#pragma once
#include <cstdio>
#include <string>

#include "../unit/test_gfx_fixture.h"

inline std::string white_catalogue() {
    std::string chars;
    for (int i = 0; i < 256; i++) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s{\"x\":0,\"y\":0,\"w\":%d,\"h\":10}", i ? "," : "", i == 'a' ? 8 : 0);
        chars += buf;
    }
    return R"({
      "sheet": {"fname": "sheet.png", "rect": {"x":0,"y":0,"w":48,"h":48}},
      "frame": {"texture": "sheet", "rect": {"x":0,"y":0,"w":48,"h":48}, "shape": {"x":0,"y":0,"w":48,"h":48}},
      "dot": {"texture": "sheet", "rect": {"x":0,"y":0,"w":8,"h":8}, "shape": {"x":0,"y":0,"w":8,"h":8}},
      "glyphs": {"fname": "glyphs.png", "rect": {"x":0,"y":0,"w":16,"h":16}},
      "f": {"height": 10, "texture": "glyphs", "rect": {"x":0,"y":0,"w":16,"h":16}, "chars": [)" +
           chars + "]}}";
}

// Writes the catalogue and its two white pictures into the test's data folder.
inline void white_assets(GfxDataDir &dir) {
    dir.catalogue(white_catalogue());
    dir.png("sheet.png", 48, 48, [](int, int) { return 0xFFFFFFFFu; });
    dir.png("glyphs.png", 16, 16, [](int, int) { return 0xFFFFFFFFu; });
}
