"""What the server does under load and with bad clients: slow senders are cut off, oversized
headers refused, and past the caps on renders and connections it answers 503 at once."""

import socket
import time
import unittest

from serverprocess import REQUEST_TIMEOUT, ServerTestCase, card_target, in_parallel
from test_upload import form


class LimitsTest(ServerTestCase):
    def test_a_client_that_sends_a_byte_a_second_is_cut_off(self):
        server = self.start_server("--read-timeout", "1")
        for request in (b"GET /card.bmp?nickname=slow HTTP/1.1\r\nHost: test\r\n\r\n",
                        b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Length: 60\r\n"
                        b"Content-Type: multipart/form-data; boundary=x\r\n\r\n" + b"-" * 60):
            with self.subTest(request=request[:4]):
                connection = server.raw_socket()
                self.addCleanup(connection.close)
                connection.settimeout(0.3)
                # The headers of the POST arrive at once: only its body is slow.
                if request.startswith(b"POST"):
                    head, _, body = request.partition(b"\r\n\r\n")
                    connection.sendall(head + b"\r\n\r\n")
                    request = body
                started = time.monotonic()
                cut_off = False
                for byte in request:
                    try:
                        connection.sendall(bytes([byte]))
                        if connection.recv(4096) == b"":
                            cut_off = True
                            break
                    except socket.timeout:
                        continue
                    except OSError:
                        cut_off = True
                        break
                self.assertTrue(cut_off, "the whole request got through")
                # The timeout is 1 s; the whole request would take 12 s or more.
                self.assertLess(time.monotonic() - started, 8)

    def test_idle_kept_alive_connections_are_closed(self):
        server = self.start_server("--idle-timeout", "0.5")
        connection = server.raw_socket()
        self.addCleanup(connection.close)
        connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: test\r\n\r\n")
        answer = b""
        while not answer.endswith(b"ok\n"):
            chunk = connection.recv(4096)
            self.assertNotEqual(chunk, b"", "closed before the answer")
            answer += chunk
        connection.settimeout(REQUEST_TIMEOUT)
        started = time.monotonic()
        self.assertEqual(connection.recv(4096), b"")
        self.assertLess(time.monotonic() - started, 10)

    def test_headers_over_the_cap_are_refused(self):
        server = self.start_server()
        status, headers, body = server.get("/card.png", {"X-Filler": "f" * 9000})
        self.assertEqual(status, 431)
        self.assertIn("headers are longer than 8192 bytes", body.decode())
        status, _, _ = server.get("/card.png?nickname=" + "n" * 9000)
        self.assertEqual(status, 431)

    def test_garbage_is_a_bad_request(self):
        server = self.start_server()
        for garbage in (b"HELLO\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n", b"GET /\x01 HTTP/1.1\r\n\r\n",
                        b"GET / HTTP/1.1\r\nbad header line\r\n\r\n"):
            with self.subTest(garbage=garbage):
                connection = server.raw_socket()
                self.addCleanup(connection.close)
                connection.sendall(garbage)
                answer = connection.recv(4096)
                self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), answer)
        self.assertEqual(server.get("/healthz")[0], 200)

    def test_past_the_render_queue_the_answer_is_503_with_retry_after(self):
        # One worker and the slow, small PNG encoding: the queue fills at once.
        server = self.start_server("--threads", "1", "--max-queue", "2", "--png", "small")

        def fetch(number):
            return lambda: server.get(card_target(nickname="n%d" % number))

        answers = in_parallel([fetch(number) for number in range(12)])
        statuses = sorted(status for status, _, _ in answers)
        self.assertIn(200, statuses)
        self.assertIn(503, statuses)
        self.assertEqual(set(statuses), {200, 503})
        for status, headers, body in answers:
            if status == 503:
                self.assertEqual(headers["retry-after"], "1")
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertIn("try again", body.decode())
        # The queue empties again.
        self.assertEqual(server.get(card_target(nickname="later"))[0], 200)

    def test_past_the_upload_queue_the_answer_is_429_and_cards_are_still_drawn(self):
        # A picture of 16 million pixels takes the one upload worker a while to decode.
        import io
        from PIL import Image
        photo = io.BytesIO()
        Image.linear_gradient("L").resize((4000, 4000)).convert("RGB").save(
            photo, "PNG", compress_level=1)
        server = self.start_server("--upload-threads", "1", "--max-upload-queue", "2")

        def upload(number):
            route, fields = (("/avatar", [("template", "1")]) if number % 2 else
                             ("/card", [("nickname", "u%d" % number)]))
            content_type, body = form(fields, [("avatar", "big.png", photo.getvalue())])
            return lambda: server.request("POST", route, body=body,
                                          headers={"Content-Type": content_type})

        answers = in_parallel([upload(number) for number in range(12)] +
                              [lambda: server.get(card_target(nickname="meanwhile"))])
        statuses = sorted(status for status, _, _ in answers[:-1])
        self.assertEqual(set(statuses), {200, 429})
        for status, headers, _ in answers[:-1]:
            if status == 429:
                self.assertEqual(headers["retry-after"], "1")
                self.assertEqual(headers["cache-control"], "no-store")
        # Cards are drawn by the other workers.
        self.assertEqual(answers[-1][0], 200)
        # Every upload answered: the queue empties (its gauge may lag the last answer).
        deadline = time.monotonic() + REQUEST_TIMEOUT
        while server.metric("namecard_queued_uploads") != 0:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)

    def test_past_the_connection_cap_the_answer_is_503(self):
        server = self.start_server("--max-connections", "2")
        kept = []
        for _ in range(2):
            connection = server.connection()
            self.addCleanup(connection.close)
            connection.request("GET", "/healthz")
            connection.getresponse().read()
            kept.append(connection)
        status, headers, _ = server.get("/healthz")
        self.assertEqual(status, 503)
        self.assertEqual(headers["retry-after"], "1")
        for connection in kept:
            connection.close()
        deadline = time.monotonic() + REQUEST_TIMEOUT
        while server.get("/healthz")[0] != 200:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
