"""The page's routes over plain HTTP: GET / and its files, and POST /avatar, whose box-sized
avatar must give, sent back with POST /card, the very card that the original file gives."""

import os
import tempfile
import unittest

from serverprocess import FIXTURES, ServerTestCase, cli_card, pixels
from test_upload import form


def fixture_path(name):
    return os.path.join(FIXTURES, name)


def read(path):
    with open(path, "rb") as picture:
        return picture.read()


class AvatarRouteTest(ServerTestCase):
    def setUp(self):
        self.server = self.start_server()

    def post(self, path, fields, files=()):
        content_type, body = form(fields, files)
        return self.server.request("POST", path, body=body,
                                   headers={"Content-Type": content_type})

    def test_every_picture_kind_sent_back_at_box_size_gives_the_original_files_card(self):
        pictures = sorted(name for name in os.listdir(FIXTURES)
                          if name.rsplit(".", 1)[-1] in ("jpg", "png", "bmp", "ico", "cur",
                                                         "gif", "pcx"))
        self.assertGreater(len(pictures), 20)
        for number, name in enumerate(pictures):
            template = str(number % 4 + 1)
            with self.subTest(picture=name, template=template):
                status, headers, avatar = self.post(
                    "/avatar", [("template", template)],
                    [("avatar", name, read(fixture_path(name)))])
                if status == 422:  # the decoders refuse it: so must namecard-cli
                    self.assertIn(b"gives no picture", avatar)
                    with self.assertRaises(AssertionError):
                        cli_card("--avatar", fixture_path(name))
                    continue
                self.assertEqual(status, 200, avatar[:200])
                self.assertEqual(headers["content-type"], "image/png")
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertEqual(pixels(avatar)[0], (90, 90))
                status, _, card = self.post(
                    "/card", [("template", template), ("nickname", name), ("format", "bmp")],
                    [("avatar", "avatar.png", avatar)])
                self.assertEqual(status, 200)
                expected = cli_card("--template", template, "--nickname", name,
                                    "--avatar", fixture_path(name))
                self.assertTrue(card == expected, "another card than the original file's")

    def test_bad_uploads_are_refused_with_a_reason(self):
        cases = [
            ("no picture", [], [("avatar", "a.txt", b"plain text, no picture")], 422,
             b"the avatar gives no picture: not a JPEG"),
            ("no file", [("template", "1")], [("avatar", "", b"")], 400, b"no avatar file"),
            ("bad template", [("template", "5")], [("avatar", "a.gif", b"GIF89a")], 400,
             b"template"),
            ("file twice", [], [("avatar", "a", b"x"), ("avatar", "b", b"y")], 400, b"twice"),
        ]
        for what, fields, files, status, reason in cases:
            with self.subTest(what):
                answer_status, headers, body = self.post("/avatar", fields, files)
                self.assertEqual(answer_status, status)
                self.assertIn(reason, body)
                self.assertEqual(headers["cache-control"], "no-store")
        status, headers, _ = self.server.request(
            "POST", "/avatar", body=b"x", headers={"Content-Type": "text/plain"})
        self.assertEqual(status, 400)
        status, headers, _ = self.server.get("/avatar")
        self.assertEqual((status, headers["allow"]), (405, "POST"))


class PageFilesTest(ServerTestCase):
    def test_the_page_and_its_files_with_their_types_and_tags(self):
        server = self.start_server()
        for path, media_type in [("/", "text/html; charset=utf-8"),
                                 ("/page/page.css", "text/css; charset=utf-8"),
                                 ("/page/page.js", "text/javascript; charset=utf-8"),
                                 ("/page/icon-32.png", "image/png")]:
            with self.subTest(path):
                status, headers, body = server.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-type"], media_type)
                self.assertEqual(headers["x-content-type-options"], "nosniff")
                self.assertGreater(len(body), 100)
                status, again, body = server.get(path, {"If-None-Match": headers["etag"]})
                self.assertEqual((status, body), (304, b""))
                status, head, body = server.request("HEAD", path)
                self.assertEqual((status, body, head["content-length"]),
                                 (200, b"", headers["content-length"]))
        self.assertEqual(server.get("/page/missing.js")[0], 404)
        self.assertEqual(server.get("/page/")[0], 404)
        self.assertEqual(server.request("POST", "/", body=b"")[0], 405)

    def test_signature_codes_only_with_an_avatar_folder_and_a_public_address(self):
        folder = self.enterContext(tempfile.TemporaryDirectory())
        cases = [
            ((), False),
            (("--public-url", "http://cards.example.org"), False),
            (("--avatar-root", folder), False),
            (("--avatar-root", folder, "--public-url", "http://cards.example.org"), True),
        ]
        for arguments, offered in cases:
            with self.subTest(arguments=arguments):
                server = self.start_server(*arguments)
                _, _, page = server.get("/")
                self.assertEqual(b'id="codes"' in page, offered)
                self.assertEqual(b'id="forum-avatar"' in page, offered)
                self.assertEqual(b'data-public-url="http://cards.example.org/"' in page, offered)
                self.assertNotIn(b"{{", page)
                self.assertNotIn(b"<!--forum-avatar", page)


if __name__ == "__main__":
    unittest.main(verbosity=2)
