/// @file
/// tuv_web: a small non-blocking HTTP/1.0 client, polled once per frame.
/// Create a request, call tuv_web_poll until it returns 1, read error/data/len
/// and headers, then destroy it. Only the host lookup at creation may block.
#pragma once

#include <stdint.h>

/// Field sizes and buffer steps.
enum {
    TUV_WEB_HOST_SIZE = 256,      ///< host field, terminator included
    TUV_WEB_PATH_SIZE = 1024,     ///< path field, terminator included
    TUV_WEB_REQUEST_FIRST = 1024, ///< first capacity of the request text
    TUV_WEB_RECV_CHUNK = 4096,    ///< bytes read per poll at most
    /// Largest response (header and body) a request accepts; a longer one
    /// fails. Each doubling of the buffer costs a poll time in proportion to
    /// its size, so the bound keeps every poll to a few milliseconds and the
    /// memory a peer can claim small (a frame-paced poll reads 4 MiB in ~17 s).
    TUV_WEB_RESPONSE_LIMIT = 4 << 20,
};

/// Request progress (WebRequest.state).
enum {
    TUV_WEB_CREATED = 0,   ///< created; stays here when creation failed
    TUV_WEB_READY = 1,     ///< socket made, not connected
    TUV_WEB_SENDING = 2,   ///< connecting / sending the request
    TUV_WEB_RECEIVING = 3, ///< reading the response
    TUV_WEB_DONE = 4,      ///< server closed: response complete
};

/// Growable byte buffer; the bytes from len up to max are always zero.
struct WebBuffer {
    int len;   ///< bytes held
    int max;   ///< capacity of buf
    int pos;   ///< bytes already sent (request only)
    char *buf; ///< max bytes, or null while max is 0
};

/// One request and its response.
struct WebRequest {
    char *data;                     ///< response body inside response.buf
    int len;                        ///< body length
    int error;                      ///< 1 once failed; never cleared
    char host[TUV_WEB_HOST_SIZE];   ///< host name
    int port;                       ///< TCP port
    char path[TUV_WEB_PATH_SIZE];   ///< path and query as sent
    WebBuffer request;              ///< request text and body
    WebBuffer response;             ///< every byte received
    int header_len;                 ///< header length incl. blank line; 0 until found
    int state;                      ///< TUV_WEB_CREATED .. TUV_WEB_DONE
    int64_t deadline;               ///< epoch second after which the request fails (64-bit: past 2038)
    int timeout;                    ///< seconds allowed without progress
    int sock;                       ///< socket, -1 when none
    int header_scan;                ///< response bytes already searched for the header's end
    int header_lf;                  ///< 1 when the last of them other than CR was a line feed
    void *transport;                ///< the platform transport's own part of the request (server address, transfer in flight), or null
};

/// Lifetime of the client: nothing to prepare or release; init returns 0.
int tuv_web_init(void);
void tuv_web_deinit(void);  ///< nothing to release

/// GET when body_len is 0, else POST of body as a form. Never null unless out
/// of memory; on failure the returned request already has error 1.
WebRequest *tuv_web_create(const char *host, int port, const char *path,
                           const char *body, int body_len, int timeout);
/// One non-blocking step: 0 while in progress, 1 when finished or failed.
int tuv_web_poll(WebRequest *r);
/// Copies the value of header `name` (case-sensitive) into dest of size n, or
/// leaves dest empty.
void tuv_web_get_header(WebRequest *r, char *dest, int n, const char *name);
/// Sets header_len once the blank line ending the header has arrived. Goes on
/// from the bytes searched by the previous call (the response only grows), so
/// a header that never ends costs each poll only the bytes just received.
void tuv_find_header(WebRequest *r);
/// Makes room for n further bytes (capacity doubles); unchanged when it cannot.
void tuv_web_extend(WebBuffer *b, int n);
/// Size of the url-encoded form of s, terminator included.
int tuv_web_urlencode_len(const char *s, int len);
/// Url-encodes s into dest (size n), always NUL-terminated; drops what does not fit.
void tuv_web_urlencode(char *dest, int n, const char *s, int len);
/// Moves the deadline to now + timeout and returns it.
int64_t tuv_web_reset_timeout(WebRequest *r);
/// Seconds since the epoch, 64-bit (past 2038, and where long is 32 bits).
int64_t tuv_web_get_ticks(void);
/// Does nothing.
void tuv_web_delay(void);
/// Closes the socket (or cancels the browser's transfer), frees the buffers and the record; null is ignored.
void tuv_web_destroy(WebRequest *r);
