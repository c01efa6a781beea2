"""GET /card.bmp and /card.png, /healthz, /metrics: the cards namecard-cli makes, their cache
headers, conditional requests, HEAD, and the reasons for bad queries. Cards are asked for by
their canonical addresses (test_card_urls.py covers the other spellings)."""

import io
import os
import shutil
import tempfile
import unittest
from urllib.parse import quote

from serverprocess import FIXTURES, ServerTestCase, card_target, cli_card, gif_bomb, pixels

# Field sets and the namecard-cli options that make the same card.
CARDS = [
    ({}, []),
    ({"nickname": "小明", "forum": "天涯", "title": "版主", "qq": "10001", "signature": "你好，世界"},
     ["--nickname", "小明", "--forum", "天涯", "--title", "版主", "--qq", "10001",
      "--signature", "你好，世界"]),
    ({"template": "2", "qq": "  12345", "signature": "sig"},
     ["--template", "2", "--qq", "  12345", "--signature", "sig"]),
    ({"template": "3", "nickname": "\u3000\u3000"}, ["--template", "3", "--nickname", "\u3000\u3000"]),
    ({"template": "4", "title": "a" * 256}, ["--template", "4", "--title", "a" * 256]),
    ({"avatar": "colour.jpg", "nickname": "jpeg"}, ["--avatar", "colour.jpg", "--nickname", "jpeg"]),
    ({"avatar": "sub/palette-trns.png"}, ["--avatar", "sub/palette-trns.png"]),
    ({"avatar": "animated.gif", "template": "2"}, ["--avatar", "animated.gif", "--template", "2"]),
    ({"avatar": "pointer.cur"}, ["--avatar", "pointer.cur"]),
]


class CardRoutesTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.avatars = tempfile.mkdtemp()
        for name in ("colour.jpg", "animated.gif", "pointer.cur"):
            shutil.copy(os.path.join(FIXTURES, name), cls.avatars)
        os.mkdir(os.path.join(cls.avatars, "sub"))
        shutil.copy(os.path.join(FIXTURES, "palette-trns.png"), os.path.join(cls.avatars, "sub"))
        with open(os.path.join(cls.avatars, "notes.txt"), "w") as notes:
            notes.write("not a picture\n")
        with open(os.path.join(cls.avatars, "huge.gif"), "wb") as huge:
            huge.write(gif_bomb())
        # Pictures whose writer has not finished: cut in the JPEG's tables, in its scan, in
        # a GIF's frames and in a PNG's data.
        from PIL import Image
        photo = io.BytesIO()
        Image.linear_gradient("L").resize((300, 300)).convert("RGB").save(photo, "JPEG")
        for name, data in (("colour.jpg", None), ("scan.jpg", photo.getvalue()),
                           ("animated.gif", None), ("palette-trns.png", None)):
            if data is None:
                with open(os.path.join(FIXTURES, name), "rb") as whole:
                    data = whole.read()
            with open(os.path.join(cls.avatars, "half-" + name), "wb") as half:
                half.write(data[:len(data) // 2])
        os.mkfifo(os.path.join(cls.avatars, "pipe"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.avatars)

    def setUp(self):
        self.server = self.start_server("--avatar-root", self.avatars, "--threads", "2")

    def cli(self, options, format="bmp"):
        return cli_card(*options, format=format, cwd=self.avatars)

    def test_bmp_is_byte_for_byte_the_cli_card(self):
        for fields, options in CARDS:
            with self.subTest(fields=fields):
                status, headers, body = self.server.get(card_target("bmp", **fields))
                self.assertEqual(status, 200, body[:200])
                self.assertEqual(headers["content-type"], "image/bmp")
                self.assertEqual(len(body), 126054)
                self.assertTrue(body == self.cli(options), "the CLI makes other bytes")

    def test_png_has_the_pixels_of_the_cli_card(self):
        for fields, options in CARDS[:3] + CARDS[5:7]:
            with self.subTest(fields=fields):
                status, headers, body = self.server.get(card_target("png", **fields))
                self.assertEqual(status, 200, body[:200])
                self.assertEqual(headers["content-type"], "image/png")
                self.assertTrue(pixels(body) == pixels(self.cli(options)), "other pixels")

    def test_png_is_no_larger_than_pillow_writes_the_same_pixels(self):
        from PIL import Image
        for fields, _ in CARDS[:2] + CARDS[4:7]:
            with self.subTest(fields=fields):
                _, _, body = self.server.get(card_target("png", **fields))
                with Image.open(io.BytesIO(body)) as card:
                    pillow = io.BytesIO()
                    card.convert("RGB").save(pillow, "PNG")
                self.assertLessEqual(len(body), len(pillow.getvalue()))

    def test_percent_encoding_and_plus(self):
        # + is a space in a query and %2B a plus; the 308 leads to the spelling with %20.
        status, _, body = self.server.follow("/card.bmp?nickname=%E5%B0%8F+%E6%98%8E&&forum=a%2Bb")
        self.assertEqual(status, 200, body)
        self.assertTrue(body == self.cli(["--nickname", "小 明", "--forum", "a+b"]))

    def test_unknown_names_are_refused(self):
        # An ignored name would give one card as many addresses as there are values for it.
        for query in ("nickname=a&utm_source=forum&template=1", "template=1&theme=dark",
                      "nickname=a&template=1&r=123"):
            with self.subTest(query=query):
                status, headers, _ = self.server.get("/card.bmp?" + query)
                self.assertEqual(status, 400)
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertTrue(headers["content-type"].startswith("text/plain"))

    def test_a_card_carries_its_cache_headers(self):
        status, headers, _ = self.server.get(card_target(nickname="x"))
        self.assertEqual(status, 200)
        self.assertEqual(headers["cache-control"], "public, max-age=86400")
        self.assertEqual(headers["x-content-type-options"], "nosniff")
        self.assertRegex(headers["etag"], r'^"[0-9a-f]{32}"$')
        self.assertNotIn("x-avatar-problem", headers)

    def test_max_age_follows_the_option(self):
        server = self.start_server("--max-age", "60")
        status, headers, _ = server.get(card_target("bmp"))
        self.assertEqual(status, 200)
        self.assertEqual(headers["cache-control"], "public, max-age=60")

    def test_the_tag_follows_the_inputs_and_not_the_spelling_of_the_query(self):
        tag = lambda target: self.server.follow(target)[1]["etag"]
        first = tag(card_target(nickname="a", title="b"))
        self.assertEqual(first, tag("/card.png?title=b&nickname=a"))
        self.assertEqual(first, tag("/card.png?nickname=%61&title=b&template=1&forum="))
        self.assertNotEqual(first, tag(card_target(nickname="a", title="c")))
        self.assertNotEqual(first, tag(card_target(nickname="a", forum="b")))
        self.assertNotEqual(first, tag(card_target(nickname="a", title="b", template=2)))
        self.assertNotEqual(first, tag(card_target("bmp", nickname="a", title="b")))

    def test_a_replica_with_the_same_inputs_gives_the_same_tag(self):
        other = self.start_server("--avatar-root", self.avatars)
        target = card_target(nickname="a", avatar="colour.jpg")
        self.assertEqual(self.server.get(target)[1]["etag"], other.get(target)[1]["etag"])

    def test_if_none_match_gives_304_without_a_body(self):
        target = card_target(nickname="cached")
        _, headers, _ = self.server.get(target)
        tag = headers["etag"]
        for header in (tag, "W/" + tag, '"other", ' + tag, "*"):
            with self.subTest(header=header):
                status, again, body = self.server.get(target, {"If-None-Match": header})
                self.assertEqual(status, 304)
                self.assertEqual(body, b"")
                self.assertEqual(again["etag"], tag)
                self.assertEqual(again["cache-control"], "public, max-age=86400")
        status, _, body = self.server.get(target, {"If-None-Match": '"other"'})
        self.assertEqual(status, 200)
        self.assertTrue(body.startswith(b"\x89PNG"))
        self.assertEqual(self.server.metric("namecard_not_modified_total"), 4)

    def test_a_changed_avatar_file_changes_the_tag(self):
        path = os.path.join(self.avatars, "changing.gif")
        shutil.copy(os.path.join(FIXTURES, "animated.gif"), path)
        self.addCleanup(lambda: os.path.exists(path) and os.remove(path))
        target = card_target("bmp", avatar="changing.gif")
        _, headers, first = self.server.get(target)
        os.remove(path)
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"), path)
        status, again, second = self.server.get(target, {"If-None-Match": headers["etag"]})
        self.assertEqual(status, 200)
        self.assertNotEqual(again["etag"], headers["etag"])
        self.assertFalse(first == second, "the card did not change")
        self.assertTrue(second == self.cli(["--avatar", "changing.gif"]))

    def test_head_gives_the_headers_of_get_and_no_body(self):
        target = card_target("bmp", nickname="head")
        _, get_headers, get_body = self.server.get(target)
        status, headers, body = self.server.request("HEAD", target)
        self.assertEqual(status, 200)
        self.assertEqual(body, b"")
        self.assertEqual(headers["content-length"], str(len(get_body)))
        for name in ("content-type", "etag", "cache-control", "x-content-type-options"):
            self.assertEqual(headers[name], get_headers[name])

    def test_an_avatar_that_gives_no_whole_picture_says_why_and_how_long_to_keep_it(self):
        # A file that is no picture stays so (its identity is in the tag); a folder or a pipe
        # where a file is expected, or a file still being written, may be a picture by the
        # next request, so those cards are not kept.
        day, never = "public, max-age=86400", "no-store"
        # Name, reason, caching, and whether the box is surely empty (a cut picture may show
        # the part that arrived).
        cases = [
            ("notes.txt", "UnknownKind", day, True),
            ("huge.gif", "TooManyPixels", day, True),
            ("sub", "NotRegularFile", never, True),
            ("pipe", "NotRegularFile", never, True),
            ("half-colour.jpg", "Truncated", never, False),
            ("half-scan.jpg", "Truncated", never, False),
            ("half-animated.gif", "Truncated", never, False),
            ("half-palette-trns.png", "Truncated", never, False),
        ]
        empty_box = self.cli(["--avatar", "notes.txt", "--avatar-optional"])
        self.assertFalse(empty_box == self.cli([]), "the empty box is the default avatar")
        for name, reason, cache, empty in cases:
            with self.subTest(name=name):
                status, headers, body = self.server.get(card_target("bmp", avatar=name))
                self.assertEqual(status, 200)
                self.assertIn(reason, headers.get("x-avatar-problem", ""))
                self.assertEqual(headers["cache-control"], cache)
                if empty:
                    self.assertTrue(body == empty_box, "the box is not empty")
                # The CLI would wait for a writer on the pipe.
                if name != "pipe":
                    self.assertTrue(body == self.cli(["--avatar", name, "--avatar-optional"]),
                                    "the CLI makes another card")

    def test_a_missing_avatar_draws_the_default_one_as_the_window_does(self):
        status, headers, body = self.server.get(card_target("bmp", avatar="gone.jpg"))
        self.assertEqual(status, 200)
        self.assertIn("no such file", headers["x-avatar-problem"])
        self.assertEqual(headers["cache-control"], "public, max-age=60")
        self.assertTrue(body == self.cli([]))

    def test_bad_queries_are_refused_with_a_reason(self):
        cases = [
            ("template=0", "template must be a number from 1 to 4"),
            ("template=5", "template must be a number from 1 to 4"),
            ("template=1x", "template must be a number from 1 to 4"),
            ("template=", "template must be a number from 1 to 4"),
            ("nickname=" + "a" * 257, "nickname is longer than 256 bytes"),
            ("title=" + quote("字" * 86), "title is longer than 256 bytes"),
            ("forum=%FF", "forum is not valid UTF-8"),
            ("forum=%C0%AF", "forum is not valid UTF-8"),
            ("forum=%ED%A0%80", "forum is not valid UTF-8"),
            ("qq=1%0A2", "qq holds a control character"),
            ("qq=%09", "qq holds a control character"),
            ("signature=%C2%85", "signature holds a control character"),
            ("signature=%7F", "signature holds a control character"),
            ("nickname=%G0", "bad %-escape"),
            ("nickname=%4", "bad %-escape"),
            ("nickname=a&nickname=b", "nickname is given twice"),
            ("template=1&template=1", "template is given twice"),
        ]
        for query, reason in cases:
            with self.subTest(query=query):
                status, headers, body = self.server.get("/card.png?" + query)
                self.assertEqual(status, 400)
                self.assertIn(reason, body.decode())
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertTrue(headers["content-type"].startswith("text/plain"))
                self.assertNotIn("etag", headers)

    def test_other_paths_and_methods(self):
        cases = [
            ("GET", "/nothing", 404, None),
            ("GET", "/card.gif", 404, None),
            ("GET", "/card.png/", 404, None),
            ("POST", "/card.png", 405, "GET, HEAD"),
            ("DELETE", "/card.bmp", 405, "GET, HEAD"),
            ("GET", "/card", 405, "POST"),
            ("PUT", "/metrics", 405, "GET, HEAD"),
        ]
        for method, target, expected, allow in cases:
            with self.subTest(method=method, target=target):
                status, headers, _ = self.server.request(method, target, body=b"" if method in
                                                         ("POST", "PUT") else None)
                self.assertEqual(status, expected)
                self.assertEqual(headers["cache-control"], "no-store")
                if allow:
                    self.assertEqual(headers["allow"], allow)

    def test_health_and_metrics(self):
        status, headers, body = self.server.get("/healthz")
        self.assertEqual((status, body), (200, b"ok\n"))
        self.assertEqual(headers["cache-control"], "no-store")
        self.server.get("/card.png?template=9")
        self.server.get(card_target("bmp"))
        status, headers, body = self.server.get("/metrics")
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/plain; version=0.0.4"))
        text = body.decode()
        self.assertIn('namecard_requests_total{route="card.png",status="400"} 1', text)
        self.assertIn('namecard_requests_total{route="card.bmp",status="200"} 1', text)
        self.assertIn('namecard_requests_total{route="healthz",status="200"} 1', text)
        self.assertIn('namecard_render_seconds_count 1', text)
        self.assertIn('namecard_render_seconds_bucket{le="+Inf"} 1', text)
        self.assertIn("namecard_requests_in_flight 1", text)  # this one
        self.assertIn("# TYPE namecard_render_seconds histogram", text)
        self.assertIn("# TYPE namecard_queued_uploads gauge", text)
        self.assertIn("\nnamecard_queued_uploads 0\n", text)

    def test_one_connection_carries_many_requests(self):
        connection = self.server.connection()
        self.addCleanup(connection.close)
        for target, expected in (("/card.bmp?template=1", 200), ("/healthz", 200),
                                 ("/card.png?template=4", 200), ("/nothing", 404),
                                 ("/card.bmp", 308), ("/card.png?template=0", 400),
                                 ("/card.bmp?template=1", 200)):
            with self.subTest(target=target):
                connection.request("GET", target)
                response = connection.getresponse()
                response.read()
                self.assertEqual(response.status, expected)
        self.assertEqual(self.server.metric("namecard_open_connections"), 2)

    def test_the_access_log_has_a_line_per_request_and_no_personal_text(self):
        self.server.get(card_target(nickname="Secretname", avatar="colour.jpg"))
        self.server.get("/card.bmp?template=7")
        self.server.get("/healthz")
        # The line is written once the answer has gone out: the client may read it first.
        self.server.wait_for_stderr(rb"(?m)^GET /healthz ")
        log = self.server.stderr_bytes().decode()
        self.assertNotIn("Secretname", log)
        self.assertNotIn("colour", log)
        self.assertRegex(log, r"(?m)^GET /card\.png 200 \d+ [\d.]+ms$")
        self.assertRegex(log, r"(?m)^GET /card\.bmp 400 \d+ [\d.]+ms$")
        self.assertRegex(log, r"(?m)^GET /healthz 200 3 [\d.]+ms$")


if __name__ == "__main__":
    unittest.main()
