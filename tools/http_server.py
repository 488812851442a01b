#!/usr/bin/python3
"""A small HTTP server for the tests, on 127.0.0.1 only.

    /usr/bin/python3 tools/http_server.py [--root DIR] [--log FILE] [--port-file FILE]
                                          [--ignore-stdin] [--lifetime SECONDS]

Binds a free port and prints "PORT <n>" on stdout when it is ready (and writes the
number to --port-file, if given, by an atomic rename). Stops when stdin closes (unless
--ignore-stdin, or stdin is /dev/null), when a connection to /hold closes, on SIGTERM
or SIGINT, or after --lifetime seconds (default 900), so a forgotten server never
outlives its test for long.

A Windows test under Wine cannot hand the server a pipe: Wine starts a Linux program
with /dev/null as stdin and without a process handle. Such a test writes the port to a
--port-file, then keeps a connection to /hold open for as long as it needs the server;
closing it (or the test process ending) stops the server.

Routes (the byte at offset i of every generated body is i % 251):
    /bytes/<n>          n bytes with Content-Length
    /nolength/<n>       n bytes without Content-Length, ended by closing (HTTP/1.0 style)
    /slow/<n>           n bytes with Content-Length, in pieces with pauses
                        (?pieces=K, default 5; ?pause=MS between pieces, default 200)
    /broken/<n>         announces n bytes, sends the first n // 2, then closes
    /trickle/<name>     the file <name> from --root, with Content-Length, in pieces of
                        ?piece=K bytes (default 1) every ?pause=MS (default 1000), as an
                        overloaded server sends
    /stall/<n>          announces n bytes, sends the first n // 2, then nothing
    /silent             takes the request and answers nothing
                        (both until the client closes; a client still waiting after
                        SILENT_SECONDS gets the rest: the body, or "late" for /silent,
                        so a client without a bound on silence is caught)
    /redirect?to=PATH   302 to PATH on this server
    /file/<name>        the file <name> from --root, with Content-Length
    /log                the recorded requests: each request line, then its header lines
                        as "Name: value", then an empty line; /log itself is not recorded
    /log/clear          forgets the recorded requests
    /hold               not answered: the server stops when this connection closes
    anything else       404 with the body NOT_FOUND_BODY
"""
import argparse
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

NOT_FOUND_BODY = b"<html><body>404 no such page</body></html>\n"
PATTERN_PERIOD = 251
# A whole number of periods, so consecutive chunks continue the pattern.
CHUNK = bytes(i % PATTERN_PERIOD for i in range(PATTERN_PERIOD * 256))
# Generated bodies are capped so a typo cannot exhaust the machine.
MAX_GENERATED = 512 * 1024 * 1024
# How long a silent answer holds its connection at most.
SILENT_SECONDS = 60
LATE_BODY = b"late"


def pattern(start, length):
    """The generated body's bytes [start, start + length)."""
    out = bytearray()
    offset = start % PATTERN_PERIOD
    while length > 0:
        piece = CHUNK[offset:offset + length]
        out += piece
        length -= len(piece)
        offset = 0
    return bytes(out)


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.entries = []

    def add(self, entry):
        with self.lock:
            self.entries.append(entry)
            if self.path:
                with open(self.path, "a", encoding="latin-1") as f:
                    f.write(entry)

    def text(self):
        with self.lock:
            return "".join(self.entries)

    def clear(self):
        with self.lock:
            self.entries = []
            if self.path:
                open(self.path, "w").close()


class Handler(BaseHTTPRequestHandler):
    # Answers as HTTP/1.0: one request per connection, closed after the response.
    protocol_version = "HTTP/1.0"
    server_version = "ZanvoTestServer/1"

    def log_message(self, format, *args):  # quiet: stdout carries the PORT line only
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        if url.path == "/log":
            return self.send_body(200, self.server.log.text().encode("latin-1"))
        if url.path == "/log/clear":
            self.server.log.clear()
            return self.send_body(200, b"")
        if url.path == "/hold":
            return self.hold()
        self.record()
        route = parts[0] if parts else ""
        count = self.count(parts)
        if route == "bytes" and count is not None:
            return self.send_generated(count, with_length=True)
        if route == "nolength" and count is not None:
            return self.send_generated(count, with_length=False)
        if route == "slow" and count is not None:
            pieces = max(1, int(query.get("pieces", ["5"])[0]))
            pause = int(query.get("pause", ["200"])[0]) / 1000.0
            return self.send_slow(count, pieces, pause)
        if route == "broken" and count is not None:
            return self.send_broken(count)
        if route == "stall" and count is not None:
            return self.send_stalled(count)
        if route == "silent":
            if not self.wait_for_close():
                self.send_body(200, LATE_BODY, "text/plain")
            return
        if route == "trickle" and len(parts) == 2:
            piece = max(1, int(query.get("piece", ["1"])[0]))
            pause = int(query.get("pause", ["1000"])[0]) / 1000.0
            return self.send_file(urllib.parse.unquote(parts[1]), piece, pause)
        if route == "redirect" and "to" in query:
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if route == "file" and len(parts) == 2:
            return self.send_file(urllib.parse.unquote(parts[1]))
        self.send_body(404, NOT_FOUND_BODY)

    def hold(self):
        try:
            while self.rfile.read1(4096):
                pass
        except OSError:
            pass
        self.close_connection = True
        self.server.stop.set()

    def record(self):
        lines = [self.requestline]
        lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
        self.server.log.add("\r\n".join(lines) + "\r\n\r\n")

    @staticmethod
    def count(parts):
        if len(parts) != 2 or not parts[1].isdigit():
            return None
        n = int(parts[1])
        return n if n <= MAX_GENERATED else None

    def send_body(self, status, body, content_type="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_bytes_head(self, count):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        self.end_headers()

    def send_generated(self, count, with_length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if with_length:
            self.send_header("Content-Length", str(count))
        self.end_headers()
        sent = 0
        while sent < count:
            piece = pattern(sent, min(len(CHUNK), count - sent))
            self.wfile.write(piece)
            sent += len(piece)

    def send_slow(self, count, pieces, pause):
        self.send_bytes_head(count)
        step = max(1, -(-count // pieces))
        sent = 0
        while sent < count:
            self.wfile.write(pattern(sent, min(step, count - sent)))
            self.wfile.flush()
            sent += step
            if sent < count:
                time.sleep(pause)

    def send_half(self, count):
        """Announces `count` bytes and sends the first half of them."""
        self.send_bytes_head(count)
        self.wfile.write(pattern(0, count // 2))
        self.wfile.flush()

    def send_broken(self, count):
        self.send_half(count)
        self.close_connection = True

    def send_stalled(self, count):
        self.send_half(count)
        if not self.wait_for_close():
            self.wfile.write(pattern(count // 2, count - count // 2))

    def wait_for_close(self):
        """Sends nothing until the client closes (True), or for SILENT_SECONDS at most."""
        self.close_connection = True
        self.connection.settimeout(SILENT_SECONDS)
        try:
            while self.connection.recv(4096):
                pass
            return True
        except socket.timeout:
            return False
        except OSError:
            return True
        finally:
            self.connection.settimeout(None)

    def send_file(self, name, piece=0, pause=0.0):
        root = self.server.root
        path = os.path.realpath(os.path.join(root or "", name))
        if not root or os.path.dirname(path) != os.path.realpath(root) or not os.path.isfile(path):
            return self.send_body(404, NOT_FOUND_BODY)
        with open(path, "rb") as f:
            body = f.read()
        types = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg",
                 ".gif": "image/gif", ".bmp": "image/bmp", ".txt": "text/plain"}
        kind = types.get(os.path.splitext(name)[1].lower(), "application/octet-stream")
        if not piece:
            return self.send_body(200, body, kind)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        # Ends with the body, or when the client has gone and a write fails.
        try:
            for at in range(0, len(body), piece):
                if at:
                    time.sleep(pause)
                self.wfile.write(body[at:at + piece])
                self.wfile.flush()
        except OSError:
            self.close_connection = True


def write_port_file(path, port):
    temp = path + ".tmp"
    with open(temp, "w") as f:
        f.write("%d\n" % port)
    os.replace(temp, path)


def stdin_is_null():
    try:
        return os.path.samestat(os.fstat(0), os.stat(os.devnull))
    except OSError:
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", help="folder served under /file/")
    parser.add_argument("--log", help="also append the recorded requests to this file")
    parser.add_argument("--port-file", help="write the port number here when ready")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="do not stop when stdin closes")
    parser.add_argument("--lifetime", type=float, default=900.0,
                        help="stop by itself after this many seconds")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log = Log(args.log)
    port = server.server_address[1]

    stop = threading.Event()
    server.stop = stop
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    if not args.ignore_stdin and not stdin_is_null():
        def watch_stdin():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            except OSError:
                pass
            stop.set()
        threading.Thread(target=watch_stdin, daemon=True).start()

    threading.Thread(target=server.serve_forever, daemon=True).start()
    if args.port_file:
        write_port_file(args.port_file, port)
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()

    stop.wait(args.lifetime)
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
