"""SIGTERM and SIGHUP: the server stops accepting, answers every request it has received, and
exits 0. SIGUSR1 and SIGUSR2 leave it running."""

import os
import shutil
import signal
import socket
import tempfile
import threading
import time
import unittest

from serverprocess import REQUEST_TIMEOUT, ServerTestCase, card_target, in_parallel

PNG_END = b"IEND\xaeB`\x82"


class ShutdownTest(ServerTestCase):
    def setUp(self):
        # A large PNG avatar and the small encoding make each card slow enough that all the
        # requests are still waiting when the signal comes.
        from PIL import Image
        self.avatars = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.avatars)
        gradient = Image.linear_gradient("L").resize((2500, 2500)).convert("RGB")
        gradient.save(os.path.join(self.avatars, "big.png"), compress_level=1)

    def stop_with_requests_in_flight(self, number, server, targets, wait=REQUEST_TIMEOUT):
        """Sends the signal once every request has reached the server; the answers, and how
        many renders were still waiting or running when it went. `wait` bounds each answer:
        the last in the queue waits for all the others."""
        answered = [0]
        lock = threading.Lock()
        queued_at_signal = []

        def fetch(target):
            def run():
                answer = server.get(target, timeout=wait)
                with lock:
                    answered[0] += 1
                return answer
            return run

        def signal_when_all_arrived():
            # A request is either queued or running (the server's count) or answered (ours);
            # one between the two is in neither, so the sum never runs ahead of the truth.
            deadline = time.monotonic() + REQUEST_TIMEOUT
            while True:
                queued = server.metric("namecard_queued_renders")
                with lock:
                    arrived = queued + answered[0]
                if arrived >= len(targets):
                    break
                if time.monotonic() > deadline:
                    raise AssertionError("only %d of the requests arrived" % arrived)
                time.sleep(0.01)
            server.terminate(number)
            queued_at_signal.append(queued)

        answers = in_parallel([fetch(target) for target in targets] + [signal_when_all_arrived],
                              timeout=wait + REQUEST_TIMEOUT)
        return answers[:len(targets)], queued_at_signal[0]

    def assert_stopped(self, server, idle):
        self.assertEqual(server.wait(), 0)
        # The idle connection was closed, and nothing listens any more.
        idle.settimeout(REQUEST_TIMEOUT)
        self.assertEqual(idle.recv(10), b"")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", server.port), timeout=REQUEST_TIMEOUT)
        self.assertIn(b"namecard-server: stopped", server.stderr_bytes())

    def assert_full_cards(self, answers):
        for status, headers, body in answers:
            self.assertEqual(status, 200)
            self.assertEqual(int(headers["content-length"]), len(body))
            self.assertTrue(body.startswith(b"\x89PNG") and body.endswith(PNG_END))

    def test_requests_in_flight_are_all_answered(self):
        server = self.start_server("--threads", "1", "--png", "small",
                                   "--avatar-root", self.avatars)
        idle = server.raw_socket()
        self.addCleanup(idle.close)
        targets = [card_target(avatar="big.png", nickname="last%d" % n) for n in range(6)]
        answers, queued = self.stop_with_requests_in_flight(signal.SIGTERM, server, targets)
        self.assertEqual(queued, 6)
        self.assert_full_cards(answers)
        self.assert_stopped(server, idle)

    def test_sighup_under_two_hundred_requests_loses_none(self):
        # The small PNG takes tens of milliseconds a card: most of the 200 are still waiting
        # when the signal comes, the last for seconds (a minute on a busy machine).
        server = self.start_server("--threads", "2", "--png", "small")
        idle = server.raw_socket()
        self.addCleanup(idle.close)
        targets = [card_target(nickname="hup%d" % n) for n in range(200)]
        answers, queued = self.stop_with_requests_in_flight(signal.SIGHUP, server, targets,
                                                            wait=150)
        self.assertGreater(queued, 0, "every card was made before the signal: nothing tested")
        self.assert_full_cards(answers)
        self.assert_stopped(server, idle)

    def test_sigusr1_and_sigusr2_leave_it_serving(self):
        server = self.start_server()
        kept = server.connection()
        self.addCleanup(kept.close)
        for number in (signal.SIGUSR1, signal.SIGUSR2):
            with self.subTest(signal=number.name):
                server.terminate(number)
                # Answered on a new connection and on one opened before the signal.
                self.assertEqual(server.get(card_target(nickname=number.name))[0], 200)
                kept.request("GET", "/healthz")
                response = kept.getresponse()
                self.assertEqual((response.status, response.read()), (200, b"ok\n"))
                self.assertIsNone(server.process.poll())
        server.terminate()
        self.assertEqual(server.wait(), 0)


if __name__ == "__main__":
    unittest.main()
