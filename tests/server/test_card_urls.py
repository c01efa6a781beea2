"""One card, one address: every other spelling of a card's query is sent on by a 308 to the
canonical one, unknown names are refused, and with --url-key only signed addresses are drawn."""

import os
import shutil
import tempfile
import unittest

from serverprocess import ServerTestCase, card_query, card_target, url_signature

# A spelling of a card and the canonical address it must be sent on to.
SPELLINGS = [
    ("/card.png", "/card.png?template=1"),
    ("/card.png?", "/card.png?template=1"),
    ("/card.bmp", "/card.bmp?template=1"),
    ("/card.png?template=2&nickname=a", "/card.png?nickname=a&template=2"),
    ("/card.png?nickname=%e5%b0%8f&template=1", "/card.png?nickname=%E5%B0%8F&template=1"),
    ("/card.png?nickname=a+b&template=1", "/card.png?nickname=a%20b&template=1"),
    ("/card.png?nickname=a&forum=&template=1", "/card.png?nickname=a&template=1"),
    ("/card.png?nickname=%41&template=1", "/card.png?nickname=A&template=1"),
    ("/card.png?nickname=a~b*c&template=1", "/card.png?nickname=a~b%2Ac&template=1"),
    ("/card.bmp?avatar=u%2F42.jpg&template=3", "/card.bmp?template=3&avatar=u/42.jpg"),
    ("/card.png?nickname=a&te%6Dplate=2", "/card.png?nickname=a&template=2"),
    ("/card.png?nick%6Eame=a&template=1", "/card.png?nickname=a&template=1"),
    ("/card.png?nickname=a", "/card.png?nickname=a&template=1"),
    ("/card.png?&nickname=a&&template=1&", "/card.png?nickname=a&template=1"),
    ("/card.png?nickname=%7E%2D%2E%5F&template=1", "/card.png?nickname=~-._&template=1"),
    ("/card.png?nickname=a/b&template=1", "/card.png?nickname=a%2Fb&template=1"),
    ("/card.png?nickname=a%2fb&template=1", "/card.png?nickname=a%2Fb&template=1"),
    ("/card.png?nickname=it's!&template=1", "/card.png?nickname=it%27s%21&template=1"),
    ("/card.png?signature=s&qq=1&title=t&forum=f&nickname=n&template=4",
     "/card.png?nickname=n&forum=f&title=t&qq=1&signature=s&template=4"),
    ("/card.png?avatar=a.jpg&template=1", "/card.png?template=1&avatar=a.jpg"),
    ("/card.png?template=1&avatar=", "/card.png?template=1"),
    ("/card.png?template=1&avatar=%75/42.jpg", "/card.png?template=1&avatar=u/42.jpg"),
    ("/card.png?template=1&avatar=my+photo.jpg", "/card.png?template=1&avatar=my%20photo.jpg"),
    ("/card.png?nickname=a&template=1&sig=AAAA", "/card.png?nickname=a&template=1"),
]

# The contract's own examples of canonical queries, which card_target must write too.
HELPER_EXAMPLES = [
    ({}, "/card.png?template=1"),
    ({"nickname": "a", "template": 2}, "/card.png?nickname=a&template=2"),
    ({"nickname": "小"}, "/card.png?nickname=%E5%B0%8F&template=1"),
    ({"nickname": "a b"}, "/card.png?nickname=a%20b&template=1"),
    ({"nickname": "a", "forum": ""}, "/card.png?nickname=a&template=1"),
    ({"nickname": "a~b*c"}, "/card.png?nickname=a~b%2Ac&template=1"),
    ({"format": "bmp", "avatar": "u/42.jpg", "template": 3},
     "/card.bmp?template=3&avatar=u/42.jpg"),
]


class CardUrlTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        # Avatar names in the table need a folder; the files need not exist (default avatar).
        cls.avatars = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.avatars)

    def setUp(self):
        self.server = self.start_server("--avatar-root", self.avatars)

    def assert_moved(self, server, target, location, method="GET"):
        if isinstance(target, bytes):
            connection = server.raw_connection()
            self.addCleanup(connection.close)
            connection.send(b"%s %s HTTP/1.1\r\nHost: test\r\n\r\n" % (method.encode(), target))
            answer = connection.read_response(method)
            status, headers, body = answer.status, dict(answer.headers), answer.body
        else:
            status, headers, body = server.request(method, target)
        self.assertEqual(status, 308, body[:200])
        self.assertEqual(headers["location"], location)
        self.assertEqual(headers["cache-control"], "public, max-age=86400")
        self.assertFalse(headers.get("content-type", "").startswith("image/"))
        self.assertFalse(body.startswith((b"\x89PNG", b"BM")), "a card came with the 308")
        self.assertNotIn("etag", headers)

    def test_the_helper_writes_the_canonical_examples(self):
        for fields, target in HELPER_EXAMPLES:
            with self.subTest(target=target):
                self.assertEqual(card_target(**fields), target)

    def test_every_other_spelling_is_sent_on_to_the_canonical_address(self):
        for spelling, location in SPELLINGS:
            with self.subTest(spelling=spelling):
                self.assert_moved(self.server, spelling, location)
                self.assert_moved(self.server, spelling, location, method="HEAD")

    def test_raw_utf8_in_the_query_is_sent_on_percent_encoded(self):
        self.assert_moved(self.server, "/card.png?nickname=小明&template=2".encode(),
                          "/card.png?nickname=%E5%B0%8F%E6%98%8E&template=2")

    def test_the_canonical_address_gives_the_card(self):
        for _, location in SPELLINGS:
            with self.subTest(location=location):
                status, headers, body = self.server.get(location)
                self.assertEqual(status, 200, body[:200])
                kind = "image/bmp" if location.startswith("/card.bmp") else "image/png"
                self.assertEqual(headers["content-type"], kind)
                self.assertEqual(int(headers["content-length"]), len(body))
                status, _, body = self.server.get(location, {"If-None-Match": headers["etag"]})
                self.assertEqual((status, body), (304, b""))

    def test_spellings_of_one_card_end_at_the_same_card(self):
        pairs = [
            ("/card.png?qq=1&nickname=%E5%B0%8F", "/card.png?nickname=%e5%b0%8f&qq=1&template=1"),
            ("/card.bmp?template=3&nickname=a+b", "/card.bmp?nickname=a%20b&forum=&template=3"),
        ]
        for first, second in pairs:
            with self.subTest(first=first):
                one = self.server.follow(first)
                other = self.server.follow(second)
                self.assertEqual((one[0], other[0]), (200, 200))
                self.assertEqual(one[1]["etag"], other[1]["etag"])
                self.assertTrue(one[2] == other[2], "two cards")

    def test_unknown_names_and_bad_values_are_400_before_any_308(self):
        cases = [
            "/card.png?nickname=a&template=1&r=123",
            "/card.png?nickname=a&template=1&utm_source=x",
            "/card.png?nickname=a&template=1&format=png",
            "/card.png?format=bmp",
            "/card.png?r=1",
            "/card.png?Nickname=a&template=1",
            "/card.bmp?utm_source=x&nickname=a",
            "/card.png?template=9&nickname=a",
            "/card.png?nickname=a&nickname=a&template=1",
            "/card.png?nickname=%ZZ&template=1",
        ]
        for target in cases:
            with self.subTest(target=target):
                for method in ("GET", "HEAD"):
                    status, headers, body = self.server.request(method, target)
                    self.assertEqual(status, 400, body[:200])
                    self.assertNotIn("location", headers)
                    self.assertEqual(headers["cache-control"], "no-store")

    def test_sign_is_not_there_without_a_key(self):
        status, _, _ = self.server.get("/sign?nickname=a&template=1")
        self.assertEqual(status, 404)


KEY = b"first-key-7d1c0e"
OLD_KEY = b"old-key-95b2aa3e10f4"
OTHER_KEY = b"a-key-the-server-never-saw"


class SignedUrlTest(ServerTestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def start_with_keys(self, text):
        path = os.path.join(self.folder, "keys")
        with open(path, "wb") as keys:
            keys.write(text)
        os.chmod(path, 0o600)
        return self.start_server("--url-key", path)

    def assert_refused(self, server, target):
        status, headers, body = server.get(target)
        self.assertEqual(status, 403, body[:200])
        self.assertTrue(headers["content-type"].startswith("text/plain"))
        self.assertEqual(headers["cache-control"], "no-store")
        self.assertNotIn("location", headers)

    def test_only_addresses_signed_for_their_card_are_drawn(self):
        server = self.start_with_keys(KEY + b"\n")
        good = card_target(nickname="a", title="t", key=KEY)
        status, headers, body = server.get(good)
        self.assertEqual(status, 200, body[:200])
        self.assertEqual(headers["content-type"], "image/png")
        unsigned = card_query(nickname="a", title="t")
        other_card = card_query(nickname="b", title="t", key=KEY)
        refused = [
            ("missing", "/card.png?" + unsigned),
            ("wrong key", card_target(nickname="a", title="t", key=OTHER_KEY)),
            ("another card's", "/card.png?%s&sig=%s" % (unsigned,
                                                         other_card.rpartition("=")[2])),
            ("empty", "/card.png?%s&sig=" % unsigned),
            ("cut short", good[:-1]),
            ("one letter changed", good[:-1] + ("A" if good[-1] != "A" else "B")),
            ("padded", good + "="),
            ("missing, other spelling", "/card.png?title=t&nickname=a"),
        ]
        for name, target in refused:
            with self.subTest(name=name):
                self.assert_refused(server, target)
        # The signature covers the query: the same card as BMP takes the same one.
        status, headers, _ = server.get(card_target("bmp", nickname="a", title="t", key=KEY))
        self.assertEqual((status, headers["content-type"]), (200, "image/bmp"))

    def test_a_signed_other_spelling_is_sent_on_to_the_address_signed_with_the_first_key(self):
        server = self.start_with_keys(KEY + b"\n" + OLD_KEY + b"\n")
        canonical = card_query(nickname="小", qq="1", key=KEY)
        for key in (KEY, OLD_KEY):
            sig = url_signature(key, card_query(nickname="小", qq="1"))
            for spelling in ("qq=1&nickname=%E5%B0%8F&sig=" + sig,
                             "sig=%s&nickname=%%e5%%b0%%8f&qq=1&template=1" % sig,
                             "nickname=%E5%B0%8F&qq=1&sig=" + sig):
                with self.subTest(key=key, spelling=spelling):
                    status, headers, body = server.get("/card.png?" + spelling)
                    self.assertEqual(status, 308, body[:200])
                    self.assertEqual(headers["location"], "/card.png?" + canonical)
        self.assertEqual(server.follow("/card.png?qq=1&nickname=%E5%B0%8F&sig=" +
                                       url_signature(OLD_KEY, card_query(nickname="小", qq="1"))
                                       )[0], 200)

    def test_every_key_in_the_file_is_accepted_and_the_first_signs(self):
        # Blank lines are skipped, trailing spaces and CRs are no part of a key.
        server = self.start_with_keys(b"\n" + KEY + b"  \r\n\r\n\n" + OLD_KEY + b"\r\n")
        for key in (KEY, OLD_KEY):
            with self.subTest(key=key):
                status, _, body = server.get(card_target(nickname="rot", key=key))
                self.assertEqual(status, 200, body[:200])
        self.assert_refused(server, card_target(nickname="rot", key=KEY + b"  "))
        self.assert_refused(server, card_target(nickname="rot", key=OTHER_KEY))

    def test_sign_answers_the_canonical_signed_query(self):
        server = self.start_with_keys(KEY + b"\n" + OLD_KEY + b"\n")
        cases = [
            ("nickname=a&template=1", card_query(nickname="a", key=KEY)),
            ("template=2&qq=1&nickname=%e5%b0%8f", card_query(nickname="小", qq="1", template=2,
                                                              key=KEY)),
            ("", card_query(key=KEY)),
            ("signature=a+b&forum=", card_query(signature="a b", key=KEY)),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                status, headers, body = server.get("/sign?" + query)
                self.assertEqual(status, 200, body[:200])
                self.assertTrue(headers["content-type"].startswith("text/plain"))
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertEqual(body.decode().rstrip("\n"), expected)
                status, _, _ = server.get("/card.png?" + expected)
                self.assertEqual(status, 200)

    def test_bad_queries_are_400_before_the_signature_is_looked_at(self):
        server = self.start_with_keys(KEY + b"\n")
        for target in ("/card.png?nickname=a&template=1&r=1",
                       "/card.png?template=0",
                       "/card.png?" + card_query(nickname="a", key=KEY) + "&utm_source=x",
                       "/card.png?" + card_query(nickname="a", key=KEY) + "&sig=x"):
            with self.subTest(target=target):
                self.assertEqual(server.get(target)[0], 400)


if __name__ == "__main__":
    unittest.main()
