"""Settings from the environment, as a container platform passes them, and --health-check,
the probe that needs no curl: a real namecard-server on a free loopback port."""

import os
import re
import socket
import subprocess
import tempfile
import time
import unittest

from serverprocess import SERVER, START_TIMEOUT, Server

CHECK_TIMEOUT = 30


def health_check(url):
    return subprocess.run([SERVER, "--health-check", url], capture_output=True,
                          timeout=CHECK_TIMEOUT)


def closed_port():
    """A loopback port nothing listens on (taken, then let go)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SettingsFromTheEnvironment(unittest.TestCase):
    def start(self, arguments, environment):
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        process = subprocess.Popen([SERVER, *arguments], stdout=subprocess.DEVNULL, stderr=log,
                                   env={**os.environ, **environment})
        self.addCleanup(process.wait, 10)
        self.addCleanup(process.kill)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            log.seek(0)
            text = log.read()
            found = re.search(rb"listening on http://([0-9.]+):(\d+)/", text)
            if found:
                return found.group(1).decode(), int(found.group(2)), process
            self.assertIsNone(process.poll(), text)
            time.sleep(0.02)
        self.fail("namecard-server did not listen within %d s" % START_TIMEOUT)

    def test_listen_and_avatar_root_from_the_environment(self):
        with tempfile.TemporaryDirectory() as avatars:
            host, port, _ = self.start([], {"NAMECARD_LISTEN": "127.0.0.1:0",
                                            "NAMECARD_AVATAR_ROOT": avatars})
            self.assertEqual(host, "127.0.0.1")
            self.assertEqual(health_check("http://127.0.0.1:%d/healthz" % port).returncode, 0)

    def test_an_option_wins_over_the_environment(self):
        # The variable names a folder that does not exist: the server would refuse to start.
        host, port, _ = self.start(["--listen", "127.0.0.1:0", "--avatar-root", "/"],
                                   {"NAMECARD_LISTEN": "bad", "NAMECARD_AVATAR_ROOT": "/none"})
        self.assertEqual(host, "127.0.0.1")

    def test_a_wrong_variable_is_a_usage_error(self):
        finished = subprocess.run([SERVER], capture_output=True, timeout=CHECK_TIMEOUT,
                                  env={**os.environ, "NAMECARD_THREADS": "many"})
        self.assertEqual(finished.returncode, 2)
        self.assertIn(b"NAMECARD_THREADS wants a number from 1", finished.stderr)


class HealthCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()

    def test_a_healthy_server(self):
        finished = health_check("http://127.0.0.1:%d/healthz" % self.server.port)
        self.assertEqual(finished.returncode, 0, finished.stderr)
        self.assertEqual(finished.stdout, b"")

    def test_a_name_to_look_up(self):
        finished = health_check("http://localhost:%d/healthz" % self.server.port)
        self.assertEqual(finished.returncode, 0, finished.stderr)

    def test_an_answer_other_than_200(self):
        finished = health_check("http://127.0.0.1:%d/missing" % self.server.port)
        self.assertEqual(finished.returncode, 1)
        self.assertIn(b"answered 404", finished.stderr)

    def test_nothing_listening(self):
        finished = health_check("http://127.0.0.1:%d/healthz" % closed_port())
        self.assertEqual(finished.returncode, 1)
        self.assertIn(b"refused", finished.stderr)

    def test_a_server_that_never_answers(self):
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen()
            started = time.monotonic()
            finished = health_check("http://127.0.0.1:%d/healthz" % silent.getsockname()[1])
            self.assertEqual(finished.returncode, 1)
            self.assertIn(b"did not answer within 3000 ms", finished.stderr)
            self.assertLess(time.monotonic() - started, 10)

    def test_not_an_http_address(self):
        for url in ["https://127.0.0.1/healthz", "127.0.0.1:8080", "http://:80/",
                    "http://127.0.0.1:99999/", "http://[::1/", "http://127.0.0.1:/"]:
            with self.subTest(url=url):
                finished = health_check(url)
                self.assertEqual(finished.returncode, 2, finished.stderr)


if __name__ == "__main__":
    unittest.main()
