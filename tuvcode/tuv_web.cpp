// tuv_web: non-blocking HTTP/1.0 client.
// Owns nothing process-wide: each WebRequest holds its socket and buffers.
// Calls the blocking host lookup once at creation, then only non-blocking
// socket calls and a zero-wait readiness test. Never raises SIGPIPE, never
// waits on the network while polling.
#include "tuv_web.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Largest buffer capacity: one more doubling would overflow an int.
static const int _WEB_BUFFER_LIMIT = 1 << 30;

// Readiness as the classic fd sets report it: errors and hang-ups count as
// readable, errors as writable (so the following send/recv reports them).
static const short _WEB_READABLE = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
static const short _WEB_WRITABLE = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;

static const char _web_hex[] = "0123456789abcdef";

static int _web_is_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Refuses a host or path that would not fit its field or that holds control
// bytes (a CR or LF would add header lines to the request).
static int _web_field_ok(const char *what, const char *s, size_t size) {
    size_t n = strlen(s);
    if (n >= size) {
        fprintf(stderr, "tuv_web_create: %s too long (%zu bytes, at most %zu)\n", what, n, size - 1);
        return 0;
    }
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x20 || c == 0x7f) {
            fprintf(stderr, "tuv_web_create: %s holds control byte 0x%02x\n", what, c);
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

// Points data/len at the body, or at an empty body while the header is open.
static void _web_point_body(WebRequest *r) {
    WebBuffer *b = &r->response;
    if (r->header_len) {
        r->data = b->buf + r->header_len;
        r->len = b->len - r->header_len;
    } else {
        r->data = b->buf + b->len;
        r->len = 0;
    }
}

static int _web_fail(WebRequest *r) {
    r->error = 1;
    return 1;
}

// A request whose creation failed: error set, state left at 0.
static WebRequest *_web_refused(WebRequest *r) {
    r->error = 1;
    return r;
}

static int _web_transient(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

int tuv_web_init(void) { return 0; }

void tuv_web_deinit(void) {}

WebRequest *tuv_web_create(const char *host, int port, const char *path,
                           const char *body, int body_len, int timeout) {
    WebRequest *r = (WebRequest *)calloc(1, sizeof(WebRequest));
    if (!r) {
        fprintf(stderr, "tuv_web_create: out of memory\n");
        return nullptr;
    }
    r->sock = -1;
    r->port = port;
    r->timeout = timeout;
    r->deadline = tuv_web_get_ticks() + timeout;  // 64-bit: INT_MAX ("no limit") cannot wrap
    if (!host) host = "";
    if (!path) path = "";
    if (!_web_field_ok("host", host, sizeof r->host) || !_web_field_ok("path", path, sizeof r->path))
        return _web_refused(r);
    strcpy(r->host, host);
    strcpy(r->path, path);
    if (body_len > 0 && !body) {
        fprintf(stderr, "tuv_web_create: %d body bytes but no body\n", body_len);
        return _web_refused(r);
    }

    if (!_web_format(r, body_len) || (body_len > 0 && !_web_append(&r->request, body, body_len))) {
        fprintf(stderr, "tuv_web_create: out of memory\n");
        return _web_refused(r);
    }

    struct hostent *he = gethostbyname(r->host);
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0]) {
        herror("gethostbyname");
        fprintf(stderr, "gethostbyname(%s) == null; h_errno = %d\n", r->host, h_errno);
        return _web_refused(r);
    }
    r->addr.sin_family = AF_INET;
    r->addr.sin_port = htons((unsigned short)port);
    memcpy(&r->addr.sin_addr, he->h_addr_list[0], sizeof r->addr.sin_addr);

    r->sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (r->sock == -1) {
        perror("socket");
        fprintf(stderr, "socket() == -1\n");
        return _web_refused(r);
    }
    fcntl(r->sock, F_SETFL, fcntl(r->sock, F_GETFL, 0) | O_NONBLOCK);
    r->state = TUV_WEB_READY;
    return r;
}

int tuv_web_poll(WebRequest *r) {
    if (r->state == TUV_WEB_DONE || r->error) return 1;
    if (tuv_web_get_ticks() > r->deadline) {
        fprintf(stderr, "timeout :: state = %d\n", r->state);
        return _web_fail(r);
    }
    if (r->state == TUV_WEB_READY) {
        if (connect(r->sock, (struct sockaddr *)&r->addr, sizeof r->addr) == -1 && errno != EINPROGRESS) {
            int e = errno;
            fprintf(stderr, "connect: %d\n", e);
            errno = e;
            perror("connect");
            return _web_fail(r);
        }
        r->state = TUV_WEB_SENDING;
        tuv_web_reset_timeout(r);
    }

    // poll() with a zero wait rather than select(): a descriptor at or above
    // FD_SETSIZE would overflow an fd_set.
    struct pollfd p = {r->sock, POLLIN | POLLOUT | POLLPRI, 0};
    int n = poll(&p, 1, 0);
    if (n == 0 || (n == -1 && errno == EINTR)) return 0;
    if (n == -1 || (p.revents & POLLNVAL)) {
        if (n != -1) errno = EBADF;
        perror("select");
        fprintf(stderr, "error in select\n");
        return _web_fail(r);
    }

    if (r->state == TUV_WEB_SENDING) {
        if (!(p.revents & _WEB_WRITABLE)) return 0;
        WebBuffer *q = &r->request;
        ssize_t sent = send(r->sock, q->buf + q->pos, (size_t)(q->len - q->pos), MSG_NOSIGNAL);
        if (sent == -1) {
            if (_web_transient(errno)) return 0;
            perror("send");
            fprintf(stderr, "send error!!\n");
            return _web_fail(r);
        }
        q->pos += (int)sent;
        if (sent) tuv_web_reset_timeout(r);
        if (q->pos >= q->len) r->state = TUV_WEB_RECEIVING;
        return 0;
    }

    if (r->state == TUV_WEB_RECEIVING) {
        if (!(p.revents & _WEB_READABLE)) return 0;
        WebBuffer *b = &r->response;
        int room = TUV_WEB_RESPONSE_LIMIT - b->len;
        if (room > TUV_WEB_RECV_CHUNK) room = TUV_WEB_RECV_CHUNK;
        tuv_web_extend(b, room);
        _web_point_body(r);
        if (b->max - b->len < room) {
            fprintf(stderr, "tuv_web_poll: out of memory (%d bytes received)\n", b->len);
            return _web_fail(r);
        }
        // At the limit one more byte is asked for only to tell the end of
        // the response from a longer one.
        char probe;
        ssize_t got = room ? recv(r->sock, b->buf + b->len, (size_t)room, 0) : recv(r->sock, &probe, 1, 0);
        if (got == 0) {
            r->state = TUV_WEB_DONE;
            return 1;
        }
        if (got == -1) {
            if (_web_transient(errno)) return 0;
            perror("recv");
            return _web_fail(r);
        }
        if (!room) {
            fprintf(stderr, "tuv_web_poll: response larger than %d bytes\n", TUV_WEB_RESPONSE_LIMIT);
            return _web_fail(r);
        }
        b->len += (int)got;
        tuv_web_reset_timeout(r);
        if (!r->header_len) tuv_find_header(r);
        _web_point_body(r);
        return 0;
    }
    return 0;
}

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
    if (r->sock >= 0) close(r->sock);
    free(r->request.buf);
    free(r->response.buf);
    free(r);
}
