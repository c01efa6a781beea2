"""POST /card: a form with the card's fields and an avatar file, as a page uploads it; and the
cap on an avatar's pixels, for POST /card and POST /avatar."""

import io
import os
import struct
import subprocess
import unittest
import uuid

from serverprocess import (FIXTURES, REQUEST_TIMEOUT, ServerTestCase, cli_card, gif_bomb,
                           jpeg_bomb, pixels, png_bomb)


def form(fields, files=()):
    """A multipart/form-data body: (content type, bytes)."""
    boundary = "----namecard" + uuid.uuid4().hex
    body = b""
    for name, value in fields:
        body += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n" %
                 (boundary, name)).encode() + value.encode() + b"\r\n"
    for name, filename, data in files:
        body += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n" %
                 (boundary, name, filename)).encode() + data + b"\r\n"
    body += ("--%s--\r\n" % boundary).encode()
    return "multipart/form-data; boundary=" + boundary, body


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as picture:
        return picture.read()


def pillow_picture(kind, size, screen=None):
    """A small picture as Pillow writes it; a GIF's logical screen set to `screen` if given
    (a screen larger than the image is valid, and is what the cap counts)."""
    from PIL import Image
    out = io.BytesIO()
    Image.linear_gradient("L").resize(size).convert("RGB").save(out, kind)
    data = out.getvalue()
    if screen:
        data = data[:6] + struct.pack("<HH", *screen) + data[10:]
    return data


class UploadTest(ServerTestCase):
    def setUp(self):
        self.server = self.start_server("--max-upload", "200000")

    def post(self, content_type, body, headers=None):
        return self.server.request("POST", "/card", body=body,
                                   headers={"Content-Type": content_type, **(headers or {})})

    def test_the_card_is_the_cli_card_with_that_avatar(self):
        content_type, body = form(
            [("nickname", "上传"), ("template", "3"), ("format", "bmp"), ("page", "ignored")],
            [("avatar", "me.jpg", fixture("colour.jpg"))])
        status, headers, card = self.post(content_type, body)
        self.assertEqual(status, 200, card[:200])
        self.assertEqual(headers["content-type"], "image/bmp")
        self.assertEqual(headers["cache-control"], "no-store")
        expected = cli_card("--nickname", "上传", "--template", "3", "--avatar",
                            os.path.join(FIXTURES, "colour.jpg"))
        self.assertTrue(card == expected, "the CLI makes other bytes")

    def test_png_is_the_default_format(self):
        content_type, body = form([("qq", "10001")], [("avatar", "a.gif", fixture("animated.gif"))])
        status, headers, card = self.post(content_type, body)
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "image/png")
        expected = cli_card("--qq", "10001", "--avatar", os.path.join(FIXTURES, "animated.gif"),
                            format="png")
        self.assertTrue(pixels(card) == pixels(expected), "other pixels")

    def test_a_form_without_a_file_draws_the_default_avatar(self):
        content_type, body = form([("format", "bmp")], [("avatar", "", b"")])
        status, _, card = self.post(content_type, body)
        self.assertEqual(status, 200)
        self.assertTrue(card == cli_card(), "not the default card")

    def test_curl_uploads_a_form(self):
        result = subprocess.run(
            ["curl", "-sS", "--noproxy", "*", "-o", "-", "-w", "\n%{http_code}",
             "-F", "nickname=curl", "-F", "format=bmp",
             "-F", "avatar=@" + os.path.join(FIXTURES, "pointer.cur"),
             "http://127.0.0.1:%d/card" % self.server.port],
            capture_output=True, timeout=REQUEST_TIMEOUT, check=True)
        card, _, code = result.stdout.rpartition(b"\n")
        self.assertEqual(code, b"200")
        expected = cli_card("--nickname", "curl", "--avatar", os.path.join(FIXTURES, "pointer.cur"))
        self.assertTrue(card == expected, "the CLI makes other bytes")

    def test_a_file_that_gives_no_picture_is_422_with_the_reason(self):
        jpeg = fixture("colour.jpg")
        cases = [
            (b"plain text, not a picture", "UnknownKind"),
            (jpeg[:2] + b"\xff\xdb\x00\x01" + jpeg[6:], "JpegError"),  # a table of length 1
            (jpeg[:600], "Truncated"),  # cut before its scan
            (b"GIF89a", "Truncated"),
        ]
        for data, reason in cases:
            with self.subTest(reason=reason, data=data[:8]):
                status, headers, body = self.post(*form([], [("avatar", "x", data)]))
                self.assertEqual(status, 422)
                self.assertIn(reason, body.decode())
                self.assertEqual(headers["cache-control"], "no-store")

    def test_an_avatar_over_the_pixel_cap_is_422_whatever_it_weighs(self):
        for kind, data in (("gif", gif_bomb()), ("png", png_bomb()), ("jpeg", jpeg_bomb())):
            for route, fields in (("/card", []), ("/avatar", [("template", "2")])):
                with self.subTest(kind=kind, route=route):
                    content_type, body = form(fields, [("avatar", "big." + kind, data)])
                    status, headers, answer = self.server.request(
                        "POST", route, body=body, headers={"Content-Type": content_type})
                    self.assertEqual(status, 422, answer[:200])
                    self.assertIn("TooManyPixels", answer.decode())
                    self.assertIn("at most 25000000 pixels", answer.decode())
                    self.assertTrue(headers["content-type"].startswith("text/plain"))
                    self.assertEqual(headers["cache-control"], "no-store")

    def test_the_pixel_cap_follows_the_option(self):
        server = self.start_server("--max-avatar-pixels", "1000")
        cases = [
            ("png of 1000 pixels", pillow_picture("PNG", (40, 25)), 200),
            ("png of 1040 pixels", pillow_picture("PNG", (40, 26)), 422),
            ("jpeg of 1000 pixels", pillow_picture("JPEG", (25, 40)), 200),
            ("jpeg of 1040 pixels", pillow_picture("JPEG", (26, 40)), 422),
            ("gif of 1000 pixels", pillow_picture("GIF", (40, 25)), 200),
            ("gif of 1000 pixels on a screen of 10000",
             pillow_picture("GIF", (40, 25), screen=(100, 100)), 422),
        ]
        for name, data, expected in cases:
            for route, fields in (("/card", []), ("/avatar", [("template", "1")])):
                with self.subTest(name=name, route=route):
                    content_type, body = form(fields, [("avatar", "a", data)])
                    status, _, answer = server.request(
                        "POST", route, body=body, headers={"Content-Type": content_type})
                    self.assertEqual(status, expected, answer[:200])
                    if expected == 422:
                        self.assertIn("TooManyPixels", answer.decode())
                        self.assertIn("at most 1000 pixels", answer.decode())

    def test_malformed_forms_are_400(self):
        good_type, good_body = form([("nickname", "a")])
        cases = [
            ("text/plain", good_body, "multipart/form-data"),
            ("multipart/form-data", good_body, "multipart/form-data"),
            (good_type, good_body[:-10], "closing boundary"),
            (good_type, b"", "no boundary"),
            (*form([("template", "9")]), "template must be a number"),
            (*form([("format", "gif")]), "format must be png or bmp"),
            (*form([("nickname", "a"), ("nickname", "b")]), "nickname is given twice"),
            (*form([], [("avatar", "a", b"1"), ("avatar", "b", b"2")]), "avatar is given twice"),
            (*form([("qq", "1\n2")]), "control character"),
        ]
        for content_type, body, reason in cases:
            with self.subTest(reason=reason):
                status, _, answer = self.post(content_type, body)
                self.assertEqual(status, 400)
                self.assertIn(reason, answer.decode())

    def read_answer(self, connection):
        connection.settimeout(REQUEST_TIMEOUT)
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = connection.recv(4096)
            if not chunk:
                break
            answer += chunk
        return answer

    def test_an_upload_over_the_limit_is_413_before_its_body_is_sent(self):
        for expect in ("", "Expect: 100-continue\r\n"):
            with self.subTest(expect=expect):
                connection = self.server.raw_socket()
                self.addCleanup(connection.close)
                connection.sendall(
                    ("POST /card HTTP/1.1\r\nHost: test\r\nContent-Length: 5000000\r\n"
                     "Content-Type: multipart/form-data; boundary=x\r\n%s\r\n" % expect).encode())
                answer = self.read_answer(connection)
                self.assertTrue(answer.startswith(b"HTTP/1.1 413 "), answer)
                self.assertIn(b"Connection: close", answer)

    def test_a_chunked_upload_is_cut_at_the_limit(self):
        connection = self.server.raw_socket()
        self.addCleanup(connection.close)
        connection.sendall(b"POST /card HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n"
                           b"Content-Type: multipart/form-data; boundary=x\r\n\r\n")
        chunk = b"%x\r\n%s\r\n" % (50000, b"x" * 50000)
        try:
            for _ in range(5):
                connection.sendall(chunk)
        except OSError:
            pass  # the server may close while we still send
        self.assertTrue(self.read_answer(connection).startswith(b"HTTP/1.1 413 "))


if __name__ == "__main__":
    unittest.main()
