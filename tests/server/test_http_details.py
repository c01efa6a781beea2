"""HTTP as written on the wire by careful and careless clients: framing the server must refuse
(and then close, since it cannot know where the next request starts), Host, absolute targets,
100 Continue, Date, and the one budget for bodies held in memory."""

import email.utils
import subprocess
import time
import unittest

from serverprocess import REQUEST_TIMEOUT, SERVER, ServerTestCase, card_target
from test_upload import form

# An answer the server gives from the headers alone comes at once; this bounds each read so
# that a server waiting for a body that never comes fails the test instead of stalling it.
ANSWER_TIMEOUT = 15

FORM_TYPE, FORM_BODY = form([("nickname", "wire"), ("format", "bmp")])


def post_head(version="1.1", extra=b"", length=len(FORM_BODY)):
    host = b"Host: test\r\n" if version == "1.1" else b""
    return (b"POST /card HTTP/%s\r\n%sContent-Type: %s\r\nContent-Length: %d\r\n%s\r\n" %
            (version.encode(), host, FORM_TYPE.encode(), length, extra))


def chunked(body, size=1000):
    pieces = [b"%x\r\n%s\r\n" % (len(body[at:at + size]), body[at:at + size])
              for at in range(0, len(body), size)]
    return b"".join(pieces) + b"0\r\n\r\n"


# What a client sends, the status it must get, and whether the server must close afterwards.
WIRE_CASES = [
    ("control: plain GET", b"GET /healthz HTTP/1.1\r\nHost: test\r\n\r\n", 200, False),
    ("control: chunked POST",
     b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Type: %s\r\nTransfer-Encoding: chunked\r\n"
     b"\r\n%s" % (FORM_TYPE.encode(), chunked(FORM_BODY)), 200, False),
    ("Transfer-Encoding: gzip",
     b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Type: %s\r\nTransfer-Encoding: gzip\r\n"
     b"\r\n" % FORM_TYPE.encode(), 400, True),
    ("Transfer-Encoding: chunked, gzip",
     b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Type: %s\r\n"
     b"Transfer-Encoding: chunked, gzip\r\n\r\n" % FORM_TYPE.encode(), 400, True),
    ("HTTP/1.1 without Host", b"GET /card.png?template=1 HTTP/1.1\r\n\r\n", 400, True),
    ("two Host fields",
     b"GET /card.png?template=1 HTTP/1.1\r\nHost: a.test\r\nHost: b.test\r\n\r\n", 400, True),
    ("HTTP/1.0 without Host", b"GET /card.png?template=1 HTTP/1.0\r\n\r\n", 200, True),
    ("absolute form",
     b"GET http://example.org/card.png?template=1 HTTP/1.1\r\nHost: example.org\r\n\r\n",
     200, False),
    ("absolute form, other spelling",
     b"GET http://example.org/card.png HTTP/1.1\r\nHost: example.org\r\n\r\n", 308, False),
    ("GET declaring a body it does not send",
     b"GET /card.png?template=1 HTTP/1.1\r\nHost: test\r\nContent-Length: 10485759\r\n\r\n",
     400, True),
    ("GET with a chunked body",
     b"GET /card.png?template=1 HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n",
     400, True),
    ("HEAD declaring a body",
     b"HEAD /card.png?template=1 HTTP/1.1\r\nHost: test\r\nContent-Length: 3\r\n\r\n", 400, True),
    ("DELETE declaring a body",
     b"DELETE /card.png HTTP/1.1\r\nHost: test\r\nContent-Length: 1\r\n\r\n", 400, True),
]

DATE_FORMAT = (r"^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct"
               r"|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT$")


class HttpDetailsTest(ServerTestCase):
    def setUp(self):
        # The server's own read timeout is longer than ours: a server that waited for a body
        # would be caught by the client's timeout.
        self.server = self.start_server("--read-timeout", "60")

    def connect(self, server=None):
        connection = (server or self.server).raw_connection(ANSWER_TIMEOUT)
        self.addCleanup(connection.close)
        return connection

    def test_each_request_gets_its_status_and_the_connection_is_closed_or_kept(self):
        for name, request, status, closes in WIRE_CASES:
            with self.subTest(name=name):
                connection = self.connect()
                connection.send(request)
                method = request.split(b" ")[0].decode()
                answer = connection.read_response(method)
                self.assertEqual(answer.status, status, answer.body[:200])
                self.assertEqual(connection.closed_by_server(), closes)

    def test_an_absolute_target_is_served_as_its_path_and_query(self):
        connection = self.connect()
        connection.send(b"GET http://example.org/card.png?nickname=abs&template=2 HTTP/1.1\r\n"
                        b"Host: example.org\r\n\r\n")
        absolute = connection.read_response()
        status, headers, body = self.server.get(card_target(nickname="abs", template=2))
        self.assertEqual((absolute.status, status), (200, 200))
        self.assertEqual(absolute.header("etag"), headers["etag"])
        self.assertTrue(absolute.body == body, "another card")
        connection.send(b"GET http://example.org/card.png?template=2&nickname=abs HTTP/1.1\r\n"
                        b"Host: example.org\r\n\r\n")
        moved = connection.read_response()
        self.assertEqual(moved.status, 308)
        self.assertEqual(moved.header("location"), "/card.png?nickname=abs&template=2")

    def test_http_1_0_asking_for_100_continue_gets_only_the_answer(self):
        connection = self.connect()
        connection.send(post_head("1.0", b"Expect: 100-continue\r\n") + FORM_BODY)
        answer = connection.read_response("POST")
        self.assertEqual(answer.status, 200, answer.status_line)
        self.assertEqual(answer.header("content-type"), "image/bmp")
        self.assertNotIn(b"100 Continue", connection.buffer)

    def test_http_1_1_asking_for_100_continue_gets_it_first(self):
        connection = self.connect()
        connection.send(post_head("1.1", b"Expect: 100-continue\r\n"))
        interim = connection.read_response("POST")
        self.assertEqual(interim.status_line, b"HTTP/1.1 100 Continue")
        connection.send(FORM_BODY)
        answer = connection.read_response("POST")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.header("content-type"), "image/bmp")

    def test_every_answer_carries_a_date(self):
        target = card_target(nickname="dated")
        tag = self.server.get(target)[1]["etag"]
        cases = [
            ("GET", target, {}, 200),
            ("GET", target, {"If-None-Match": tag}, 304),
            ("GET", "/card.png", {}, 308),
            ("GET", "/nothing", {}, 404),
            ("GET", "/card.png?template=0", {}, 400),
            ("DELETE", "/card.png", {}, 405),
            ("GET", "/healthz", {}, 200),
        ]
        for method, path, headers, expected in cases:
            with self.subTest(status=expected, path=path):
                status, answer, _ = self.server.request(method, path, headers=headers)
                self.assertEqual(status, expected)
                self.assertRegex(answer.get("date", ""), DATE_FORMAT)
                sent = email.utils.parsedate_to_datetime(answer["date"]).timestamp()
                self.assertLess(abs(sent - time.time()), 300)

    def test_help_starts_with_the_usage_line(self):
        result = subprocess.run([SERVER, "--help"], capture_output=True,
                                timeout=REQUEST_TIMEOUT, check=False)
        self.assertTrue(result.stdout.startswith(b"Usage: namecard-server [options]"),
                        result.stdout[:200])
        self.assertEqual(result.returncode, 0)


BUDGET = 1000000
BIG = 900000


def big_form(nickname):
    """A form of exactly BIG bytes that gives a card (the padding is a field a page may send)."""
    content_type, body = form([("nickname", nickname), ("format", "bmp"), ("padding", "")])
    content_type, body = form([("nickname", nickname), ("format", "bmp"),
                               ("padding", "p" * (BIG - len(body)))])
    assert len(body) == BIG
    return content_type, body


def big_head(content_type, extra=b""):
    return (b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Type: %s\r\nContent-Length: %d\r\n"
            b"%s\r\n" % (content_type.encode(), BIG, extra))


class BodyBudgetTest(ServerTestCase):
    def setUp(self):
        self.server = self.start_server("--max-body-memory", str(BUDGET), "--read-timeout", "60")

    def connect(self):
        connection = self.server.raw_connection(ANSWER_TIMEOUT)
        self.addCleanup(connection.close)
        return connection

    def assert_refused_for_memory(self, connection):
        answer = connection.read_response("POST")
        self.assertEqual(answer.status, 503, answer.body[:200])
        self.assertEqual(answer.header("retry-after"), "1")
        self.assertEqual(answer.header("cache-control"), "no-store")
        self.assertTrue(connection.closed_by_server())

    def start_big_post(self, content_type):
        """A POST of BIG bytes whose headers the server has read and taken: it has answered
        100 Continue (so a request sent after this one surely comes after it)."""
        connection = self.connect()
        connection.send(big_head(content_type, b"Expect: 100-continue\r\n"))
        interim = connection.read_response("POST")
        return connection, interim

    def post_big_once_there_is_room(self, nickname):
        """The answer to a POST of BIG bytes. A body's share is given back once its answer has
        gone, and its client may read the answer a moment before: a 503 is tried again within
        a deadline."""
        content_type, body = big_form(nickname)
        deadline = time.monotonic() + REQUEST_TIMEOUT
        while True:
            connection, interim = self.start_big_post(content_type)
            if interim.status != 503:
                break
            self.assertLess(time.monotonic(), deadline, "the budget was never given back")
            time.sleep(0.02)
        self.assertEqual(interim.status, 100, interim.body[:200])
        connection.send(body)
        return connection.read_response("POST")

    def test_a_body_past_the_budget_waits_for_the_one_in_memory(self):
        for finish in ("the rest sent", "closed"):
            with self.subTest(first=finish):
                content_type, body = big_form("first")
                first, interim = self.start_big_post(content_type)
                self.assertEqual(interim.status, 100)
                first.send(body[:BIG // 3])

                second = self.connect()
                second.send(big_head(content_type))
                self.assert_refused_for_memory(second)

                if finish == "closed":
                    first.close()
                else:
                    first.send(body[BIG // 3:])
                    answer = first.read_response("POST")
                    self.assertEqual(answer.status, 200, answer.body[:200])
                    self.assertEqual(answer.header("content-type"), "image/bmp")

                answer = self.post_big_once_there_is_room("third")
                self.assertEqual(answer.status, 200, answer.body[:200])
                self.assertEqual(answer.header("content-type"), "image/bmp")

    def test_a_chunked_body_counts_as_the_largest_upload(self):
        # Without a length the server must hold room for --max-upload (10 MiB): past the budget.
        connection = self.connect()
        connection.send(b"POST /card HTTP/1.1\r\nHost: test\r\nContent-Type: %s\r\n"
                        b"Transfer-Encoding: chunked\r\n\r\n" % FORM_TYPE.encode())
        self.assert_refused_for_memory(connection)

    def test_the_budget_leaves_smaller_bodies_alone(self):
        status, headers, _ = self.server.request("POST", "/card", body=FORM_BODY,
                                                 headers={"Content-Type": FORM_TYPE})
        self.assertEqual((status, headers["content-type"]), (200, "image/bmp"))


if __name__ == "__main__":
    unittest.main()
