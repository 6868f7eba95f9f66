// tuv_gui_table: the table layout. Cells are placed with a row/column cursor
// while the tree is built; every layout pass recomputes the grid from the
// children's cells and natural sizes, with per-pass column and row arrays.
// Draws nothing itself: painting and events are the container's.
#include "tuv_gui.h"

#include <algorithm>

// The columns (or rows) a cell covers, cut to the grid [0, n): a cell
// outside the grid or with a span below 1 covers nothing.
static void _table_span(int first, int span, int n, int *lo, int *hi) {
    long long end = std::min((long long)first + span, (long long)n);
    *lo = std::max(first, 0);
    *hi = (int)std::max((long long)*lo, end);
}

static int _table_sum(const std::vector<int> &v, int first, int span) {
    int lo, hi, s = 0;
    _table_span(first, span, (int)v.size(), &lo, &hi);
    for (int i = lo; i < hi; i++) s += v[i];
    return s;
}

// Grows the spanned entries of v so they sum to at least need; the extra is
// shared evenly, the remainder going to the entries whose index modulo the
// span is smallest.
static void _table_grow(std::vector<int> &v, int first, int span, int need) {
    if (span < 1) return;
    int s = _table_sum(v, first, span);
    if (s >= need) return;
    int e = need - s, q = e / span, r = e % span;
    int lo, hi;
    _table_span(first, span, (int)v.size(), &lo, &hi);
    for (int c = lo; c < hi; c++) v[c] += q + (r != 0 && c % span < r ? 1 : 0);
}

// Positions from sizes: pos[i] = sum of size[0..i-1], pos[n] = the total.
static std::vector<int> _table_positions(const std::vector<int> &size) {
    std::vector<int> pos(size.size() + 1, 0);
    for (size_t i = 0; i < size.size(); i++) pos[i + 1] = pos[i] + size[i];
    return pos;
}

// Position of a cell's first column (or row); cells outside the grid are
// placed at its nearest edge.
static int _table_at(const std::vector<int> &pos, int first) {
    return pos[std::clamp(first, 0, (int)pos.size() - 1)];
}

static Widget *_table_new_filler(Table *t) {
    Widget *filler = new Widget();
    t->add(filler, 0, 0);
    filler->inert = 1;
    return filler;
}

Table::Table() {
    filler = _table_new_filler(this);
    row = -1;
    col = 0;
}

void Table::clear() {
    Container::clear();
    filler = _table_new_filler(this);  // the layout pass needs one
}

void Table::td(Widget *w, int colspan, int rowspan, int c, int r) {
    if (c != -1) col = std::max(c, 0);
    if (r != -1) row = std::max(r, 0);
    if (row < 0) row = 0;
    if (!w) return;
    w->col = col;
    w->row = row;
    w->colspan = colspan;
    w->rowspan = rowspan;
    col += colspan;
    add(w, 0, 0);
}

void Table::resize() {
    Container::resize();

    int ncols = 0, nrows = 0;
    for (Widget *c : items) {
        ncols = std::max(ncols, c->col + c->colspan);
        nrows = std::max(nrows, c->row + c->rowspan);
    }
    // the filler spans the grid and carries the requested size
    filler->col = 0;
    filler->row = 0;
    filler->colspan = ncols;
    filler->rowspan = nrows;
    filler->x = 0;
    filler->y = 0;
    filler->w = style_get(sheet.current.width);
    filler->h = style_get(sheet.current.height);

    std::vector<int> colw(ncols, 0), rowh(nrows, 0);

    // std::sort keeps equal spans in order for up to 16 children (insertion sort)
    std::sort(items.begin(), items.end(),
              [](const Widget *a, const Widget *b) { return a->colspan < b->colspan; });
    for (Widget *c : items) _table_grow(colw, c->col, c->colspan, c->w);
    std::sort(items.begin(), items.end(),
              [](const Widget *a, const Widget *b) { return a->rowspan < b->rowspan; });
    for (Widget *c : items) _table_grow(rowh, c->row, c->rowspan, c->h);

    std::vector<int> colx = _table_positions(colw), rowy = _table_positions(rowh);

    for (Widget *c : items) {
        c->x = _table_at(colx, c->col);
        c->y = _table_at(rowy, c->row);
        int cellw = _table_sum(colw, c->col, c->colspan);
        int cellh = _table_sum(rowh, c->row, c->rowspan);
        if (c->w != cellw || c->h != cellh) c->_resize(cellw, cellh);
    }
    cw = colx.back();
    ch = rowy.back();
}
