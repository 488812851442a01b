#!/usr/bin/python3
"""The update server of server/start.sh for tests, on free ports of 127.0.0.1, and
releases published into it with tools/publish-release.sh.

As a program, for tests that cannot start it themselves (the Windows tests under Wine):

    update_server.py start WORK PROGRAM KEY   publishes PROGRAM as release 7 (version 2.0,
                                              name zanvo) signed with KEY into WORK/release
                                              and serves it in the background; writes
                                              "FTP-PORT HTTP-PORT ACCOUNT PASSWORD"
                                              to WORK/ports
    update_server.py stop WORK                stops it

The server started so ends by itself after 15 minutes at the latest.
"""
import ftplib
import hashlib
import io
import os
import random
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = None
KEY = None
ACCOUNT, PASSWORD = "update", "k7Qm-test"
LIFETIME = 900  # seconds: the longest a server started here lives
PAGE = "/download/update/release/zanvo_desktop_notes.html"
WAIT = 30  # seconds: the bound of every wait for a daemon


def free_ports(count):
    """`count` consecutive ports free on 127.0.0.1 just now."""
    # Below the system's range of outgoing ports: a client's own end of a connection never
    # takes a passive port the server is about to listen on.
    for _ in range(200):
        first = random.randrange(20000, 32000 - count)
        taken = []
        try:
            for p in range(first, first + count):
                t = socket.socket()
                taken.append(t)
                t.bind(("127.0.0.1", p))
            return first
        except OSError:
            pass
        finally:
            for t in taken:
                t.close()
    raise RuntimeError("no free ports")


class Server:
    """server/start.sh for RELEASE on free ports; stopped by stop()."""

    def __init__(self, release, *options, lifetime=None):
        self.release = release
        base = free_ports(12)
        self.ftp_port, self.http_port = base, base + 1
        port_file = os.path.join(release, "ports")
        user = ["--user", "nobody"] if os.getuid() == 0 else []
        self.log = open(os.path.join(WORK, os.path.basename(release) + ".log"), "ab")
        bound = ["timeout", str(lifetime)] if lifetime else []
        self.process = subprocess.Popen(
            [*bound, os.path.join(ROOT, "server/start.sh"), release, "--address", "127.0.0.1",
             "--ftp-port", str(self.ftp_port), "--http-port", str(self.http_port),
             "--passive-ports", "%d-%d" % (base + 2, base + 11), "--account", ACCOUNT + ":" + PASSWORD,
             "--port-file", port_file, *user, *options],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        deadline = time.monotonic() + WAIT
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the server did not start; see " + self.log.name)
            time.sleep(0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def ftp(self, passive=True):
        f = ftplib.FTP(encoding="gbk")
        f.connect("127.0.0.1", self.ftp_port, timeout=WAIT)
        try:
            f.login(ACCOUNT, PASSWORD)
        except ftplib.Error:
            f.close()
            raise
        f.set_pasv(passive)
        return f

    def get(self, path, method="GET"):
        """(status, body) of a request to the web server."""
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.http_port, path), method=method)
        try:
            with urllib.request.urlopen(request, timeout=WAIT) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, b""


def new_release_folder(name):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    return folder


def publish(release, program, release_id, notes="修正若干问题\n", env=None):
    notes_file = os.path.join(WORK, "notes.txt")
    with open(notes_file, "w", encoding="utf-8") as f:
        f.write(notes)
    subprocess.run([os.path.join(ROOT, "tools/publish-release.sh"), KEY, program, "--id", str(release_id),
                    "--version", "1.%d" % release_id, "--name", "zanvo", "--notes", notes_file, "--to", release],
                   check=True, stdout=subprocess.DEVNULL, env=env)


def write_program(name, size, fill):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(bytes([fill]) * size)
    return path


def snapshot(folder):
    """Every file under `folder` with its size and digest (read as root, whatever its mode)."""
    files = {}
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return files


def retr(f, path):
    data = io.BytesIO()
    f.retrbinary("RETR " + path, data.write)
    return data.getvalue()


def stor(f, path, data):
    f.storbinary("STOR " + path, io.BytesIO(data))




def reachable_by_others(folder):
    """Whether every folder on the way to `folder` lets other users pass."""
    while True:
        if os.path.exists(folder) and not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        parent = os.path.dirname(folder)
        if parent == folder:
            return True
        folder = parent


def use_work_folder(work, key=None):
    """Where the servers, releases and logs go; the release key (made there if not given)."""
    global WORK, KEY
    WORK = os.path.abspath(work)
    # As root the daemons run as another user, who must reach their folders: a checkout
    # below a private folder (mktemp -d, /root) keeps them in a folder of /tmp instead,
    # which the given path links to.
    if os.getuid() == 0 and not reachable_by_others(os.path.dirname(WORK)):
        if not os.path.islink(WORK):
            shutil.rmtree(WORK, ignore_errors=True)
            os.makedirs(os.path.dirname(WORK), exist_ok=True)
            os.symlink(tempfile.mkdtemp(prefix="zanvo-update-server-", dir="/tmp"), WORK)
        WORK = os.path.realpath(WORK)
    os.makedirs(WORK, exist_ok=True)
    os.chmod(WORK, 0o755)
    KEY = key or os.path.join(WORK, "release-key.pem")
    if not os.path.exists(KEY):
        subprocess.run([sys.executable, os.path.join(ROOT, "tools/sign-release.py"), "new-key", KEY],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(argv):
    if len(argv) == 5 and argv[1] == "start":
        use_work_folder(argv[2], argv[4])
        stop_served(WORK)
        release = new_release_folder("release")
        publish(release, argv[3], 7)
        server = Server(release, lifetime=LIFETIME)
        with open(os.path.join(WORK, "pid"), "w") as f:
            f.write(str(server.process.pid))
        with open(os.path.join(WORK, "ports.new"), "w") as f:
            f.write("%d %d %s %s\n" % (server.ftp_port, server.http_port, ACCOUNT, PASSWORD))
        os.replace(os.path.join(WORK, "ports.new"), os.path.join(WORK, "ports"))
    elif len(argv) == 3 and argv[1] == "stop":
        stop_served(os.path.abspath(argv[2]))
    else:
        sys.exit(__doc__)


def stop_served(work):
    """Stops the server that `start` left running for `work`, by the pid it wrote."""
    try:
        with open(os.path.join(work, "pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    os.remove(os.path.join(work, "pid"))
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    for _ in range(WAIT * 10):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)


if __name__ == "__main__":
    main(sys.argv)
