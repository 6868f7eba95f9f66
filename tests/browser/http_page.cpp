// The HTTP client in a page: the test starts requests from JavaScript
// (http_start), the page's frame loop polls them as a game would, and each
// finished request is reported to window.httpDone with its fields, the
// states its polls went through and the body's bytes.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "tuv_web.h"

enum { PAGE_REQUESTS = 16, PAGE_VALUE_SIZE = 256 };

struct PageRequest {
    WebRequest *r;
    int states[8]; // distinct states seen after each poll, in order
    int nstates;
};

static PageRequest page_requests[PAGE_REQUESTS];

// Bodies up to 64 KiB come whole, larger ones as their length and hash.
EM_JS(void, page_report, (int id, int error, int state, int header_len, const char *head,
                          const char *data, int len, const int *states, int nstates,
                          const char *type, const char *lower, int stable, int status, int complete), {
    var body = HEAPU8.subarray(data, data + len);
    var hash = 0x811c9dc5;
    for (var i = 0; i < len; i++) hash = Math.imul(hash ^ body[i], 16777619) >>> 0;
    window.httpDone(id, {
        error: error, state: state, header_len: header_len, len: len, hash: hash, stable: stable,
        status: status, complete: complete,
        head: String.fromCharCode.apply(null, HEAPU8.subarray(head, head + header_len)),
        body: len <= 65536 ? Array.from(body) : null,
        states: Array.from(HEAP32.subarray(states >> 2, (states >> 2) + nstates)),
        contentType: UTF8ToString(type), lowerContentType: UTF8ToString(lower)
    });
});

static void page_note(PageRequest *p) {
    if (p->nstates && p->states[p->nstates - 1] == p->r->state) return;
    if (p->nstates < 8) p->states[p->nstates++] = p->r->state;
}

static void page_finish(int id) {
    PageRequest *p = &page_requests[id];
    WebRequest *r = p->r;
    char type[PAGE_VALUE_SIZE], lower[PAGE_VALUE_SIZE];
    tuv_web_get_header(r, type, sizeof type, "Content-Type");
    tuv_web_get_header(r, lower, sizeof lower, "content-type");
    // Polling a finished request again changes nothing.
    WebRequest before = *r;
    int stable = tuv_web_poll(r) == 1 && memcmp(&before, r, sizeof before) == 0;
    page_report(id, r->error, r->state, r->header_len, r->response.buf ? r->response.buf : "",
                r->data ? r->data : "", r->len, p->states, p->nstates, type, lower, stable, r->status,
                r->complete);
    tuv_web_destroy(r);
    p->r = nullptr;
}

// Starts a request; returns its id, or -1 when every slot is busy.
extern "C" EMSCRIPTEN_KEEPALIVE int http_start(const char *host, int port, const char *path,
                                                const char *body, int body_len, int timeout) {
    for (int id = 0; id < PAGE_REQUESTS; id++) {
        PageRequest *p = &page_requests[id];
        if (p->r) continue;
        memset(p, 0, sizeof *p);
        p->r = tuv_web_create(host, port, path, body, body_len, timeout);
        page_note(p);
        return id;
    }
    return -1;
}

static void page_frame() {
    for (int id = 0; id < PAGE_REQUESTS; id++) {
        PageRequest *p = &page_requests[id];
        if (!p->r) continue;
        int done = tuv_web_poll(p->r);
        page_note(p);
        if (done) page_finish(id);
    }
}

int main() {
    tuv_web_init();
    emscripten_set_main_loop(page_frame, 0, 0);
    return 0;
}
