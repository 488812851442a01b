#!/usr/bin/python3
"""Checks tools/ftp_server.py with Python's ftplib: login, LIST, RETR, STOR in active
and passive mode, backslash paths, the command log, the rate cap, names in GBK on the
wire, downloads broken off half-way, downloads that hang, a huge listing, servers refusing
one transfer mode, and that the server stops on SIGTERM, when its stdin closes and when its
hold connection closes.

    /usr/bin/python3 tools/ftp_server_check.py
"""
import ftplib
import io
import os
import socket
import subprocess
import sys
import tempfile
import time

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ftp_server.py")
USER, PASSWORD = "zanvo", "secret"
# Every byte value, CR LF pairs and lone CRs included: a text-mode transfer would change it.
BLOB = bytes(range(256)) * 40 + b"\r\n\r\r\n\n"
WAIT = 20  # seconds; generous, a slow machine must not fail a check

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))


def start(root, *extra):
    proc = subprocess.Popen(
        ["/usr/bin/python3", SERVER, "--root", root, "--user", USER, "--password", PASSWORD,
         "--port", "0", "--lifetime", "120", *extra],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()  # the server prints it at once or dies
    if not line.startswith("PORT "):
        proc.kill()
        raise SystemExit("server did not start: %r" % line)
    ports = [int(p) for p in line.split()[1:]]
    return (proc, *ports)


def stopped_within(proc, seconds):
    try:
        proc.wait(seconds)
        return True
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return False


def terminated(proc, after):
    """Sends SIGTERM and checks that the server stops, whatever its sessions did."""
    proc.terminate()
    check("the server stops on SIGTERM " + after, stopped_within(proc, WAIT))


def connect(port, passive, encoding="utf-8"):
    ftp = ftplib.FTP(encoding=encoding)
    ftp.connect("127.0.0.1", port, timeout=WAIT)
    ftp.login(USER, PASSWORD)
    ftp.set_pasv(passive)
    return ftp


def retr(ftp, path):
    out = io.BytesIO()
    ftp.retrbinary("RETR " + path, out.write)
    return out.getvalue()


def transfers(port, root, log, mode):
    passive = mode == "passive"
    ftp = connect(port, passive)
    name = "blob-%s.bin" % mode
    ftp.storbinary("STOR /zanvo/" + name, io.BytesIO(BLOB))
    with open(os.path.join(root, "zanvo", name), "rb") as f:
        check(mode + ": STOR stores the bytes unchanged", f.read() == BLOB)

    lines = []
    ftp.retrlines("LIST /zanvo", lines.append)
    entry = [l for l in lines if l.endswith(" " + name)]
    check(mode + ": LIST shows the file with its size",
          len(entry) == 1 and entry[0].split()[4] == str(len(BLOB)), repr(lines))

    check(mode + ": RETR returns the bytes unchanged", retr(ftp, "/zanvo/" + name) == BLOB)
    check(mode + ": a backslash path reaches the file from the login folder",
          retr(ftp, "zanvo\\" + name) == BLOB)
    ftp.cwd("/zanvo/")
    check(mode + ": SIZE after CWD", ftp.size(name) == len(BLOB))
    ftp.delete(name)
    check(mode + ": DELE removes the file", not os.path.exists(os.path.join(root, "zanvo", name)))
    ftp.quit()

    events = ["* connected"] + ["* sent zanvo/" + name] * 2 + ["* disconnected"]  # two RETRs
    lines = []
    for _ in range(WAIT * 10):  # the server logs the end of the session after its reply
        with open(log) as f:
            lines = [l.strip() for l in f if l.strip()]
        if "* disconnected" in lines:
            break
        time.sleep(0.1)
    commands = [l.split()[0].upper() for l in lines if not l.startswith("* ")]
    data_cmds = {"PORT", "EPRT"} if not passive else {"PASV", "EPSV"}
    check(mode + ": the command log shows the " + mode + " data connections",
          bool(data_cmds & set(commands)), repr(commands[-12:]))
    check(mode + ": the command log shows the session's events in order",
          [l for l in lines if l in events] == events, repr(lines))
    open(log, "w").close()


def refusals(port):
    try:
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", port, timeout=WAIT)
        ftp.login(USER, "wrong")
        check("a wrong password is refused", False, "login succeeded")
    except ftplib.error_perm as e:
        check("a wrong password is refused", str(e).startswith("530"), str(e))
    ftp = connect(port, True)
    try:
        retr(ftp, "../outside.txt")
        check("paths stay inside the root", False, "read a file outside the root")
    except ftplib.error_perm:
        check("paths stay inside the root", True)
    ftp.quit()


def rate_cap(root):
    size = 100 * 1024
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(bytes(size))
    proc, port = start(root, "--download-rate", str(50 * 1024))
    ftp = connect(port, True)
    began = time.monotonic()
    data = retr(ftp, "big.bin")
    elapsed = time.monotonic() - began
    ftp.quit()
    # A lower bound only: the cap can make it slow, never fast.
    check("--download-rate slows a download down", len(data) == size and elapsed >= 1.0,
          "%d bytes in %.2f s" % (len(data), elapsed))
    terminated(proc, "after a paced download")


def gbk_names(root):
    name = "中文名.bin"
    with open(os.path.join(root, name), "wb") as f:
        f.write(BLOB)
    proc, port = start(root, "--encoding", "gbk")
    ftp = connect(port, True, "gbk")
    lines = []
    ftp.retrlines("LIST", lines.append)
    check("--encoding gbk: LIST sends the name in GBK", any(l.endswith(" " + name) for l in lines),
          repr(lines))
    check("--encoding gbk: RETR takes a GBK name", retr(ftp, name) == BLOB)
    ftp.quit()
    terminated(proc, "after GBK names")
    os.remove(os.path.join(root, name))


def broken_download(root):
    with open(os.path.join(root, "broken.bin"), "wb") as f:
        f.write(BLOB)
    with open(os.path.join(root, "whole.bin"), "wb") as f:
        f.write(BLOB)
    proc, port = start(root, "--break-downloads")
    for passive in (False, True):
        mode = "passive" if passive else "active"
        ftp = connect(port, passive)
        check("--break-downloads: other files arrive whole (%s)" % mode, retr(ftp, "whole.bin") == BLOB)
        got = io.BytesIO()
        try:
            ftp.retrbinary("RETR broken.bin", got.write)
            check("--break-downloads: the session is dropped (%s)" % mode, False, "transfer completed")
        except (EOFError, OSError, ftplib.Error):
            check("--break-downloads: the first half arrives, then the session is dropped (%s)" % mode,
                  got.getvalue() == BLOB[:len(BLOB) // 2], "%d bytes" % len(got.getvalue()))
        ftp.close()
    terminated(proc, "after a dropped session")

    proc, port = start(root, "--break-downloads", "--break-prefix", "whole")
    ftp = connect(port, True)
    check("--break-prefix: files of other names arrive whole", retr(ftp, "broken.bin") == BLOB)
    got = io.BytesIO()
    try:
        ftp.retrbinary("RETR whole.bin", got.write)
        check("--break-prefix: the named file's session is dropped", False, "transfer completed")
    except (EOFError, OSError, ftplib.Error):
        check("--break-prefix: the named file breaks half-way", got.getvalue() == BLOB[:len(BLOB) // 2])
    ftp.close()
    terminated(proc, "after a dropped session of a chosen name")


def stalled_download(root):
    with open(os.path.join(root, "hangs.bin"), "wb") as f:
        f.write(BLOB)
    proc, port = start(root, "--stall-after", "1000")
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port, timeout=2)
    ftp.login(USER, PASSWORD)
    got = io.BytesIO()
    try:
        ftp.retrbinary("RETR hangs.bin", got.write)
        check("--stall-after: the download hangs", False, "transfer completed")
    except (socket.timeout, TimeoutError):
        # However slowly they come, never more than the first 1000 bytes.
        data = got.getvalue()
        check("--stall-after: the first bytes arrive, then nothing", len(data) <= 1000 and data == BLOB[:len(data)],
              "%d bytes" % len(data))
    ftp.close()
    terminated(proc, "after a download that hung")


def huge_listing(root):
    os.makedirs(os.path.join(root, "many"), exist_ok=True)
    proc, port = start(root, "--list-names", "100000")
    ftp = connect(port, True)
    lines = []
    ftp.retrlines("LIST /many", lines.append)
    names = [l.split()[-1] for l in lines]
    check("--list-names: LIST of many shows that many files", len(names) == 100000 and
          names[0] == "many000001" and names[-1] == "many100000", "%d lines" % len(lines))
    lines = []
    ftp.retrlines("LIST /", lines.append)
    check("--list-names: other folders show what is there", [l.split()[-1] for l in lines if "many" in l] == ["many"],
          repr(lines))
    ftp.quit()
    terminated(proc, "after a huge listing")


def refused_modes(root):
    """--refuse-active and --refuse-passive: the refused mode's commands get 502, the
    other mode still transfers."""
    with open(os.path.join(root, "modes.bin"), "wb") as f:
        f.write(BLOB)
    for option, refused, allowed in (("--refuse-active", False, True), ("--refuse-passive", True, False)):
        proc, port = start(root, option)
        for passive in (refused, allowed):
            ftp = connect(port, passive)
            try:
                got = retr(ftp, "modes.bin")
                ok, detail = passive == allowed and got == BLOB, "transfer completed"
            except ftplib.error_perm as e:
                ok, detail = passive == refused and str(e).startswith("502"), str(e)
            ftp.close()
            check("%s: %s mode %s" % (option, "passive" if passive else "active",
                                        "works" if passive == allowed else "is refused"), ok, detail)
        terminated(proc, "after refusing %s" % option)


def hold(root):
    proc, port, hold_port = start(root, "--hold")
    holder = socket.create_connection(("127.0.0.1", hold_port), timeout=WAIT)
    ftp = connect(port, True)
    ftp.quit()
    check("--hold: the server runs while the hold connection is open", proc.poll() is None)
    holder.close()
    check("--hold: the server stops when the hold connection closes", stopped_within(proc, WAIT))


def main():
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "root")
        os.makedirs(os.path.join(root, "zanvo"))
        with open(os.path.join(top, "outside.txt"), "w") as f:
            f.write("not served\n")
        log = os.path.join(top, "commands.log")

        proc, port = start(root, "--log", log)
        transfers(port, root, log, "active")
        transfers(port, root, log, "passive")
        refusals(port)
        proc.stdin.close()
        check("the server stops when its stdin closes", stopped_within(proc, WAIT))

        proc, port = start(root)
        terminated(proc, "at once")

        rate_cap(root)
        gbk_names(root)
        broken_download(root)
        stalled_download(root)
        huge_listing(root)
        refused_modes(root)
        hold(root)

    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
