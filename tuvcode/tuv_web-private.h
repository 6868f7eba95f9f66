// tuv_web's inside: what the portable half and a platform's transport
// (tuv_web-socket.cpp, tuv_web-fetch.cpp) share. Not for callers.
#pragma once

#include "tuv_web.h"
#include "util/tuv_log.h"

// Transport, one per platform.
// Prepares a request whose text is formatted: 1 when it can be polled, 0
// after printing why not (the caller then fails the request in state 0).
int _web_transport_open(WebRequest *r);
// One non-blocking step of states 1 to 3, the deadline already checked;
// returns as tuv_web_poll does.
int _web_transport_poll(WebRequest *r);
// Releases what open and poll took (socket, address, pending transfer).
void _web_transport_close(WebRequest *r);
// The server address the socket transport resolved at open; null before, or
// where the platform's own transfer resolves it (the browser).
const struct sockaddr_in *_web_transport_addr(const WebRequest *r);

// Portable helpers the transports use.
// Sets error and returns 1, the poll result of a failed request.
int _web_fail(WebRequest *r);
// Points data/len at the body, or at an empty body while the header is open.
void _web_point_body(WebRequest *r);
// Offset of the body inside the request text (after the blank line).
int _web_request_body(const WebRequest *r);
