#!/usr/bin/python3
"""A small FTP server for the tests, on 127.0.0.1 only (Debian's python3-pyftpdlib).

    /usr/bin/python3 tools/ftp_server.py --root DIR --user NAME --password PW [--port 0]
        [--log FILE] [--port-file FILE] [--download-rate BYTES] [--ignore-stdin]
        [--lifetime SECONDS]

One account with full read/write rights under DIR; active (PORT/EPRT) and passive
(PASV/EPSV) transfers, passive ports on 127.0.0.1. Port 0 picks a free port. Prints
"PORT <n>" on stdout once listening (and writes the number to --port-file, if given,
by an atomic rename).

Backslashes in remote paths count as folder separators, as on the Windows servers
the client talks to: "zanvo\\updatelog.txt" is the file updatelog.txt in zanvo/.

--log FILE appends every command line received (for example "PORT 127,0,0,1,4,1" or
"TYPE I"), flushed at once, so a test can check how the client talked.
--download-rate caps downloads at that many bytes per second, so a test can watch a
transfer in progress.

Stops on SIGTERM or SIGINT, when stdin (a pipe, socket or terminal) closes unless
--ignore-stdin, or after --lifetime seconds (default 900), so a forgotten server never
outlives its test for long.
"""
import argparse
import logging
import os
import signal
import stat
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"
FULL_RIGHTS = "elradfmwMT"
SLICE = 0.2  # seconds between looks at the stop flag


class BackslashFS(AbstractedFS):
    def ftpnorm(self, ftppath):
        return super().ftpnorm(ftppath.replace("\\", "/"))


class PacedDTPHandler(DTPHandler):
    """Sends downloads at `rate` bytes per second in small even writes, so a client
    sees its file grow steadily (pyftpdlib's own throttle sends one-second bursts)."""

    rate = 0

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self.ac_out_buffer_size = max(1024, min(self.ac_out_buffer_size, self.rate // 20))
        self._began = None
        self._sent = 0
        self._resume = None

    def use_sendfile(self):
        return False

    def send(self, data):
        now = time.monotonic()
        if self._began is None:
            self._began = now
        allowed = int(self.rate * (now - self._began)) + self.ac_out_buffer_size - self._sent
        if allowed <= 0:
            # Ahead of schedule: stop asking for writes until the pace catches up.
            delay = (self._sent - self.ac_out_buffer_size) / self.rate - (now - self._began)
            self.del_channel()
            self._resume = self.ioloop.call_later(max(delay, 0.001), self._wake,
                                                  _errback=self.handle_error)
            return 0
        sent = super().send(data[:allowed])
        self._sent += sent
        return sent

    def _wake(self):
        self._resume = None
        if not self._closed:
            self.add_channel(events=self.ioloop.WRITE)

    def close(self):
        if self._resume is not None and not self._resume.cancelled:
            self._resume.cancel()
        super().close()


class CommandLog:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8", errors="replace") if path else None

    def add(self, line):
        if self.file:
            self.file.write(line + "\n")
            self.file.flush()


def make_handler(args, command_log):
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm=FULL_RIGHTS)

    dtp = DTPHandler
    if args.download_rate > 0:
        dtp = type("RateDTPHandler", (PacedDTPHandler,), {"rate": args.download_rate})

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            command_log.add(line)
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.abstracted_fs = BackslashFS
    Handler.dtp_handler = dtp
    Handler.banner = "zanvo test server ready."
    # Only loopback clients can connect, and PORT must name the client's own address.
    Handler.permit_foreign_addresses = False
    Handler.permit_privileged_ports = False
    return Handler


def stdin_can_close():
    try:
        mode = os.fstat(sys.stdin.fileno()).st_mode
    except (OSError, ValueError, AttributeError):
        return False
    return stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode) or sys.stdin.isatty()


def write_port_file(path, port):
    temp = path + ".tmp"
    with open(temp, "w") as f:
        f.write("%d\n" % port)
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser(description="FTP server for the tests, on 127.0.0.1")
    parser.add_argument("--root", required=True, help="folder the account logs in to")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--log", help="append every command line received to this file")
    parser.add_argument("--port-file", help="write the port number here when ready")
    parser.add_argument("--download-rate", type=int, default=0,
                        help="cap downloads at this many bytes per second (0: no cap)")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="do not stop when stdin closes")
    parser.add_argument("--lifetime", type=float, default=900.0,
                        help="stop by itself after this many seconds")
    args = parser.parse_args()
    if not os.path.isdir(args.root):
        parser.error("--root %s is not a folder" % args.root)

    logging.basicConfig(level=logging.WARNING, format="ftp_server: %(message)s")
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    server = FTPServer((HOST, args.port), make_handler(args, CommandLog(args.log)))
    port = server.address[1]

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    if not args.ignore_stdin and stdin_can_close():
        def watch_stdin():
            # The raw descriptor: a buffered reader still blocked here would stop
            # the interpreter's shutdown.
            try:
                while os.read(0, 4096):
                    pass
            except OSError:
                pass
            stop.set()
        threading.Thread(target=watch_stdin, daemon=True).start()

    if args.port_file:
        write_port_file(args.port_file, port)
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()

    # pyftpdlib's loop is single-threaded: run it here in short slices and look at
    # the stop flag between them; a slice never outlasts the next scheduled call
    # (idle timeouts, the download rate cap).
    deadline = time.monotonic() + args.lifetime
    wait = SLICE
    while not stop.is_set() and time.monotonic() < deadline:
        soonest = server.ioloop.loop(wait, blocking=False)
        wait = SLICE if soonest is None else max(0.0, min(SLICE, soonest))
    server.close_all()


if __name__ == "__main__":
    main()
