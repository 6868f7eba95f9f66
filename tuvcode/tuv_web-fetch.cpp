// tuv_web's transport in the browser: the page's fetch (emscripten_fetch,
// an XMLHttpRequest underneath). The browser resolves the host, connects and
// sends; a poll only reads what its callbacks left, so it never waits. The
// finished response is rebuilt as the desktop receives it (status line,
// header lines, blank line, body) so header lookup, data and len behave the
// same. The browser does not say why a transfer failed, nor does it show the
// bytes before the end, so a failure is reported by the state it came in.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tuv_web-private.h"

// Room for "https://", the host, ":65535" and the path.
enum { _WEB_URL_SIZE = TUV_WEB_HOST_SIZE + TUV_WEB_PATH_SIZE + 16 };

// One transfer: the browser's record and what its callbacks reported.
struct _WebFetch {
    emscripten_fetch_t *fetch; // null until the first poll starts it
    int finished;              // the success or error callback ran
    int header;                // the status and header had arrived
    unsigned long long seen;   // body bytes the browser had at the last poll
};

static const char *const _web_form_headers[] = {
    "Content-Type", "application/x-www-form-urlencoded", nullptr};

// Stops the browser's transfer before its record is freed: this Emscripten
// frees the record without aborting the request, whose late events would
// then write into freed memory.
EM_JS(void, _web_fetch_abort, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.onprogress = xhr.onreadystatechange = xhr.ontimeout = null;
    xhr.abort();
});

static void _web_fetch_finished(emscripten_fetch_t *fetch) {
    _WebFetch *f = (_WebFetch *)fetch->userData;
    if (f) f->finished = 1;
}

static void _web_fetch_state(emscripten_fetch_t *fetch) {
    _WebFetch *f = (_WebFetch *)fetch->userData;
    if (f && fetch->readyState >= 2 && fetch->readyState < 4) f->header = 1;
}

int _web_transport_open(WebRequest *r) {
    _WebFetch *f = (_WebFetch *)calloc(1, sizeof(_WebFetch));
    if (!f) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: out of memory\n");
        return 0;
    }
    r->transport = f;
    return 1;
}

// The page's own host is asked with the page's scheme: a page that came over
// https may not fetch http (mixed content). Other hosts get http.
EM_JS(int, _web_fetch_page_https, (const char *host), {
    if (typeof location == 'undefined' || location.protocol != 'https:') return 0;
    return UTF8ToString(host).toLowerCase() == location.hostname.toLowerCase() ? 1 : 0;
});

// Starts the transfer: GET, or POST of the body after the request's header.
static int _web_fetch_start(WebRequest *r, _WebFetch *f) {
    char url[_WEB_URL_SIZE];
    snprintf(url, sizeof url, "%s://%s:%d%s", _web_fetch_page_https(r->host) ? "https" : "http", r->host,
             r->port, r->path);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = _web_fetch_finished;
    attr.onerror = _web_fetch_finished;
    attr.onreadystatechange = _web_fetch_state;
    attr.userData = f;
    int body = _web_request_body(r);
    if (body < r->request.len) {
        strcpy(attr.requestMethod, "POST");
        attr.requestHeaders = _web_form_headers;
        attr.requestData = r->request.buf + body;
        attr.requestDataSize = (size_t)(r->request.len - body);
    } else {
        strcpy(attr.requestMethod, "GET");
    }
    f->fetch = emscripten_fetch(&attr, url);
    if (!f->fetch) {
        driver_log(DRIVER_LOG_ERRORS, "send: the browser refused the request\nsend error!!\n");
        return 0;
    }
    return 1;
}

// The browser gives header names in lower case; servers mostly send them
// capitalised per word ("Content-Type"), which is what callers ask for.
static void _web_capitalise_names(char *h) {
    int line_start = 1, in_name = 0, word_start = 0;
    for (char *p = h; *p; p++) {
        if (line_start) in_name = 1, word_start = 1, line_start = 0;
        if (*p == '\n') {
            line_start = 1;
            continue;
        }
        if (!in_name) continue;
        if (*p == ':') {
            in_name = 0;
            continue;
        }
        *p = (char)(word_start ? toupper((unsigned char)*p) : tolower((unsigned char)*p));
        word_start = *p == '-';
    }
}

// Builds r->response from the finished transfer: "HTTP/1.0 <status> <text>",
// the header lines, a blank line, the body.
static int _web_fetch_response(WebRequest *r, emscripten_fetch_t *fetch) {
    size_t hlen = emscripten_fetch_get_response_headers_length(fetch);
    char *headers = (char *)calloc(1, hlen + 1);
    if (!headers) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: out of memory (%zu header bytes)\n", hlen);
        return _web_fail(r);
    }
    // The length given counts the terminator too.
    if (hlen) emscripten_fetch_get_response_headers(fetch, headers, hlen + 1);
    hlen = strlen(headers);
    _web_capitalise_names(headers);
    char status[96];
    int slen = snprintf(status, sizeof status, "HTTP/1.0 %d %s\r\n", fetch->status, fetch->statusText);
    unsigned long long total = (unsigned long long)slen + hlen + 2 + fetch->numBytes;
    if (total > (unsigned long long)TUV_WEB_RESPONSE_LIMIT) {
        free(headers);
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: response larger than %d bytes\n", TUV_WEB_RESPONSE_LIMIT);
        return _web_fail(r);
    }
    WebBuffer *b = &r->response;
    tuv_web_extend(b, (int)total);
    if (b->max - b->len < (int)total) {
        free(headers);
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: out of memory (%llu bytes received)\n", total);
        return _web_fail(r);
    }
    memcpy(b->buf + b->len, status, (size_t)slen);
    memcpy(b->buf + b->len + slen, headers, hlen);
    memcpy(b->buf + b->len + slen + hlen, "\r\n", 2);
    b->len += slen + (int)hlen + 2;
    free(headers);
    tuv_find_header(r);
    if (fetch->numBytes) memcpy(b->buf + b->len, fetch->data, (size_t)fetch->numBytes);
    b->len += (int)fetch->numBytes;
    _web_point_body(r);
    r->state = TUV_WEB_DONE;
    return 1;
}

const struct sockaddr_in *_web_transport_addr(const WebRequest *) { return nullptr; }  // the page resolves

int _web_transport_poll(WebRequest *r) {
    _WebFetch *f = (_WebFetch *)r->transport;
    if (r->state == TUV_WEB_READY) {
        if (!_web_fetch_start(r, f)) return _web_fail(r);
        r->state = TUV_WEB_SENDING;
        tuv_web_reset_timeout(r);
        return 0;
    }
    emscripten_fetch_t *fetch = f->fetch;
    if (r->state == TUV_WEB_SENDING && f->header) {
        r->state = TUV_WEB_RECEIVING;  // the status and header are in
        tuv_web_reset_timeout(r);
    }
    if (f->finished) {
        // A status means a response came (any status, as on the desktop);
        // none means the connection failed or broke before it ended.
        if (fetch->status && fetch->readyState == 4) return _web_fetch_response(r, fetch);
        if (r->state == TUV_WEB_SENDING)
            driver_log(DRIVER_LOG_ERRORS, "send: Network error\nsend error!!\n");
        else
            driver_log(DRIVER_LOG_ERRORS, "recv: Network error\n");
        return _web_fail(r);
    }
    unsigned long long got = fetch->dataOffset + fetch->numBytes;
    if (got > f->seen) {
        f->seen = got;
        tuv_web_reset_timeout(r);
        if (got > (unsigned long long)TUV_WEB_RESPONSE_LIMIT) {
            driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: response larger than %d bytes\n", TUV_WEB_RESPONSE_LIMIT);
            _web_transport_close(r);
            return _web_fail(r);
        }
    }
    return 0;
}

void _web_transport_close(WebRequest *r) {
    _WebFetch *f = (_WebFetch *)r->transport;
    if (!f) return;
    if (f->fetch) {
        f->fetch->userData = nullptr;
        if (f->fetch->readyState != 4) _web_fetch_abort(f->fetch->id);
        emscripten_fetch_close(f->fetch);
    }
    free(f);
    r->transport = nullptr;
}
