// tuv_web's transport on the desktop: BSD sockets. Calls the blocking host
// lookup once at creation, then only non-blocking socket calls and a
// zero-wait readiness test. Never raises SIGPIPE, never waits on the network
// while polling.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tuv_web-private.h"

// Readiness as the classic fd sets report it: errors and hang-ups count as
// readable, errors as writable (so the following send/recv reports them).
static const short _WEB_READABLE = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
static const short _WEB_WRITABLE = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;

static int _web_transient(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

// The socket transport's own part of a request (r->transport).
struct _WebSocket {
    struct sockaddr_in addr;  // server address (first of the host)
};

const struct sockaddr_in *_web_transport_addr(const WebRequest *r) {
    return r->transport ? &((const _WebSocket *)r->transport)->addr : nullptr;
}

int _web_transport_open(WebRequest *r) {
    struct hostent *he = gethostbyname(r->host);
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0]) {
        herror("gethostbyname");
        driver_log(DRIVER_LOG_ERRORS, "gethostbyname(%s) == null; h_errno = %d\n", r->host, h_errno);
        return 0;
    }
    _WebSocket *t = (_WebSocket *)calloc(1, sizeof *t);
    if (!t) {
        driver_log(DRIVER_LOG_ERRORS, "tuv_web_create: out of memory\n");
        return 0;
    }
    r->transport = t;
    t->addr.sin_family = AF_INET;
    t->addr.sin_port = htons((unsigned short)r->port);
    memcpy(&t->addr.sin_addr, he->h_addr_list[0], sizeof t->addr.sin_addr);

    r->sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (r->sock == -1) {
        driver_log(DRIVER_LOG_ERRORS, "socket: %s\n", strerror(errno));
        driver_log(DRIVER_LOG_ERRORS, "socket() == -1\n");
        return 0;
    }
    fcntl(r->sock, F_SETFL, fcntl(r->sock, F_GETFL, 0) | O_NONBLOCK);
    return 1;
}

int _web_transport_poll(WebRequest *r) {
    if (r->state == TUV_WEB_READY) {
        const struct sockaddr_in *addr = _web_transport_addr(r);
        if (connect(r->sock, (const struct sockaddr *)addr, sizeof *addr) == -1 && errno != EINPROGRESS) {
            int e = errno;
            driver_log(DRIVER_LOG_ERRORS, "connect: %d\n", e);
            errno = e;
            driver_log(DRIVER_LOG_ERRORS, "connect: %s\n", strerror(errno));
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
        driver_log(DRIVER_LOG_ERRORS, "select: %s\n", strerror(errno));
        driver_log(DRIVER_LOG_ERRORS, "error in select\n");
        return _web_fail(r);
    }

    if (r->state == TUV_WEB_SENDING) {
        if (!(p.revents & _WEB_WRITABLE)) return 0;
        WebBuffer *q = &r->request;
        ssize_t sent = send(r->sock, q->buf + q->pos, (size_t)(q->len - q->pos), MSG_NOSIGNAL);
        if (sent == -1) {
            if (_web_transient(errno)) return 0;
            driver_log(DRIVER_LOG_ERRORS, "send: %s\n", strerror(errno));
            driver_log(DRIVER_LOG_ERRORS, "send error!!\n");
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
            driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: out of memory (%d bytes received)\n", b->len);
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
            driver_log(DRIVER_LOG_ERRORS, "recv: %s\n", strerror(errno));
            return _web_fail(r);
        }
        if (!room) {
            driver_log(DRIVER_LOG_ERRORS, "tuv_web_poll: response larger than %d bytes\n", TUV_WEB_RESPONSE_LIMIT);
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

void _web_transport_close(WebRequest *r) {
    if (r->sock >= 0) close(r->sock);
    r->sock = -1;
    free(r->transport);
    r->transport = nullptr;
}
