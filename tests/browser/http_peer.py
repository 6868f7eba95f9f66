#!/usr/bin/env python3
"""Same-origin HTTP peer for the browser test of the HTTP client, on 127.0.0.1.

Serves the test page's files from <folder> and these paths:
  /bytes?n=N   N bytes of a fixed pattern (byte i is (i * 7 + 3) % 256)
  /echo        the request body back; X-Got-Method, X-Got-Path, X-Got-Type
               report the request line's method and path and its Content-Type
  /silent      accepts and never answers
  /cut         promises 1000 body bytes, sends the header, later 10 bytes, closes
  /unended     an HTTP/1.0 reply without Content-Length, ended by closing
  /nothing     closes without a reply
  /status?code=N  that status, its Content-Length and the body "status N"
  /headless    a reply with no status line: a text, then the close
With a certificate and its key (PEM files) it speaks https instead.
Prints the port, then serves until terminated.  Usage: http_peer.py <folder> [<cert> <key>]
"""
import http.server
import os
import ssl
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from web_peer import reply  # noqa: E402


def pattern(n):
    return bytes((i * 7 + 3) % 256 for i in range(n))


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=FOLDER, **kwargs)

    def _reply(self, status, body, extra=()):
        reply(self, status, body, extra)

    def _echo(self, body):
        self._reply(200, body, [("X-Got-Method", self.command), ("X-Got-Path", self.path),
                                ("X-Got-Type", self.headers.get("Content-Type", ""))])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/bytes":
            n = int(urllib.parse.parse_qs(url.query)["n"][0])
            self._reply(200, pattern(n), [("Content-Length", str(n))])
        elif url.path == "/echo":
            self._echo(b"")
        elif url.path == "/silent":
            time.sleep(60)
            self.close_connection = True
        elif url.path == "/cut":
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             b"X-Content-Type-Options: nosniff\r\nContent-Length: 1000\r\n\r\n")
            self.wfile.flush()
            time.sleep(0.5)  # the header is in before the connection breaks
            self.wfile.write(b"0123456789")
            self.wfile.flush()
        elif url.path == "/unended":
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\npartial")
            self.wfile.flush()
        elif url.path == "/nothing":
            self.close_connection = True
        elif url.path == "/status":
            code = int(urllib.parse.parse_qs(url.query)["code"][0])
            body = b"status %d\n" % code
            self._reply(code, body, [("Content-Length", str(len(body)))])
        elif url.path == "/headless":
            self.wfile.write(b"scores: 1 2 3\n")
            self.wfile.flush()
        else:
            super().do_GET()

    def do_POST(self):
        self._echo(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    FOLDER = sys.argv[1]
    Handler.extensions_map[".wasm"] = "application/wasm"
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 3:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[2], sys.argv[3])
        # the handshake happens in the handler's thread, at its first read
        server.socket = tls.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()
