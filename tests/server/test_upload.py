"""POST /card: a form with the card's fields and an avatar file, as a page uploads it; and the
cap on an avatar's pixels, for POST /card and POST /avatar. The page's own form, sent by a
browser without script: the card as a download named as the page names it, and a refusal as a
page in Chinese that holds the form again. Every refusal's code, and its Chinese words."""

import html
import io
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import urllib.parse
import uuid

from serverprocess import (FIXTURES, REQUEST_TIMEOUT, ServerTestCase, card_target, cli_card,
                           gif_bomb, jpeg_bomb, pixels, png_bomb)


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


# Words a Chinese user may meet besides Chinese: the names of picture formats.
FORMAT_NAMES = {"JPEG", "PNG", "BMP", "ICO", "CUR", "GIF", "PCX"}


def english_words(text):
    return [w for w in re.findall(r"[A-Za-z]{2,}", text) if w not in FORMAT_NAMES]


def download_name(disposition):
    """The UTF-8 name (filename*) and the plain one of a Content-Disposition: attachment."""
    found = re.fullmatch(r'attachment; filename="([ -~]+)"; filename\*=UTF-8\'\'([A-Za-z0-9%._~-]+)',
                         disposition)
    assert found, disposition
    return urllib.parse.unquote(found.group(2), errors="strict"), found.group(1)


def form_values(page):
    """The values of the text fields and the chosen options of a page's form."""
    values = {name: html.unescape(value) for name, value in
              re.findall(r'<input id="[^"]+" name="([^"]+)" value="([^"]*)"', page)}
    for name in ("template", "format"):
        select = re.search(r'<select id="%s" name="%s">(.*?)</select>' % (name, name), page, re.S)
        chosen = re.findall(r'<option value="([^"]+)" selected>', select.group(1))
        values[name] = chosen[0] if chosen else None
    return values


class PageFormTest(ServerTestCase):
    """The page's form as a browser without script sends it: answer=page in a hidden field."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="namecard-form-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.avatars = os.path.join(self.scratch, "avatars")
        os.makedirs(os.path.join(self.avatars, "members"))
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"),
                    os.path.join(self.avatars, "members", "7.jpg"))
        with open(os.path.join(self.avatars, "notes.jpg"), "wb") as notes:
            notes.write(b"not a picture")
        self.server = self.start_server("--max-upload", "200000", "--avatar-root", self.avatars,
                                        "--public-url", "http://cards.example.org/")

    def post(self, fields, files=(), page=True):
        if page:
            fields = [("answer", "page")] + list(fields)
        content_type, body = form(fields, files)
        return self.server.request("POST", "/card", body=body,
                                   headers={"Content-Type": content_type})

    def test_the_form_gives_the_cli_card_with_the_pages_download_name(self):
        colour = os.path.join(FIXTURES, "colour.jpg")
        folder_avatar = os.path.join(self.avatars, "members", "7.jpg")
        cases = [
            # name, fields, files, namecard-cli's avatar options
            ("default avatar, bmp", [("nickname", "小明"), ("template", "2"), ("format", "bmp")],
             [("avatar", "", b"")], []),
            ("default avatar, png", [("nickname", "小明"), ("format", "png")], [], []),
            ("upload", [("nickname", "上传"), ("qq", "10001"), ("template", "3"),
                        ("format", "bmp")], [("avatar", "me.jpg", fixture("colour.jpg"))],
             ["--avatar", colour]),
            ("folder avatar", [("nickname", "论坛"), ("template", "4"), ("format", "bmp"),
                               ("avatar-path", "members/7.jpg")], [("avatar", "", b"")],
             ["--avatar", folder_avatar]),
            # As on the page: the folder's avatar wins over an uploaded file.
            ("folder avatar and upload", [("format", "png"), ("avatar-path", "members/7.jpg")],
             [("avatar", "a.cur", fixture("pointer.cur"))], ["--avatar", folder_avatar]),
            ("missing folder avatar", [("format", "bmp"), ("avatar-path", "members/none.jpg")],
             [], []),
        ]
        for name, fields, files, avatar in cases:
            with self.subTest(name):
                status, headers, card = self.post(fields, files)
                self.assertEqual(status, 200, card[:300])
                given = dict(fields)
                card_format = given["format"]
                arguments = []
                for row in ("nickname", "forum", "title", "qq", "signature"):
                    arguments += ["--" + row, given.get(row, "")]
                arguments += ["--template", given.get("template", "1")] + avatar
                expected = cli_card(*arguments, format=card_format)
                if card_format == "bmp":
                    self.assertTrue(card == expected, "not namecard-cli's BMP")
                else:
                    self.assertTrue(pixels(card) == pixels(expected), "not namecard-cli's pixels")
                self.assertEqual(headers["content-type"], "image/" + card_format)
                shown_name = given.get("nickname") or "名片"
                self.assertEqual(download_name(headers["content-disposition"])[0],
                                 shown_name + "." + card_format)
        _, headers, _ = self.post([("format", "bmp"), ("avatar-path", "members/none.jpg")])
        self.assertEqual(headers["x-namecard-problem"], "avatar-missing")

    def test_curl_without_a_browser_sends_the_form_and_saves_the_named_card(self):
        """As a no-script browser does: multipart, the hidden field, the file; curl -OJ saves
        under the plain name of the Content-Disposition (curl reads no filename*)."""
        folder = os.path.join(self.scratch, "saved")
        os.makedirs(folder)
        result = subprocess.run(
            ["curl", "-sS", "--noproxy", "*", "-OJ", "-w", "%{http_code}",
             "-F", "answer=page", "-F", "nickname=Lynx user", "-F", "template=2",
             "-F", "format=bmp", "-F", "avatar=@" + os.path.join(FIXTURES, "animated.gif"),
             "http://127.0.0.1:%d/card" % self.server.port],
            capture_output=True, timeout=REQUEST_TIMEOUT, check=True, cwd=folder)
        self.assertEqual(result.stdout, b"200")
        self.assertEqual(os.listdir(folder), ["Lynx user.bmp"])
        with open(os.path.join(folder, "Lynx user.bmp"), "rb") as saved:
            card = saved.read()
        expected = cli_card("--nickname", "Lynx user", "--template", "2", "--avatar",
                            os.path.join(FIXTURES, "animated.gif"))
        self.assertTrue(card == expected, "not namecard-cli's BMP")

    def test_the_download_name_is_the_pages_rule(self):
        """The nickname made a file name: trimmed, the characters file systems refuse made _,
        no leading dot, cut before the character (as a reader sees one) that would take the
        name and its extension past 244 bytes, so that even ".crdownload" fits in 255."""
        thumbs_up = "\U0001F44D\U0001F3FD"  # one character of 8 bytes: a thumb and its skin tone
        cases = [
            ("小明", "bmp", "小明.bmp", "card.bmp"),
            ("Ming", "png", "Ming.png", "Ming.png"),
            ("  a/b:c*d?e\"f<g>h|i\\j  ", "bmp", "a_b_c_d_e_f_g_h_i_j.bmp",
             "a_b_c_d_e_f_g_h_i_j.bmp"),
            ("..hidden", "png", "hidden.png", "hidden.png"),
            ("", "bmp", "名片.bmp", "card.bmp"),
            ("100%", "bmp", "100%.bmp", "card.bmp"),
            ("长" * 85, "bmp", "长" * 80 + ".bmp", "card.bmp"),
            ("a" * 236 + thumbs_up, "bmp", "a" * 236 + ".bmp", "a" * 236 + ".bmp"),
            ("a" * 232 + thumbs_up, "png", "a" * 232 + thumbs_up + ".png", "card.png"),
            ("长" * 79 + " 长", "bmp", "长" * 79 + ".bmp", "card.bmp"),
        ]
        for nickname, card_format, name, plain in cases:
            with self.subTest(nickname=nickname[:12], format=card_format):
                status, headers, _ = self.post([("nickname", nickname), ("format", card_format)],
                                               page=False)
                self.assertEqual(status, 200)
                self.assertEqual(download_name(headers["content-disposition"]), (name, plain))
                self.assertLessEqual(len(name.encode()), 244)

    def test_an_over_long_row_gives_the_form_again_cut_as_the_page_cuts(self):
        typed = "长" * 90  # 270 bytes: a browser's maxlength counts 90 characters, not bytes
        hostile = '"><img src=x onerror=alert(1)>{{maxBytes}}'
        status, headers, body = self.post(
            [("nickname", typed), ("title", hostile), ("qq", "1\t2"), ("template", "3"),
             ("format", "png"), ("avatar-path", "members/7.jpg")],
            [("avatar", "me.jpg", fixture("colour.jpg"))])
        self.assertEqual(status, 400)
        self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
        self.assertEqual(headers["x-namecard-problem"], "field-too-long")
        self.assertEqual(headers["x-namecard-field"], "nickname")
        self.assertIn("script-src 'self'", headers["content-security-policy"])
        page = body.decode()
        said = re.search(r'<p id="form-problem"[^>]*>(.*?)</p>', page).group(1)
        self.assertIn("论坛昵称太长", said)
        self.assertIn("请重新选择", said)  # the file must be chosen again
        self.assertEqual(english_words(said), [])
        self.assertIn("已截断", re.search(r'<p id="nickname-note"[^>]*>(.*?)</p>', page).group(1))
        # The way back: the form again, with what was typed as the page's script keeps it.
        self.assertNotIn("<img src=x", page)
        values = form_values(page)
        self.assertEqual(values["nickname"], "长" * 85)
        self.assertEqual(values["title"], hostile)
        self.assertEqual(values["qq"], "12")
        self.assertEqual(values["avatar-path"], "members/7.jpg")
        self.assertEqual((values["template"], values["format"]), ("3", "png"))
        self.assertIn('name="answer" value="page"', page)
        self.assertIn('action="/card"', page)
        # Sent again as it stands, it gives the card the page would have made.
        status, headers, card = self.post(
            [(name, values[name]) for name in ("nickname", "title", "qq", "template", "format",
                                               "avatar-path")])
        self.assertEqual(status, 200, card[:300])
        expected = cli_card("--nickname", "长" * 85, "--title", hostile, "--qq", "12",
                            "--template", "3", "--avatar",
                            os.path.join(self.avatars, "members", "7.jpg"), format="png")
        self.assertTrue(pixels(card) == pixels(expected), "not namecard-cli's pixels")

    def test_other_refusals_of_the_form_are_pages_in_chinese_and_plain_text_for_programs(self):
        cases = [
            ("outside the folder", 400, "avatar-path-outside", [("avatar-path", "../x.jpg")], [],
             "不能离开"),
            ("not a picture", 422, "avatar-unknown-kind", [],
             [("avatar", "notes.jpg", b"plain text")], "不是 JPEG、PNG"),
            ("not a picture in the folder", 200, "avatar-unknown-kind",
             [("avatar-path", "notes.jpg")], [], None),
            ("bad template", 400, "template-invalid", [("template", "9")], [], "名片模版"),
        ]
        for name, status, code, fields, files, words in cases:
            with self.subTest(name):
                answer_status, headers, body = self.post(fields, files)
                self.assertEqual((answer_status, headers["x-namecard-problem"]), (status, code))
                if words is None:
                    continue  # a card with an empty box, as in the window and on the page
                self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
                said = re.search(r'<p id="form-problem"[^>]*>(.*?)</p>', body.decode()).group(1)
                self.assertIn(words, said)
                self.assertEqual(english_words(said), [])
                # Without the page's field: the English reason, for curl and logs.
                answer_status, headers, body = self.post(fields, files, page=False)
                self.assertEqual((answer_status, headers["x-namecard-problem"]), (status, code))
                self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
                self.assertNotRegex(body.decode(), r"[\u4e00-\u9fff]")

    def test_a_form_too_large_to_read_is_a_page_in_chinese_for_a_browser(self):
        """Refused before its body (and its hidden field) is read: a browser's navigation, which
        accepts text/html, gets the page in Chinese; curl gets the English line."""
        for accept, kind in (("text/html,application/xhtml+xml,*/*;q=0.8", "text/html"),
                             ("*/*", "text/plain")):
            with self.subTest(accept=accept):
                connection = self.server.raw_connection()
                self.addCleanup(connection.close)
                connection.send(
                    ("POST /card HTTP/1.1\r\nHost: test\r\nContent-Length: 5000000\r\n"
                     "Accept: %s\r\nContent-Type: multipart/form-data; boundary=x\r\n\r\n" %
                     accept).encode())
                answer = connection.read_response("POST")
                self.assertIn(b" 413 ", answer.status_line)
                self.assertTrue(answer.header("content-type").startswith(kind))
                self.assertEqual(answer.header("x-namecard-problem"), "upload-too-large")
                text = answer.body.decode()
                if kind == "text/html":
                    said = re.search(r'<p id="form-problem"[^>]*>(.*?)</p>', text).group(1)
                    self.assertIn("超过了服务器允许的大小", said)
                    self.assertIn("后退", said)
                    self.assertEqual(english_words(said), [])
                else:
                    self.assertIn("larger than 200000 bytes", text)

    def test_every_refusal_has_a_code_and_the_page_has_chinese_words_for_it(self):
        _, _, page = self.server.get("/")
        table = json.loads(html.unescape(
            re.search(rb'data-problems="([^"]*)"', page).group(1).decode()))
        for code, sentence in table["problems"].items():
            with self.subTest(code=code):
                self.assertRegex(sentence, r"[\u4e00-\u9fff]")
                self.assertEqual(english_words(sentence.replace("{field}", "")), [])
        for field, caption in table["fields"].items():
            self.assertEqual(english_words(caption), [], field)
        content_type, body = form([("template", "1")])
        cases = [
            ("GET", card_target(nickname="长" * 90), None, {}, 400, "field-too-long",
             "nickname"),
            ("GET", card_target(avatar="../x.jpg"), None, {}, 400, "avatar-path-outside",
             "avatar"),
            ("GET", card_target(avatar="/etc/passwd"), None, {}, 400, "avatar-path-absolute",
             "avatar"),
            ("GET", "/card.png?template=1&r=1", None, {}, 400, "query-unknown-name", None),
            ("GET", "/sign?template=1", None, {}, 404, "signing-off", None),
            ("GET", "/nothing", None, {}, 404, "not-found", None),
            ("DELETE", "/card.png", None, {}, 405, "method-not-allowed", None),
            ("POST", "/avatar", body, {"Content-Type": content_type}, 400,
             "avatar-file-missing", "avatar"),
            ("POST", "/avatar", form([], [("avatar", "a", b"GIF89a")])[1],
             {"Content-Type": form([], [("avatar", "a", b"GIF89a")])[0]}, None, None, None),
            ("POST", "/card", b"x", {"Content-Type": "text/plain"}, 400, "form-not-multipart",
             None),
            ("POST", "/card", b"x" * 300000, {"Content-Type": content_type}, 413,
             "upload-too-large", None),
        ]
        for method, target, request_body, headers, status, code, field in cases:
            if status is None:
                continue
            with self.subTest(method=method, target=target[:40]):
                answer_status, answer_headers, answer = self.server.request(
                    method, target, body=request_body, headers=headers)
                self.assertEqual(answer_status, status, answer[:200])
                self.assertEqual(answer_headers.get("x-namecard-problem"), code)
                self.assertEqual(answer_headers.get("x-namecard-field"), field)
                self.assertIn(code, table["problems"])
                self.assertTrue(answer.strip(), "no English reason for curl")
        # An avatar that gives no picture, by upload (422) and in the folder (a card).
        upload_type, upload = form([("template", "2")], [("avatar", "a", b"GIF89a")])
        status, headers, _ = self.server.request("POST", "/avatar", body=upload,
                                                 headers={"Content-Type": upload_type})
        self.assertEqual((status, headers["x-namecard-problem"]), (422, "avatar-truncated"))
        status, headers, _ = self.server.get(card_target(avatar="notes.jpg"))
        self.assertEqual((status, headers["x-namecard-problem"]), (200, "avatar-unknown-kind"))
        self.assertIn("UnknownKind", headers["x-avatar-problem"])
        for code in ("avatar-truncated", "avatar-unknown-kind", "avatar-missing",
                     "avatar-too-many-pixels", "field-too-long", "upload-too-large"):
            self.assertIn(code, table["problems"])


if __name__ == "__main__":
    unittest.main()
