// tuv_web: non-blocking HTTP/1.0 client, the portable half.
// Owns nothing process-wide: each WebRequest holds its buffers and its
// transport (tuv_web-socket.cpp on the desktop, tuv_web-fetch.cpp in the
// browser). Formats the request text, keeps the deadline, finds the header
// and its values, and url-encodes; the transport moves the bytes.
//
// Sections (grep -n '\[SECTION\]'): Internal helpers; Reply reading;
// Lifetime and requests; Headers and encoding.
#include "tuv_web.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "tuv_web-private.h"

// ---------------------------------------------------------------------------
// [SECTION] Internal helpers

// Largest buffer capacity: one more doubling would overflow an int.
static const int _WEB_BUFFER_LIMIT = 1 << 30;

static const char _web_hex[] = "0123456789abcdef";

static int _web_is_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Refuses a host or path that would not fit its field or that holds control
// bytes (a CR or LF would add header lines to the request).
static int _web_field_ok(const char *what, const char *s, size_t size) {
    size_t n = strlen(s);
    if (n >= size) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: %s too long (%zu bytes, at most %zu)\n", what, n, size - 1);
        return 0;
    }
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x20 || c == 0x7f) {
            driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: %s holds control byte 0x%02x\n", what, c);
            return 0;
        }
    }
    return 1;
}

// Appends n bytes to a buffer, growing it; 0 when it cannot grow.
static int _web_append(WebBuffer *b, const char *s, int n) {
    tuv_web_extend(b, n);
    if (b->max - b->len < n) return 0;
    memcpy(b->buf + b->len, s, (size_t)n);
    b->len += n;
    return 1;
}

// Formats the request line and headers into r->request.
static int _web_format(WebRequest *r, int body_len) {
    tuv_web_extend(&r->request, TUV_WEB_REQUEST_FIRST);
    for (;;) {
        int room = r->request.max - r->request.len;
        if (room <= 0) return 0;
        int n;
        if (body_len > 0)
            n = snprintf(r->request.buf, (size_t)room,
                         "POST %s HTTP/1.0\nHost: %s:%d\n"
                         "Content-Type: application/x-www-form-urlencoded\n"
                         "Content-Length: %d\n\n",
                         r->path, r->host, r->port, body_len);
        else
            n = snprintf(r->request.buf, (size_t)room, "GET %s HTTP/1.0\nHost: %s:%d\n\n",
                         r->path, r->host, r->port);
        if (n < 0) return 0;
        if (n < room) {
            r->request.len = n;
            return 1;
        }
        int max = r->request.max;
        tuv_web_extend(&r->request, n + 1);
        if (r->request.max == max) return 0;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Reply reading


void _web_point_body(WebRequest *r) {
    WebBuffer *b = &r->response;
    if (r->header_len) {
        r->data = b->buf + r->header_len;
        r->len = b->len - r->header_len;
    } else {
        r->data = b->buf + b->len;
        r->len = 0;
    }
}

// The value of header `name` compared without regard to case (as HTTP names
// are), within the header; null when absent. *n is the value's length.
static const char *_web_header_ci(const WebRequest *r, const char *name, size_t *n) {
    const char *h = r->response.buf;
    const size_t end = (size_t)r->header_len, name_len = strlen(name);
    for (size_t line = 0; line < end;) {
        if (line + name_len < end && strncasecmp(h + line, name, name_len) == 0 && h[line + name_len] == ':') {
            size_t i = line + name_len + 1, j;
            while (i < end && (h[i] == ' ' || h[i] == '\t')) i++;
            for (j = i; j < end && h[j] != '\r' && h[j] != '\n'; j++) {}
            while (j > i && (h[j - 1] == ' ' || h[j - 1] == '\t')) j--;
            *n = j - i;
            return h + i;
        }
        const char *lf = (const char *)memchr(h + line, '\n', end - line);
        if (!lf) break;
        line = (size_t)(lf - h) + 1;
    }
    return nullptr;
}

// The body length the header promises: -1 when it gives none, -2 when its
// Content-Length is not a plain decimal count.
static long long _web_content_length(const WebRequest *r) {
    size_t n;
    const char *v = _web_header_ci(r, "Content-Length", &n);
    if (!v) return -1;
    if (n == 0 || n > 18) return -2;
    long long len = 0;
    for (size_t i = 0; i < n; i++) {
        if (v[i] < '0' || v[i] > '9') return -2;
        len = len * 10 + (v[i] - '0');
    }
    return len;
}

void _web_read_status(WebRequest *r) {
    // "HTTP/<digit>.<digit> <three digits>" followed by a space or the line end
    const char *b = r->response.buf;
    const int n = r->header_len ? r->header_len : r->response.len;
    r->status = 0;
    if (n < 12 || memcmp(b, "HTTP/", 5) != 0) return;
    int i = 5;
    while (i < n && b[i] >= '0' && b[i] <= '9') i++;
    if (i == 5 || i >= n || b[i] != '.') return;
    const int minor = ++i;
    while (i < n && b[i] >= '0' && b[i] <= '9') i++;
    if (i == minor || i + 4 > n || b[i] != ' ') return;
    int code = 0;
    for (int k = i + 1; k <= i + 3; k++) {
        if (b[k] < '0' || b[k] > '9') return;
        code = code * 10 + (b[k] - '0');
    }
    if (i + 4 < n && b[i + 4] != ' ' && b[i + 4] != '\r' && b[i + 4] != '\n') return;
    r->status = code;
}

int _web_done(WebRequest *r, int check_length) {
    r->state = TUV_WEB_DONE;
    _web_read_status(r);
    r->complete = 0;
    if (!r->status || !r->header_len) return 1;
    const long long want = check_length ? _web_content_length(r) : -1;
    r->complete = want == -1 || want == (long long)r->len;
    return 1;
}

int _web_fail(WebRequest *r) {
    r->error = 1;
    return 1;
}

int _web_request_body(const WebRequest *r) {
    // Host and path hold no control bytes, so the first blank line ends the header.
    const char *end = strstr(r->request.buf, "\n\n");
    return end ? (int)(end - r->request.buf) + 2 : r->request.len;
}

// A request whose creation failed: error set, state left at 0.
static WebRequest *_web_refused(WebRequest *r) {
    r->error = 1;
    return r;
}

// ---------------------------------------------------------------------------
// [SECTION] Lifetime and requests


int tuv_web_init(void) { return 0; }

void tuv_web_deinit(void) {}

WebRequest *tuv_web_create(const char *host, int port, const char *path,
                           const char *body, int body_len, int timeout) {
    WebRequest *r = (WebRequest *)calloc(1, sizeof(WebRequest));
    if (!r) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: out of memory\n");
        return nullptr;
    }
    r->sock = -1;
    r->port = port;
    r->timeout = timeout;
    r->deadline = tuv_web_get_ticks() + timeout;  // 64-bit: INT_MAX ("no limit") cannot wrap
    if (port < 1 || port > TUV_WEB_PORT_MAX) {
        // the socket address holds 16 bits: 83897 would reach port 18361
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: port %d is out of range (1 to %d)\n", port, TUV_WEB_PORT_MAX);
        return _web_refused(r);
    }
    if (!host) host = "";
    if (!path) path = "";
    if (!_web_field_ok("host", host, sizeof r->host) || !_web_field_ok("path", path, sizeof r->path))
        return _web_refused(r);
    strcpy(r->host, host);
    strcpy(r->path, path);
    if (body_len > 0 && !body) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: %d body bytes but no body\n", body_len);
        return _web_refused(r);
    }

    if (!_web_format(r, body_len) || (body_len > 0 && !_web_append(&r->request, body, body_len))) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: out of memory\n");
        return _web_refused(r);
    }
    if (!_web_transport_open(r)) return _web_refused(r);
    r->state = TUV_WEB_READY;
    return r;
}

int tuv_web_poll(WebRequest *r) {
    if (r->state == TUV_WEB_DONE || r->error) return 1;
    if (tuv_web_get_ticks() > r->deadline) {
        driver_log(DRIVER_LOG_ERRORS, "timeout :: state = %d\n", r->state);
        return _web_fail(r);
    }
    return _web_transport_poll(r);
}

// ---------------------------------------------------------------------------
// [SECTION] Headers and encoding


void tuv_web_get_header(WebRequest *r, char *dest, int n, const char *name) {
    if (n <= 0) return;
    memset(dest, 0, (size_t)n);
    // The key is the name followed by ":"; compared in place.
    size_t name_len = strlen(name);
    size_t key_len = name_len + 1;
    const char *h = r->response.buf;
    size_t end = (size_t)r->header_len;
    size_t line = 0;
    while (line + key_len < end) {
        if (memcmp(h + line, name, name_len) == 0 && h[line + name_len] == ':') {
            size_t i = line + key_len;
            while (i < end && h[i] == ' ') i++;
            int out = 0;
            while (i < end && h[i] != '\n' && h[i] != '\r' && out < n - 1) dest[out++] = h[i++];
            return;
        }
        const char *lf = (const char *)memchr(h + line, '\n', end - line);
        if (!lf) return;
        line = (size_t)(lf - h) + 1;
    }
}

void tuv_find_header(WebRequest *r) {
    const char *b = r->response.buf;
    int after_lf = r->header_lf; // the last byte other than CR was a line feed
    int i = r->header_scan > 0 ? r->header_scan : 0;
    for (; i < r->response.len; i++) {
        if (b[i] == '\r') continue;
        if (b[i] == '\n') {
            if (after_lf) {
                r->header_len = i + 1;
                break;
            }
            after_lf = 1;
        } else {
            after_lf = 0;
        }
    }
    r->header_scan = i;
    r->header_lf = after_lf;
}

void tuv_web_extend(WebBuffer *b, int n) {
    if (n <= 0 || b->len > _WEB_BUFFER_LIMIT - n) return;
    int want = b->len + n;
    int max = b->max ? b->max : 1;
    while (max < want) max *= 2;
    if (max <= b->max) return;
    char *p = (char *)realloc(b->buf, (size_t)max);
    if (!p) return;
    memset(p + b->len, 0, (size_t)(max - b->len));
    b->buf = p;
    b->max = max;
}

int tuv_web_urlencode_len(const char *s, int len) {
    int n = 1;
    for (int i = 0; i < len; i++) n += _web_is_alnum((unsigned char)s[i]) ? 1 : 3;
    return n;
}

void tuv_web_urlencode(char *dest, int n, const char *s, int len) {
    if (n <= 0) return;
    memset(dest, 0, (size_t)n);
    int out = 0;
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)s[i];
        if (_web_is_alnum(c)) {
            if (out > n - 2) break;
            dest[out++] = (char)c;
        } else {
            if (out > n - 4) break;
            dest[out++] = '%';
            dest[out++] = _web_hex[c >> 4];
            dest[out++] = _web_hex[c & 15];
        }
    }
}

int64_t tuv_web_reset_timeout(WebRequest *r) {
    r->deadline = tuv_web_get_ticks() + r->timeout;  // 64-bit: INT_MAX ("no limit") cannot wrap
    return r->deadline;
}

int64_t tuv_web_get_ticks(void) { return (int64_t)time(nullptr); }

void tuv_web_delay(void) {}

void tuv_web_destroy(WebRequest *r) {
    if (!r) return;
    _web_transport_close(r);
    free(r->request.buf);
    free(r->response.buf);
    free(r);
}
