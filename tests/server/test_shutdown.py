"""SIGTERM: the server stops accepting, answers every request it has received, and exits 0."""

import os
import shutil
import socket
import tempfile
import time
import unittest

from serverprocess import REQUEST_TIMEOUT, ServerTestCase, in_parallel


class ShutdownTest(ServerTestCase):
    def setUp(self):
        # A large PNG avatar and the small encoding make each card slow enough that all the
        # requests are still waiting when the signal comes.
        from PIL import Image
        self.avatars = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.avatars)
        gradient = Image.linear_gradient("L").resize((2500, 2500)).convert("RGB")
        gradient.save(os.path.join(self.avatars, "big.png"), compress_level=1)

    def test_requests_in_flight_are_all_answered(self):
        server = self.start_server("--threads", "1", "--png", "small",
                                   "--avatar-root", self.avatars)
        idle = server.raw_socket()
        self.addCleanup(idle.close)
        count = 6

        def fetch(number):
            return lambda: server.get("/card.png?avatar=big.png&nickname=last%d" % number)

        def terminate_when_all_arrived():
            deadline = time.monotonic() + REQUEST_TIMEOUT
            while server.metric("namecard_queued_renders") < count:
                if time.monotonic() > deadline:
                    raise AssertionError("the requests never all arrived")
                time.sleep(0.01)
            server.terminate()

        answers = in_parallel([fetch(n) for n in range(count)] + [terminate_when_all_arrived])
        for status, headers, body in answers[:count]:
            self.assertEqual(status, 200)
            self.assertEqual(int(headers["content-length"]), len(body))
            self.assertTrue(body.startswith(b"\x89PNG"))
        self.assertEqual(server.wait(), 0)
        # The idle connection was closed, and nothing listens any more.
        idle.settimeout(REQUEST_TIMEOUT)
        self.assertEqual(idle.recv(10), b"")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", server.port), timeout=REQUEST_TIMEOUT)
        self.assertIn(b"namecard-server: stopped", server.stderr_bytes())


if __name__ == "__main__":
    unittest.main()
