#!/usr/bin/python3
"""A small FTP server for the tests, on 127.0.0.1 only (Debian's python3-pyftpdlib).

    /usr/bin/python3 tools/ftp_server.py --root DIR --user NAME --password PW [--port 0]
        [--log FILE] [--port-file FILE] [--download-rate BYTES] [--encoding NAME]
        [--break-downloads] [--break-prefix TEXT] [--stall-after BYTES] [--list-names N] [--hold]
        [--ignore-stdin] [--lifetime SECONDS] [--refuse-active | --refuse-passive]

One account with full read/write rights under DIR; active (PORT/EPRT) and passive
(PASV/EPSV) transfers, passive ports on 127.0.0.1. Port 0 picks a free port. Prints
"PORT <n>" on stdout once listening (and writes the number to --port-file, if given,
by an atomic rename).

Backslashes in remote paths count as folder separators, as on the Windows servers
the client talks to: "zanvo\\updatelog.txt" is the file updatelog.txt in zanvo/.

--log FILE appends every command line received (for example "PORT 127,0,0,1,4,1" or
"TYPE I"), flushed at once, so a test can check how the client talked; lines starting
with "* " are the sessions' events: "* connected", "* disconnected", "* sent NAME" and
"* incomplete NAME" (a download that did not end with "226"), NAME relative to DIR.
--download-rate caps downloads at that many bytes per second, so a test can watch a
transfer in progress.
--encoding is the code of names on the wire (default utf8): a Windows client in a
Chinese locale sends and expects GBK, as the Windows servers it talks to do.
--break-downloads: a download of a file whose name starts with "broken" sends the
first half of the file, then the server drops the session (data and control
connections) without a reply, as a server that goes away mid-transfer does.
--break-prefix TEXT: the downloads that break are those of names starting with TEXT
instead of "broken".
--stall-after BYTES: every download sends that many bytes, then nothing more while the
connections stay open, as a server that hangs mid-transfer does.
--list-names N: a LIST of a folder named "many" shows N made-up files instead of what
is there, one byte each, named "many" and six digits from 000001, as a huge folder on a
server does.
--refuse-active answers PORT and EPRT with "502", as a server whose data connections
cannot reach the client (a NAT or firewall before it) fails them; --refuse-passive does
the same to PASV and EPSV, as a server that allows no passive transfers.
--hold also listens on a second port, written after the FTP port ("PORT <n> <hold>"
and "<n> <hold>" in the port file): the server stops when the first connection to
it closes, so a client that cannot signal or wait for the server (a program under
Wine) keeps it alive for exactly as long as it needs it.

Stops on SIGTERM or SIGINT, when stdin (a pipe, socket or terminal) closes unless
--ignore-stdin, or after --lifetime seconds (default 900), so a forgotten server never
outlives its test for long.
"""
import argparse
import logging
import os
import signal
import socket
import stat
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer
import asynchat  # already loaded by pyftpdlib; its command channel writes through it

HOST = "127.0.0.1"
FULL_RIGHTS = "elradfmwMT"
SLICE = 0.2  # seconds between looks at the stop flag
MIN_SLICE = 0.001


class ServerFS(AbstractedFS):
    encoding = "utf8"  # of names on the wire
    many = 0  # --list-names

    def ftpnorm(self, ftppath):
        return super().ftpnorm(ftppath.replace("\\", "/"))

    def _wire(self, lines):
        for line in lines:
            yield line if self.encoding == "utf8" else \
                line.decode("utf8", "replace").encode(self.encoding, "replace")

    def format_list(self, basedir, *args, **kwargs):
        if self.many and os.path.basename(os.path.normpath(basedir)) == "many":
            return self._wire(made_up_entries(self.many))
        return self._wire(super().format_list(basedir, *args, **kwargs))

    def format_mlsx(self, *args, **kwargs):
        return self._wire(super().format_mlsx(*args, **kwargs))


def made_up_entries(count):
    for i in range(1, count + 1):
        yield ("-rw-r--r--   1 zanvo    zanvo           1 Jan 01  2020 many%06d\r\n" % i).encode("ascii")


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


def breaking(base, prefix):
    """A data channel that cuts downloads of files named `prefix`* half-way and drops
    the whole session."""

    class BreakingDTPHandler(base):
        def _limit(self):
            f = self.file_obj
            if self.receive or f is None or not os.path.basename(f.name).startswith(prefix):
                return None
            return os.fstat(f.fileno()).st_size // 2

        def use_sendfile(self):
            return self._limit() is None and super().use_sendfile()

        def send(self, data):
            limit = self._limit()
            if limit is None:
                return super().send(data)
            room = limit - self.tot_bytes_sent
            sent = super().send(data[:room]) if room > 0 else 0
            if self.tot_bytes_sent >= limit and not getattr(self, "_dropping", False):
                self._dropping = True
                self.ioloop.call_later(0, self._drop, _errback=self.handle_error)
            return sent

        def _drop(self):
            command = self.cmd_channel
            self._resp = None  # no 226 and no 426: the server is gone
            self.close()
            command.close()

    return BreakingDTPHandler


def stalling(base, after):
    """A data channel that sends the first `after` bytes of a download, then stops
    asking to write: the client waits for bytes that never come."""

    class StallingDTPHandler(base):
        def use_sendfile(self):
            return False

        def send(self, data):
            room = after - self.tot_bytes_sent
            if room <= 0:
                self.del_channel()
                return 0
            return super().send(data[:room])

    return StallingDTPHandler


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
    if args.break_downloads:
        dtp = breaking(dtp, args.break_prefix)
    if args.stall_after > 0:
        dtp = stalling(dtp, args.stall_after)
    encoding = args.encoding
    fs = type("WireFS", (ServerFS,), {"encoding": encoding, "many": args.list_names})

    root = os.path.realpath(args.root)

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            command_log.add(line)
            return super().pre_process_command(line, cmd, arg)

        def on_connect(self):
            command_log.add("* connected")

        def on_disconnect(self):
            command_log.add("* disconnected")

        def on_file_sent(self, file):
            command_log.add("* sent " + os.path.relpath(file, root))

        def on_incomplete_file_sent(self, file):
            command_log.add("* incomplete " + os.path.relpath(file, root))

        def decode(self, data):
            return data.decode(encoding, self.unicode_errors)

        def push(self, s):
            asynchat.async_chat.push(self, s.encode(encoding, self.unicode_errors))

    refused = []
    if args.refuse_active:
        refused = ["PORT", "EPRT"]
    elif args.refuse_passive:
        refused = ["PASV", "EPSV"]
    for command in refused:
        setattr(Handler, "ftp_" + command,
                lambda self, line, command=command: self.respond("502 %s refused here." % command))

    Handler.authorizer = authorizer
    Handler.abstracted_fs = fs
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


def write_port_file(path, ports):
    temp = path + ".tmp"
    with open(temp, "w") as f:
        f.write(" ".join(str(p) for p in ports) + "\n")
    os.replace(temp, path)


def hold_until_closed(listener, stop, seconds):
    """Stops the server when the first connection to `listener` closes."""
    listener.settimeout(seconds)
    try:
        conn, _ = listener.accept()
        conn.settimeout(None)
        with conn:
            while conn.recv(4096):
                pass
    except OSError:
        pass
    listener.close()
    stop.set()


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
    parser.add_argument("--encoding", default="utf8",
                        help="code of names on the wire (gbk for a Chinese Windows client)")
    parser.add_argument("--break-downloads", action="store_true",
                        help='drop the session half-way through downloads of "broken*" files')
    parser.add_argument("--break-prefix", default="broken",
                        help="with --break-downloads: break the downloads of names starting with this")
    parser.add_argument("--stall-after", type=int, default=0,
                        help="downloads send this many bytes, then nothing")
    parser.add_argument("--list-names", type=int, default=0,
                        help='a LIST of a folder named "many" shows this many made-up files')
    parser.add_argument("--hold", action="store_true",
                        help="stop when the first connection to a second port closes")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="do not stop when stdin closes")
    modes = parser.add_mutually_exclusive_group()
    modes.add_argument("--refuse-active", action="store_true", help="answer PORT and EPRT with 502")
    modes.add_argument("--refuse-passive", action="store_true", help="answer PASV and EPSV with 502")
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

    ports = [port]
    if args.hold:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind((HOST, 0))
        listener.listen(1)
        ports.append(listener.getsockname()[1])
        threading.Thread(target=hold_until_closed, args=(listener, stop, args.lifetime),
                         daemon=True).start()

    if args.port_file:
        write_port_file(args.port_file, ports)
    sys.stdout.write("PORT %s\n" % " ".join(str(p) for p in ports))
    sys.stdout.flush()

    # pyftpdlib's loop is single-threaded: run it here in short slices and look at
    # the stop flag between them; a slice never outlasts the next scheduled call
    # (idle timeouts, the download rate cap). A call due now still gets a slice above
    # zero: pyftpdlib takes a timeout of 0 as "wait for the next socket event".
    deadline = time.monotonic() + args.lifetime
    wait = SLICE
    while not stop.is_set() and time.monotonic() < deadline:
        soonest = server.ioloop.loop(wait, blocking=False)
        wait = SLICE if soonest is None else min(SLICE, max(MIN_SLICE, soonest))
    server.close_all()


if __name__ == "__main__":
    main()
