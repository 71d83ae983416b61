"""HTTP/1.1 test server for the web-request tests, bound to 127.0.0.1 on a port the OS picks.

Prints "PORT <n>" on its first line of standard output once it listens. Paths:
  /bytes/<n>                  n bytes of the pattern (i * 7 + i // 251) & 0xff, with Content-Length
  /status/<code>              that status with a short body
  /redirect?to=<path-or-url>  302 to the target
  /loop                       302 to /loop itself
  /chain/<n>                  302 to /chain/<n-1>; /chain/0 answers "end"
  /lie?length=<L>&send=<n>    announces L bytes, sends n of the pattern, then closes
  /slow?chunks=<n>&delay=<s>  chunked: n chunks of 1000 bytes, one every delay seconds
  /echo                       POST: the body back, with X-Got-Content-Length
  /count                      the number of requests served before this one
  /headers                    the request's header lines ("Name: value"), one a line
  /files/<name>               a file of the folder given with --files
  /hold/<name>?first=<n>&token=<t>  the file's first n bytes, then the rest once /release?token=<t>
                              was asked (at most 60 s later)
A request in absolute form ("GET http://host/path") is answered as a forward proxy would,
from this server, with X-Test-Proxy: 1. With --cert and --key the server speaks TLS.
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

COUNTER = {"requests": 0, "proxied": 0}
LOCK = threading.Lock()
RELEASES = {}


def release_event(token):
    with LOCK:
        return RELEASES.setdefault(token, threading.Event())


PERIOD = 256 * 251  # (i * 7 + i // 251) & 0xff repeats after this many bytes
BLOCK = bytes(((i * 7 + i // 251) & 0xFF) for i in range(PERIOD))


def pattern(start, count):
    first = start % PERIOD
    copies = (first + count) // PERIOD + 1
    return (BLOCK * copies)[first:first + count]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files_folder = None

    def log_message(self, *args):
        pass

    def send_body(self, code, body, content_type="application/octet-stream", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def route(self):
        with LOCK:
            served = COUNTER["requests"]
            COUNTER["requests"] += 1
        target = self.path
        extra = {}
        if target.startswith("http://") or target.startswith("https://"):
            with LOCK:
                COUNTER["proxied"] += 1
            parsed = urllib.parse.urlsplit(target)
            target = parsed.path + ("?" + parsed.query if parsed.query else "")
            extra["X-Test-Proxy"] = "1"
        parsed = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(parsed.query)
        parts = parsed.path.strip("/").split("/")
        head = parts[0] if parts else ""
        if head == "bytes":
            self.send_body(200, pattern(0, int(parts[1])), extra=extra)
        elif head == "status":
            code = int(parts[1])
            self.send_body(code, b"status body", "text/plain", extra)
        elif head == "redirect":
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif head == "loop" or (head == "chain" and int(parts[1]) > 0):
            self.send_response(302)
            self.send_header("Location", "/loop" if head == "loop" else "/chain/%d" % (int(parts[1]) - 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif head == "chain":
            self.send_body(200, b"end", "text/plain", extra)
        elif head == "lie":
            self.send_response(200)
            self.send_header("Content-Length", query["length"][0])
            self.end_headers()
            self.wfile.write(pattern(0, int(query["send"][0])))
            self.wfile.flush()
            self.close_connection = True
        elif head == "slow":
            chunks = int(query.get("chunks", ["100"])[0])
            delay = float(query.get("delay", ["0.1"])[0])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                for i in range(chunks):
                    data = pattern(i * 1000, 1000)
                    self.wfile.write(b"%x\r\n" % len(data) + data + b"\r\n")
                    self.wfile.flush()
                    time.sleep(delay)
                self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True
        elif head == "echo":
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length > 0 else b""
            extra["X-Got-Content-Length"] = self.headers.get("Content-Length", "none")
            self.send_body(200, body, extra=extra)
        elif head == "headers":
            text = "".join("%s: %s\n" % (name, value) for name, value in self.headers.items())
            self.send_body(200, text.encode(), "text/plain", extra)
        elif head == "count":
            with LOCK:
                text = "%d %d" % (served, COUNTER["proxied"])
            self.send_body(200, text.encode(), "text/plain", extra)
        elif head == "release":
            release_event(query["token"][0]).set()
            self.send_body(200, b"released", "text/plain", extra)
        elif head == "hold" and self.files_folder:
            name = os.path.basename(urllib.parse.unquote(parts[1]))
            with open(os.path.join(self.files_folder, name), "rb") as f:
                data = f.read()
            first = int(query["first"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:first])
            self.wfile.flush()
            release_event(query["token"][0]).wait(60)
            self.wfile.write(data[first:])
        elif head == "files" and self.files_folder:
            name = os.path.basename(urllib.parse.unquote(parsed.path[len("/files/"):]))
            path = os.path.join(self.files_folder, name)
            if name and os.path.isfile(path):
                with open(path, "rb") as f:
                    self.send_body(200, f.read(), extra=extra)
            else:
                self.send_body(404, b"missing", "text/plain", extra)
        else:
            self.send_body(404, b"unknown", "text/plain", extra)

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    Handler.files_folder = args.files
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    # Ends with the test process: standard input closes when the parent goes away.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
