#!/usr/bin/env python3
"""HTTP/1.0 peer for the web client tests, on 127.0.0.1 only.

GET /<name> answers with the bytes of <folder>/<name>, GET /status/<code>
with that status, its Content-Length and the body "status <code>"; POST answers with the
request body unchanged and reports the request's Host and Content-Type in
X-Got-Host and X-Got-Type. Prints the port it listens on, then serves until
it is terminated.  Usage: web_peer.py <folder>
"""
import http.server
import os
import sys


def reply(handler, status, body, extra=()):
    """Answers with status, an octet-stream type, the extra headers and body."""
    handler.send_response(status)
    handler.send_header("Content-Type", "application/octet-stream")
    for name, value in extra:
        handler.send_header(name, value)
    handler.end_headers()
    handler.wfile.write(body)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def _reply(self, status, body, extra=()):
        reply(self, status, body, extra)

    def do_GET(self):
        if self.path.startswith("/status/"):
            code = int(self.path[8:])
            body = b"status %d\n" % code
            self._reply(code, body, [("Content-Length", str(len(body)))])
            return
        name = os.path.basename(self.path.split("?", 1)[0])
        try:
            with open(os.path.join(FOLDER, name), "rb") as f:
                body = f.read()
        except OSError:
            self._reply(404, b"not found\n")
            return
        self._reply(200, body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self._reply(200, body, [("X-Got-Host", self.headers.get("Host", "")),
                                ("X-Got-Type", self.headers.get("Content-Type", ""))])

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    FOLDER = sys.argv[1]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
