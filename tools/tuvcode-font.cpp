// tuvcode-font: turns a TrueType/OpenType font into a tuvcode bitmap font,
// the font picture NAME.png and its catalogue entries NAME.json ("NAME" and
// its texture "NAME_tex", to paste into data.json).
//   tuvcode-font FONT SIZE [--chars RANGE] [--name NAME] [-o DIR] [--merge CATALOGUE]
// Fonts hold one glyph per byte value, read as Latin-1 code points, so RANGE
// picks code points 0 to 255 ("32-126,160-255" by default). Control code
// points (0-31, 127-159) always get an empty glyph of width 0, so line
// breaks and stray control bytes take no room. The picture is white with
// coverage in alpha (straight alpha: the texture loader premultiplies); each
// glyph cell is one line high and as wide as the glyph's advance, with a
// transparent gutter around it so linear filtering and mipmaps never bleed a
// neighbour into a cell. A code point the font lacks is drawn as the font's
// missing-glyph box, and counted in the summary line.
//
// Sections (grep -n '\[SECTION\]'): Limits and usage; Code points and
// names; Pixels and the command line; Main.
#include "catalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Limits and usage

const int GLYPHS = 256;         // one per byte value
const int GUTTER = 2;           // empty pixels around each cell
const int TEX_MIN_W = 256;      // the picture's narrowest width; doubled until the glyphs fit a square
const int TEX_MAX_SIDE = 8192;  // the framework refuses larger pictures
const int SIZE_MAX_PX = 1024;   // largest pixel size asked
const size_t NAME_MAX_LEN = 64;
const char *const DEFAULT_CHARS = "32-126,160-255";

const char *const USAGE =
    "usage: tuvcode-font FONT SIZE [--chars RANGE] [--name NAME] [-o DIR] [--merge CATALOGUE]\n"
    "  FONT       a TrueType or OpenType file\n"
    "  SIZE       em size in pixels (1 to 1024)\n"
    "  --chars    code points 0-255 to include, as a list of N or N-M (decimal, 0xHH or U+HHHH)\n"
    "             separated by commas; default 32-126,160-255\n"
    "  --name     catalogue name of the font (letters, digits, '_', '-'); default: FONT's file name\n"
    "  -o         folder for NAME.png and NAME.json; default: the current folder\n"
    "  --merge    write the entries into this catalogue (other entries kept) instead of NAME.json\n";

bool control(int cp) { return cp < 32 || (cp >= 127 && cp < 160); }

struct Cell {
    int x = 0, y = 0, w = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] Code points and names

// One code point: decimal, 0xHH or U+HHHH; -1 when malformed.
long parse_point(const std::string &s) {
    std::string digits = s;
    int base = 10;
    if (s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0 ||
                         s.compare(0, 2, "U+") == 0 || s.compare(0, 2, "u+") == 0)) {
        digits = s.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 8) return -1;
    char *end = nullptr;
    long v = strtol(digits.c_str(), &end, base);
    if (*end || !isalnum((unsigned char)digits[0])) return -1;
    return v;
}

// Marks the code points of RANGE in want; false after a message when malformed.
bool parse_range(const std::string &range, bool want[GLYPHS]) {
    size_t pos = 0;
    bool any = false;
    while (pos <= range.size()) {
        size_t comma = range.find(',', pos);
        if (comma == std::string::npos) comma = range.size();
        const std::string item = range.substr(pos, comma - pos);
        // A dash inside the item (not its first character) separates the ends.
        const size_t dash = item.find('-', 1);
        const long lo = parse_point(item.substr(0, dash));
        const long hi = dash == std::string::npos ? lo : parse_point(item.substr(dash + 1));
        if (lo < 0 || hi < 0 || hi < lo) {
            fprintf(stderr, "tuvcode-font: --chars: '%s' is not a code point or a range N-M\n", item.c_str());
            return false;
        }
        if (hi >= GLYPHS) {
            fprintf(stderr,
                    "tuvcode-font: --chars: '%s' goes past 255: a font holds one glyph per byte value "
                    "(Latin-1 code points 0-255)\n",
                    item.c_str());
            return false;
        }
        for (long c = lo; c <= hi; c++) want[c] = true;
        any = true;
        pos = comma + 1;
    }
    if (!any) fprintf(stderr, "tuvcode-font: --chars: empty range\n");
    return any;
}

// The default name: the font file's name without folder and extension, with
// anything but letters, digits, '_' and '-' made '_'.
std::string name_from_file(const std::string &path) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    for (char &c : base)
        if (!isalnum((unsigned char)c) && c != '_' && c != '-') c = '_';
    if (base.size() > NAME_MAX_LEN) base.resize(NAME_MAX_LEN);
    return base.empty() ? "font" : base;
}

// Names become file names and catalogue keys: no folder parts, no dot files.
bool valid_name(const std::string &name) {
    if (name.empty() || name.size() > NAME_MAX_LEN) return false;
    for (char c : name)
        if (!isalnum((unsigned char)c) && c != '_' && c != '-') return false;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Pixels and the command line

// Coverage of one bitmap pixel, 0-255, for the pixel modes FreeType renders.
unsigned char coverage(const FT_Bitmap &bm, int row, int col) {
    const unsigned char *line = bm.buffer + (ptrdiff_t)row * bm.pitch;
    switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_GRAY: return line[col];
    case FT_PIXEL_MODE_MONO: return (line[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_BGRA: return line[col * 4 + 3];
    default: return 0;
    }
}

struct Options {
    std::string font, name, dir = ".", merge, chars = DEFAULT_CHARS;
    int size = 0;
};

// Fills opt from the command line; 0 when it holds a run, else the exit code.
int parse_args(int argc, char **argv, Options *opt) {
    std::vector<std::string> plain;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            fputs(USAGE, stdout);
            return -1;
        }
        std::string *value = a == "--chars" ? &opt->chars
                             : a == "--name" ? &opt->name
                             : a == "-o"     ? &opt->dir
                             : a == "--merge" ? &opt->merge
                                              : nullptr;
        if (value) {
            if (i + 1 >= argc) {
                fprintf(stderr, "tuvcode-font: %s needs a value\n%s", a.c_str(), USAGE);
                return 2;
            }
            *value = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "tuvcode-font: unknown option %s\n%s", a.c_str(), USAGE);
            return 2;
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 2) {
        fputs(USAGE, stderr);
        return 2;
    }
    opt->font = plain[0];
    char *end = nullptr;
    const long size = strtol(plain[1].c_str(), &end, 10);
    if (plain[1].empty() || *end || size < 1 || size > SIZE_MAX_PX) {
        fprintf(stderr, "tuvcode-font: SIZE must be a whole number of pixels from 1 to %d, not '%s'\n",
                SIZE_MAX_PX, plain[1].c_str());
        return 2;
    }
    opt->size = (int)size;
    if (opt->name.empty()) opt->name = name_from_file(opt->font);
    if (!valid_name(opt->name)) {
        fprintf(stderr, "tuvcode-font: --name '%s': use 1 to %zu letters, digits, '_' or '-'\n",
                opt->name.c_str(), NAME_MAX_LEN);
        return 2;
    }
    if (opt->dir.empty()) opt->dir = ".";
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] Main

int main(int argc, char **argv) {
    Options opt;
    if (int rc = parse_args(argc, argv, &opt)) return rc < 0 ? 0 : rc;
    bool want[GLYPHS] = {};
    if (!parse_range(opt.chars, want)) return 2;
    int wanted = 0;
    for (int c = 0; c < GLYPHS; c++) {
        if (control(c)) want[c] = false;
        wanted += want[c];
    }
    if (!wanted) {
        fprintf(stderr, "tuvcode-font: --chars %s holds only control characters, which get no glyph\n",
                opt.chars.c_str());
        return 2;
    }
    // A catalogue that cannot take the entries fails the run before any file is written.
    catalogue::json existing;
    if (!opt.merge.empty() && !catalogue::read_file(opt.merge, &existing)) return 1;

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) {
        fprintf(stderr, "tuvcode-font: FreeType did not start\n");
        return 1;
    }
    if (FT_Error err = FT_New_Face(lib, opt.font.c_str(), 0, &face)) {
        const bool missing = err == FT_Err_Cannot_Open_Resource;
        fprintf(stderr, "tuvcode-font: cannot open %s: %s\n", opt.font.c_str(),
                missing ? strerror(ENOENT) : "not a font file FreeType can read");
        FT_Done_FreeType(lib);
        return 1;
    }
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)opt.size)) {
        fprintf(stderr, "tuvcode-font: %s has no %d-pixel size (a bitmap font offers only its own sizes)\n",
                opt.font.c_str(), opt.size);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return 1;
    }

    // The line holds the tallest and deepest glyph, accents included.
    int ascent = 0, descent = 0, widest = 0, lacking = 0;
    for (int c = 0; c < GLYPHS; c++) {
        if (!want[c]) continue;
        if (FT_Get_Char_Index(face, (FT_ULong)c) == 0) lacking++;
        if (FT_Load_Char(face, (FT_ULong)c, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        widest = std::max(widest, (int)((g->advance.x + 32) >> 6));
        if (g->bitmap.rows == 0) continue;
        ascent = std::max(ascent, g->bitmap_top);
        descent = std::max(descent, (int)g->bitmap.rows - g->bitmap_top);
    }
    const int height = ascent + descent;

    // Lay the cells out row by row; the picture widens (by powers of two)
    // until the rows fit a square and the widest glyph fits a row.
    Cell cells[GLYPHS];
    int tex_w = TEX_MIN_W, tex_h = 1;
    for (;; tex_w *= 2) {
        if (tex_w > TEX_MAX_SIDE) {
            fprintf(stderr, "tuvcode-font: %d pixels is too large: the glyphs do not fit a %d x %d picture\n",
                    opt.size, TEX_MAX_SIDE, TEX_MAX_SIDE);
            FT_Done_Face(face);
            FT_Done_FreeType(lib);
            return 1;
        }
        int px = GUTTER, py = GUTTER;
        for (int c = 0; c < GLYPHS; c++) {
            cells[c] = Cell{};
            if (!want[c] || FT_Load_Char(face, (FT_ULong)c, FT_LOAD_DEFAULT)) continue;
            const int adv = (int)((face->glyph->advance.x + 32) >> 6);
            if (px + adv + GUTTER > tex_w) {
                px = GUTTER;
                py += height + GUTTER;
            }
            cells[c] = Cell{px, py, adv};
            px += adv + GUTTER;
        }
        const int used_h = py + height + GUTTER;
        if (widest + 2 * GUTTER <= tex_w && used_h <= tex_w) {
            while (tex_h < used_h) tex_h *= 2;
            break;
        }
    }

    // Render each glyph into its cell, cut to the cell.
    std::vector<unsigned char> rgba((size_t)tex_w * tex_h * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    int glyphs = 0;
    for (int c = 0; c < GLYPHS; c++) {
        const Cell &cell = cells[c];
        if (cell.w == 0 || FT_Load_Char(face, (FT_ULong)c, FT_LOAD_RENDER)) continue;
        glyphs++;
        const FT_Bitmap &bm = face->glyph->bitmap;
        const int ox = face->glyph->bitmap_left, oy = ascent - face->glyph->bitmap_top;
        for (int row = 0; row < (int)bm.rows; row++) {
            for (int col = 0; col < (int)bm.width; col++) {
                const int x = ox + col, y = oy + row;
                if (x < 0 || x >= cell.w || y < 0 || y >= height) continue;
                rgba[((size_t)(cell.y + y) * tex_w + cell.x + x) * 4 + 3] = coverage(bm, row, col);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const std::string png = opt.dir + "/" + opt.name + ".png";
    if (!stbi_write_png(png.c_str(), tex_w, tex_h, 4, rgba.data(), tex_w * 4)) {
        fprintf(stderr, "tuvcode-font: cannot write %s: %s\n", png.c_str(), strerror(errno ? errno : EIO));
        return 1;
    }

    using catalogue::json;
    json chars = json::array();
    for (const Cell &c : cells) chars.push_back(catalogue::rect(c.x, c.y, c.w, height));
    const std::string tex = opt.name + "_tex";
    json entries = {
        {tex, {{"fname", opt.name + ".png"}, {"rect", catalogue::rect(0, 0, tex_w, tex_h)}}},
        {opt.name,
         {{"height", height}, {"texture", tex}, {"rect", catalogue::rect(0, 0, tex_w, tex_h)}, {"chars", chars}}},
    };
    const std::string out = opt.merge.empty() ? opt.dir + "/" + opt.name + ".json" : opt.merge;
    if (!(opt.merge.empty() ? catalogue::write_file(out, entries) : catalogue::merge_file(out, entries)))
        return 1;
    printf("%s: %d glyphs, %d x %d picture %s, line height %d, entries in %s\n", opt.name.c_str(), glyphs, tex_w,
           tex_h, png.c_str(), height, out.c_str());
    if (lacking)
        printf("%s: %d of the chosen characters are not in the font and show its missing-glyph box\n",
               opt.name.c_str(), lacking);
    return 0;
}
