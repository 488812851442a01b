#!/usr/bin/python3
"""The update server as server/start.sh runs it (Debian's proftpd and nginx) on 127.0.0.1,
with a release published by tools/publish-release.sh, driven by a plain FTP client and
HTTP GETs: what the installation account may do, what it may not, and publishing while
clients check.

    update_server_test.py WORK_FOLDER
"""
import ftplib
import hashlib
import io
import os
import sys
import threading
import time
import unittest

import update_server
from update_server import PAGE, WAIT, Server, new_release_folder, publish, retr, snapshot, stor, write_program

class AccountTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.release = new_release_folder("account")
        cls.program = write_program("program_a.exe", 300000, 0x41)
        publish(cls.release, cls.program, 7)
        cls.server = Server(cls.release)
        cls.reports = os.path.join(cls.release, "ftp/zanvo/useruplog")
        # A report another installation sent earlier.
        f = cls.server.ftp()
        stor(f, "/zanvo/useruplog/1234.txt", "2016年7月9日6时45分16秒1.3.7.9Win7".encode("gbk"))
        f.quit()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_reads_the_release_and_adds_a_report_in_both_modes(self):
        for passive in (True, False):
            with self.subTest(passive=passive):
                # As the component asks: the notes relative to the login folder, the
                # program's listing in /zanvo/.
                f = self.server.ftp(passive)
                self.assertEqual(retr(f, "zanvo\\updatelog.txt"), "修正若干问题\r\n".encode("gbk"))
                f.cwd("/zanvo/")
                listing = []
                f.retrlines("LIST zanvo.exe", listing.append)
                self.assertEqual(len(listing), 1)
                self.assertIn(" 300000 ", listing[0])
                self.assertEqual(retr(f, "/zanvo/zanvo.exe"), b"\x41" * 300000)
                name = "%d.txt" % (passive + 1)
                stor(f, "/zanvo/useruplog/" + name, b"report")
                f.quit()
                with open(os.path.join(self.reports, name), "rb") as r:
                    self.assertEqual(r.read(), b"report")

    def test_refuses_everything_else_and_changes_nothing(self):
        def rename(f, source, target):
            f.sendcmd("RNFR " + source)
            f.sendcmd("RNTO " + target)

        def listing(f, path):
            names = []
            f.retrlines("LIST " + path, names.append)
            return names

        cases = [
            ("STOR over the program", lambda f: stor(f, "/zanvo/zanvo.exe", b"MZ evil")),
            ("STOR over the program, Windows path", lambda f: stor(f, "zanvo\\zanvo.exe", b"MZ evil")),
            ("STOR over the program through useruplog", lambda f: stor(f, "/zanvo/useruplog/../zanvo.exe", b"MZ")),
            ("STOR over the notes", lambda f: stor(f, "/zanvo/updatelog.txt", b"evil notes")),
            ("APPE to the notes", lambda f: f.storbinary("APPE /zanvo/updatelog.txt", io.BytesIO(b"more"))),
            ("DELE the program", lambda f: f.delete("/zanvo/zanvo.exe")),
            ("DELE a report", lambda f: f.delete("/zanvo/useruplog/1234.txt")),
            ("RNFR/RNTO the program", lambda f: rename(f, "/zanvo/zanvo.exe", "/zanvo/old.exe")),
            ("RNFR/RNTO a report", lambda f: rename(f, "/zanvo/useruplog/1234.txt", "/zanvo/useruplog/9.txt")),
            ("RNTO without RNFR", lambda f: f.sendcmd("RNTO /zanvo/zanvo.exe")),
            ("MKD in useruplog", lambda f: f.mkd("/zanvo/useruplog/sub")),
            ("MKD at the top", lambda f: f.mkd("/sub")),
            ("RMD useruplog", lambda f: f.rmd("/zanvo/useruplog")),
            ("RETR a report", lambda f: retr(f, "/zanvo/useruplog/1234.txt")),
            ("SIZE of a report", lambda f: f.sendcmd("SIZE /zanvo/useruplog/1234.txt")),
            ("CWD into useruplog", lambda f: f.cwd("/zanvo/useruplog")),
            ("NLST useruplog", lambda f: f.nlst("/zanvo/useruplog")),
            ("MLSD useruplog", lambda f: list(f.mlsd("/zanvo/useruplog"))),
            ("STOR of an existing report name", lambda f: stor(f, "/zanvo/useruplog/1234.txt", b"overwritten")),
            ("APPE to a report", lambda f: f.storbinary("APPE /zanvo/useruplog/1234.txt", io.BytesIO(b"more"))),
            ("1 MiB STOR into useruplog", lambda f: stor(f, "/zanvo/useruplog/big.txt", b"x" * (1 << 20))),
            ("STOR outside useruplog", lambda f: stor(f, "/zanvo/new.txt", b"x")),
            ("STOR at the top", lambda f: stor(f, "/new.txt", b"x")),
            ("SITE CHMOD", lambda f: f.sendcmd("SITE CHMOD 0777 /zanvo/zanvo.exe")),
        ]
        before = snapshot(self.release + "/ftp")
        for what, action in cases:
            for passive in (True, False):
                with self.subTest(what, passive=passive):
                    f = self.server.ftp(passive)
                    with self.assertRaises((ftplib.error_perm, ftplib.error_temp, ConnectionError)):
                        action(f)
                    f.close()
        # LIST of the reports answers, but with nothing in it.
        for path in ("/zanvo/useruplog", "/zanvo/useruplog/", "/zanvo/useruplog/1234.txt"):
            with self.subTest("LIST " + path):
                f = self.server.ftp()
                try:
                    self.assertEqual(listing(f, path), [])
                except (ftplib.error_perm, ftplib.error_temp):
                    pass
                f.close()
        self.assertEqual(snapshot(self.release + "/ftp"), before)

    def test_the_web_server_serves_the_page_and_nothing_else(self):
        status, page = self.server.get(PAGE)
        self.assertEqual(status, 200)
        self.assertIn(b"+++++7+++++", page)
        for what, path, method in [("a folder", "/download/", "GET"), ("a missing file", "/nothing.html", "GET"),
                                   ("outside the web root", "/../ftp/zanvo/zanvo.exe", "GET"),
                                   ("a PUT", PAGE, "PUT"), ("a DELETE", PAGE, "DELETE"), ("a POST", PAGE, "POST")]:
            with self.subTest(what):
                status, _ = self.server.get(path, method)
                self.assertIn(status, (400, 403, 404, 405))
        self.assertEqual(self.server.get(PAGE)[1], page)


class BoundsTest(unittest.TestCase):
    """The reports' total and the sessions of one address, with small bounds."""

    @classmethod
    def setUpClass(cls):
        cls.release = new_release_folder("bounds")
        publish(cls.release, write_program("program_b.exe", 1000, 0x42), 3)
        cls.server = Server(cls.release, "--reports-total", "10000", "--sessions-per-address", "3")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_reports_stop_at_the_total(self):
        f = self.server.ftp()
        stor(f, "/zanvo/useruplog/1.txt", b"r" * 4000)
        stor(f, "/zanvo/useruplog/2.txt", b"r" * 4000)
        with self.assertRaises(ftplib.error_perm):
            stor(f, "/zanvo/useruplog/3.txt", b"r" * 4000)
        f.quit()
        self.assertEqual(sorted(os.listdir(self.release + "/ftp/zanvo/useruplog")), ["1.txt", "2.txt"])

    def test_sessions_of_one_address_are_bounded(self):
        held = [self.server.ftp() for _ in range(3)]
        with self.assertRaises(ftplib.error_perm):
            self.server.ftp()
        for f in held:
            f.quit()
        # A session that ended makes room again (the daemon counts it gone within a bound).
        deadline = time.monotonic() + WAIT
        while True:
            try:
                self.server.ftp().quit()
                break
            except ftplib.error_perm:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.2)


class PublishTest(unittest.TestCase):
    """Releases published one after another while clients check as the component does:
    the page first, then the program it announces. Each of the publisher's moves takes a
    while here (`mv` waits before it moves), so that a page moved in before its program
    would be seen."""

    def test_a_client_sees_the_old_release_or_the_new_one(self):
        release = new_release_folder("publish")
        size = 4 << 20
        programs = [write_program("program_%d.exe" % n, size + n, 0x30 + n) for n in range(6)]
        digests = {}
        for n, p in enumerate(programs):
            with open(p, "rb") as f:
                digests[hashlib.sha256(f.read()).hexdigest()] = n
        publish(release, programs[0], 10)
        slow = os.path.join(update_server.WORK, "slow-bin")
        os.makedirs(slow, exist_ok=True)
        with open(os.path.join(slow, "mv"), "w") as f:
            f.write("#!/bin/sh\nsleep 0.5\nexec /bin/mv \"$@\"\n")
        os.chmod(os.path.join(slow, "mv"), 0o755)
        env = dict(os.environ, PATH=slow + ":" + os.environ["PATH"])
        server = Server(release, "--sessions-per-address", "20")
        seen, problems = [], []
        done = threading.Event()

        def check():
            while not done.is_set():
                status, page = server.get(PAGE)
                if status != 200:
                    problems.append("page status %d" % status)
                    continue
                announced = int(page.split(b"+++++")[1]) - 10
                try:
                    f = server.ftp()
                    program = retr(f, "/zanvo/zanvo.exe")
                    f.quit()
                except (ftplib.Error, OSError) as e:
                    problems.append("download: %s" % e)
                    continue
                got = digests.get(hashlib.sha256(program).hexdigest())
                if got is None:
                    problems.append("a program of %d bytes that was never published" % len(program))
                elif got < announced:
                    problems.append("page %d, then the older program %d" % (announced, got))
                seen.append(announced)

        clients = [threading.Thread(target=check) for _ in range(3)]
        try:
            for c in clients:
                c.start()
            for n in range(1, len(programs)):
                time.sleep(0.3)
                publish(release, programs[n], 10 + n, env=env)
            time.sleep(0.3)
        finally:
            done.set()
            for c in clients:
                c.join(WAIT * 2)
            server.stop()
        self.assertEqual(problems, [])
        self.assertGreater(len(set(seen)), 1, "the clients saw only one release")
        self.assertFalse([n for n in os.listdir(release) if n.startswith(".publishing")])


if __name__ == "__main__":
    update_server.use_work_folder(sys.argv.pop(1))
    unittest.main(verbosity=2)
