#!/usr/bin/env python3
"""Loopback HTTPS server for the model store's tests and benchmark.

Serves the files of one folder on 127.0.0.1 with a certificate made by the
caller, and misbehaves on purpose by path prefix:

  /ok/NAME            200 with Content-Length
  /nolength/NAME      200 without Content-Length (the body ends when the connection closes)
  /missing/NAME       404
  /wrong/NAME         200 with the bytes of NAME reversed (same length, other digest)
  /drop/NAME          announces the whole length, sends half, closes the connection
  /stall/NAME         announces the whole length, sends half, then sends nothing
  /redirect/NAME      302 to https://127.0.0.1:PORT/ok/NAME
  /redirect-http/NAME 302 to http://127.0.0.1:PORT/ok/NAME

A request that asks for a content encoding gets 406 and one with another user
agent than the expected one gets 403, so every test checks both on the way.
Prints "PORT <n>" on its first line once it listens, and exits by itself
after --lifetime seconds.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time

PIECE = 1 << 20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--user-agent", default="")
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def send_empty(self, status, extra=()):
            self.send_response(status)
            for key, value in extra:
                self.send_header(key, value)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def body_of(self, name):
            path = os.path.join(args.root, os.path.basename(name))
            if not os.path.isfile(path):
                return None
            return path

        def stream(self, path, limit=None):
            sent = 0
            with open(path, "rb") as f:
                while limit is None or sent < limit:
                    want = PIECE if limit is None else min(PIECE, limit - sent)
                    piece = f.read(want)
                    if not piece:
                        break
                    self.wfile.write(piece)
                    sent += len(piece)
            self.wfile.flush()

        def do_GET(self):
            if self.headers.get("Accept-Encoding"):
                return self.send_empty(406)
            if args.user_agent and self.headers.get("User-Agent") != args.user_agent:
                return self.send_empty(403)
            parts = self.path.split("/", 2)
            if len(parts) != 3:
                return self.send_empty(404)
            mode, name = parts[1], parts[2]
            port = self.server.server_address[1]
            if mode == "redirect":
                return self.send_empty(302, [("Location", f"https://127.0.0.1:{port}/ok/{name}")])
            if mode == "redirect-http":
                return self.send_empty(302, [("Location", f"http://127.0.0.1:{port}/ok/{name}")])
            path = self.body_of(name)
            if mode == "missing" or path is None:
                return self.send_empty(404)
            size = os.path.getsize(path)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode == "nolength":
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            if mode in ("ok", "nolength"):
                self.stream(path)
            elif mode == "wrong":
                with open(path, "rb") as f:
                    self.wfile.write(f.read()[::-1])
            elif mode == "drop":
                self.stream(path, size // 2)
                self.close_connection = True
                self.connection.shutdown(2)
            elif mode == "stall":
                self.stream(path, size // 2)
                time.sleep(args.lifetime)
            else:
                self.close_connection = True

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)

    def stop_later():
        time.sleep(args.lifetime)
        os._exit(0)

    threading.Thread(target=stop_later, daemon=True).start()
    sys.stdout.write(f"PORT {server.server_address[1]}\n")
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
