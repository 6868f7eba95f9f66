/// @file
/// tuv_font: fixed-height bitmap fonts from the asset catalogue — loading by
/// name, line splitting and word wrap, drawing with alignment, measuring,
/// caret look-ups, and masking of a fixed list of offensive words.
///
/// The word filter: while it is on (the default), every text that is drawn,
/// measured or searched for a caret first has each listed word replaced by
/// as many "*", in any mix of case and also inside longer words
/// ("Scunthorpe" is drawn "S****horpe"). A program that shows names or text
/// as typed turns it off once with font_filter_set(0); widths, wrapping and
/// caret positions are then those of the text as written.
/// Needs the graphics layer up (textures load through it). While the font
/// layer is down every call does nothing and returns 0/zeros.
#pragma once
#include "tuv_gfx.h"

// Limits of the fixed tables and static buffers.
constexpr int FONT_MAX = 256;       ///< font slots; slot 0 is the missing font
constexpr int FONT_CHARS = 256;     ///< one glyph per byte value
constexpr int FONT_LINES_MAX = 32;  ///< lines kept by a split; the rest is dropped
constexpr int FONT_TEXT_MAX = 1024; ///< filter buffers; longer texts are cut to 1023 bytes
constexpr int FONT_QUADS_MAX = 256; ///< glyphs per draw call; longer lines go in batches

// Alignment within the wrap width.
constexpr int FONT_ALIGN_LEFT = -1;   ///< lines start at x
constexpr int FONT_ALIGN_CENTER = 0;  ///< lines centred in the wrap width
constexpr int FONT_ALIGN_RIGHT = 1;   ///< lines end at x + w

/// One font slot: its glyph texture and every glyph's cell.
struct FontInfo {
    int index;                 ///< the slot's own font index
    int tex;                   ///< texture index of the glyph texture
    GfxRect chars[FONT_CHARS]; ///< x, y: glyph corner in texture pixels; w: width and advance
    float height;              ///< line and glyph height
    GfxRect rect;              ///< w, h: texture size in pixels
};

/// One line of a split text.
struct FontLine {
    int start; ///< index of the first character
    int end;   ///< index of the ending character (not part of the line)
    int width; ///< width in pixels, truncated
};

/// A text split into lines.
struct FontWrap {
    int count; ///< 1 to FONT_LINES_MAX
    FontLine lines[FONT_LINES_MAX];  ///< the first count are used
};

// --- lifetime ---
void font_init();   ///< after gfx_init; reads data.json
void font_deinit(); ///< before gfx_deinit; every font index becomes void

// --- loading ---
int font_load(const char *name); ///< font index, 0 when the catalogue lacks the name

// --- the word filter ---
/// Turns the word filter on (non-zero, the default) or off (0) for every
/// later draw and measure. A setting of the program: it outlives
/// font_deinit and video resets.
void font_filter_set(int on);

// --- drawing and measuring (w: wrap width, 0 = no wrapping; align: FONT_ALIGN_*) ---
/// Draws text with its top-left at (x, y), wrapped at w and aligned by align,
/// tinted by the current GL colour. Listed words are masked with "*" while
/// the word filter is on (font_filter_set).
void font_draw(int font, const char *text, float x, float y, float w, int align);
/// Sum of glyph widths, no wrapping; of the masked text while the word
/// filter is on (font_filter_set).
float font_get_width(int font, const char *text);
float font_get_height(int font, const char *text, float w); ///< text may be null
/// Caret rectangle of character position pos, relative to the text's origin.
GfxRect font_crect(int font, const char *text, int pos, float w, int align);
/// Character position whose caret is nearest to (px, py), relative to the text's origin.
int font_cnear(int font, const char *text, int px, int py, float w, int align);
