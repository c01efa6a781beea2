"""The card maker page in a real headless Chromium, driven by Selenium, against a real
namecard-server on loopback. Every card the page shows or saves is compared with the card that
namecard-cli makes for the same fields: BMP bytes equal, PNG pixels equal (decoded by Pillow).

One Chromium serves every test (starting it is the slow part). The page is reached through a
small relay that counts the bytes the browser sends, for the figure of what typing costs with a
large photo as avatar. Screenshots and that figure are left in NAMECARD_PAGE_ARTEFACTS.
"""

import base64
import os
import random
import re
import shutil
import socket
import tempfile
import threading
import time
import unittest

from serverprocess import FIXTURES, Server, cli_card, pixels

from pagewaits import ARTEFACTS, PREVIEW_SCRIPT, WAIT, PageWaits

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

# Each visible element's own text, its colour and the colour it stands on (the first ancestor's
# opaque background; a background picture in between makes the ratio unknown), and their WCAG
# contrast ratio.
CONTRAST_SCRIPT = """
const rgba = (text) => {
  const v = text.match(/[\\d.]+/g).map(Number);
  return { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
};
const over = (top, under) => ({
  r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a),
  b: top.b * top.a + under.b * (1 - top.a), a: 1 });
const luminance = (c) => {
  const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
};
const background = (element) => {
  const layers = [];
  for (let e = element; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.backgroundImage !== 'none') return null;
    const colour = rgba(style.backgroundColor);
    if (colour.a > 0) layers.push(colour);
    if (colour.a === 1) break;
  }
  return layers.reduceRight((under, top) => over(top, under), { r: 255, g: 255, b: 255, a: 1 });
};
const found = [];
for (const element of document.body.querySelectorAll('*')) {
  const own = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE)
    .map((n) => n.textContent).join('').trim();
  const text = own || (['INPUT', 'TEXTAREA', 'SELECT'].includes(element.tagName) &&
                       element.type !== 'file' && element.type !== 'hidden' ? element.value : '');
  if (!text || element.getClientRects().length === 0) continue;
  const style = getComputedStyle(element);
  if (style.visibility !== 'visible' || parseFloat(style.opacity) === 0) continue;
  const under = background(element);
  const size = parseFloat(style.fontSize);
  const large = size >= 24 || (size >= 18.66 && parseInt(style.fontWeight, 10) >= 700);
  let ratio = null;
  if (under) {
    const [l1, l2] = [luminance(over(rgba(style.color), under)), luminance(under)].sort((x, y) => y - x);
    ratio = Math.round((l1 + 0.05) / (l2 + 0.05) * 100) / 100;
  }
  found.push({ text: text.slice(0, 40), id: element.id, large, ratio, colour: style.color });
}
return found;
"""
PUBLIC_URL = "http://cards.example.org/"
ROWS = ("nickname", "forum", "title", "qq", "signature")
# Words a Chinese user may meet besides Chinese: the names of picture formats.
FORMAT_NAMES = {"JPEG", "PNG", "BMP", "ICO", "CUR", "GIF", "PCX"}
CHROMIUM_FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--window-size=1280,900", "--force-device-scale-factor=1",
                  "--lang=zh-CN")


class CountingRelay:
    """A TCP relay in front of the server that counts the bytes the browser sends through it."""

    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.sent = 0
        # Seconds each piece of an answer is held before it reaches the browser: a slow server.
        self.answer_delay = 0.0
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
                upstream = socket.create_connection(("127.0.0.1", self.upstream_port))
            except OSError:
                return
            threading.Thread(target=self._pump, args=(client, upstream, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, False),
                             daemon=True).start()

    def _pump(self, source, target, counted):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if counted:
                    with self.lock:
                        self.sent += len(data)
                elif self.answer_delay:
                    time.sleep(self.answer_delay)
                target.sendall(data)
        except OSError:
            pass
        for end in (source, target):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

    def close(self):
        self.listener.close()


def start_chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + ("--user-data-dir=" + profile,):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def requests_answered(server):
    """All requests the server has answered, by route: {route: count}."""
    _, _, body = server.get("/metrics")
    counts = {}
    for route, count in re.findall(rb'^namecard_requests_total\{route="([^"]+)",[^}]*\} (\S+)$',
                                   body, re.MULTILINE):
        counts[route.decode()] = counts.get(route.decode(), 0) + int(float(count))
    return counts


def make_photo(path, size_bytes):
    """A JPEG of noise at least `size_bytes` long: the worst case of a phone's photo."""
    from PIL import Image
    generator = random.Random(20)
    width, height = 1600, 1200
    while True:
        noise = Image.frombytes("RGB", (width, height), generator.randbytes(width * height * 3))
        noise.save(path, quality=92)
        if os.path.getsize(path) >= size_bytes:
            return
        width, height = width * 5 // 4, height * 5 // 4


class PageTest(PageWaits, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="namecard-page-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        os.makedirs(ARTEFACTS, exist_ok=True)
        cls.avatar_root = os.path.join(cls.scratch, "avatars")
        os.makedirs(os.path.join(cls.avatar_root, "members"))
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"),
                    os.path.join(cls.avatar_root, "members", "7.jpg"))
        cls.photo = os.path.join(cls.scratch, "photo.jpg")
        make_photo(cls.photo, 4 * 1000 * 1000)
        cls.not_a_picture = os.path.join(cls.scratch, "notes.jpg")
        with open(cls.not_a_picture, "w", encoding="utf-8") as notes:
            notes.write("这不是图片。\n")
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.makedirs(cls.downloads)

        cls.server = Server("--avatar-root", cls.avatar_root, "--public-url", PUBLIC_URL)
        cls.addClassCleanup(cls.server.kill)
        cls.relay = CountingRelay(cls.server.port)
        cls.addClassCleanup(cls.relay.close)
        cls.url = "http://127.0.0.1:%d/" % cls.relay.port
        cls.driver = start_chromium(os.path.join(cls.scratch, "profile"))
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.set_script_timeout(WAIT)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})

    # The page and what it shows.

    def load(self, url=None):
        self.driver.get(url or self.url)
        self.find("card")

    def find(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def text_of(self, element_id):
        return self.find(element_id).get_property("textContent")

    def fields(self):
        """namecard-cli's options for the fields as the page holds them now."""
        arguments = []
        for row in ROWS:
            arguments += ["--" + row, self.find(row).get_property("value")]
        return arguments + ["--template", self.find("template").get_property("value")]

    def preview(self):
        """The card that the preview shows now, as PNG, or None while it has none."""
        encoded = self.driver.execute_script(PREVIEW_SCRIPT)
        return base64.b64decode(encoded) if encoded else None

    def preview_pixels(self):
        picture = self.preview()
        return pixels(picture) if picture else None

    def check_card_shown(self):
        self.assertFalse(self.find("card").get_property("hidden"))

    def wait_for_settled_preview(self):
        """The preview once it stops changing (the page's own first card, an upload...)."""
        self.wait_for(lambda: self.driver.execute_script(
            "return document.getElementById('card').src.startsWith('blob:')"), "a card by script")
        last = None
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            time.sleep(0.4)
            shown = self.preview_pixels()
            if shown is not None and shown == last:
                return shown
            last = shown
        self.fail("waited %d s for the preview to stop changing" % WAIT)

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(ARTEFACTS, name + ".png"))

    def choose_file(self, path):
        self.find("avatar").send_keys(path)

    def download(self, card_format):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        Select(self.find("format")).select_by_value(card_format)
        self.find("save").click()

        def finished():
            names = os.listdir(self.downloads)
            done = [n for n in names if not n.endswith(".crdownload")]
            return done[0] if len(done) == 1 and len(names) == 1 else None
        name = self.wait_for(finished, "the %s download" % card_format)
        with open(os.path.join(self.downloads, name), "rb") as saved:
            return name, saved.read()

    def type_into(self, element_id, text):
        self.find(element_id).send_keys(text)

    def clear(self, element_id):
        box = self.find(element_id)
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(Keys.BACKSPACE)

    # The tests.

    def test_the_page_is_the_window_in_chinese_with_a_policy_against_inline_script(self):
        status, headers, body = self.server.get("/")
        self.assertEqual(status, 200)
        policy = headers["content-security-policy"]
        self.assertIn("script-src 'self'", policy)
        self.assertNotIn("unsafe-inline", policy)
        self.assertNotIn(b"<script>", body)
        self.assertNotIn(b"style=", body)
        self.assertNotRegex(body, rb"(src|href)=\"(https?:)?//")  # nothing from elsewhere

        self.driver.get_log("browser")  # what earlier tests left
        self.load()
        self.assertEqual(self.driver.execute_script("return document.documentElement.lang"),
                         "zh-CN")
        labels = [self.find(row).get_property("labels")[0].text for row in ROWS]
        self.assertEqual(labels, ["论坛昵称：", "论坛名称：", "论坛职位：", "联系ＱＱ：", "个性签名："])
        self.assertEqual([o.text for o in Select(self.find("template")).options],
                         ["名片模版1", "名片模版2", "名片模版3", "名片模版4"])
        self.assertEqual(self.find("save").text, "生成制作名片")
        self.assertEqual(self.find("avatar").get_property("labels")[0].text, "选择个性头像")
        # The window's sample texts, and its first card.
        self.wait_for_card("--sample")
        self.wait_for_card(*self.fields())
        self.screenshot("page")
        # The console would show every resource refused by the policy, and any failed load.
        self.assertEqual([entry for entry in self.driver.get_log("browser")
                          if entry["level"] == "SEVERE"], [])

    def test_typing_a_nickname_redraws_the_preview_at_each_key(self):
        self.load()
        self.clear("nickname")
        before = self.wait_for_card(*self.fields())
        for key in "小明Ming42":
            self.type_into("nickname", key)
            self.wait_for(lambda: self.preview_pixels() not in (None, before),
                          "a new preview after %r" % key)
            before = self.preview_pixels()
        self.assertEqual(self.find("nickname").get_property("value"), "小明Ming42")
        self.wait_for_card(*self.fields())

    def test_typing_fast_keeps_one_request_in_flight_and_ends_on_the_last_key(self):
        self.load()
        self.wait_for_settled_preview()
        # Watches the page's card requests from outside its own script.
        self.driver.execute_script("""
            const original = window.fetch;
            window.cardRequests = { inFlight: 0, most: 0, count: 0 };
            window.fetch = async (...request) => {
              const watch = String(request[0]).startsWith('/card') ? window.cardRequests : null;
              if (watch) { watch.count++; watch.most = Math.max(watch.most, ++watch.inFlight); }
              try { return await original(...request); } finally { if (watch) watch.inFlight--; }
            };""")
        # Each answer takes longer than the pause between keys, so a page that asked at every
        # pause would have several requests out at once.
        self.relay.answer_delay = 0.4
        self.addCleanup(setattr, self.relay, "answer_delay", 0.0)
        for key in "快慢快慢快慢快慢快慢":
            self.type_into("signature", key)
            time.sleep(0.17)  # just past the page's typing pause: one request a key or so
        self.wait_for_card(*self.fields())
        self.relay.answer_delay = 0.0
        watched = self.driver.execute_script("return window.cardRequests")
        self.assertEqual(watched["most"], 1, watched)
        self.assertGreaterEqual(watched["count"], 3, watched)

    def test_choosing_a_template_redraws_the_preview(self):
        self.load()
        Select(self.find("template")).select_by_value("3")
        self.wait_for_card(*self.fields())
        self.assertIn("--template", self.fields())
        self.assertEqual(self.fields()[-1], "3")

    def test_an_uploaded_avatar_gives_the_card_of_the_original_file(self):
        cases = [
            ("photo.jpg", self.photo),  # 4 MB: decoded smaller, as the window does
            ("rgba16-interlaced.png", os.path.join(FIXTURES, "rgba16-interlaced.png")),
            ("true-colour.ico", os.path.join(FIXTURES, "true-colour.ico")),
        ]
        self.load()
        self.clear("nickname")
        self.type_into("nickname", "头像")
        for name, path in cases:
            with self.subTest(avatar=name):
                self.choose_file(path)
                self.wait_for(lambda: self.text_of("avatar-name") == os.path.basename(path),
                              "the file's name")
                self.wait_for_card(*self.fields(), "--avatar", path)
                self.assertEqual(self.text_of("avatar-note"), "")
        self.screenshot("uploaded-avatar")

    def test_saving_downloads_the_cli_card_named_after_the_nickname(self):
        self.load()
        self.clear("nickname")
        self.type_into("nickname", "小明")
        Select(self.find("template")).select_by_value("2")
        self.choose_file(self.photo)
        self.wait_for_card(*self.fields(), "--avatar", self.photo)

        name, saved = self.download("bmp")
        self.assertEqual(name, "小明.bmp")
        self.assertEqual(len(saved), 126054)
        expected = cli_card(*self.fields(), "--avatar", self.photo)
        self.assertTrue(saved == expected, "the BMP differs from namecard-cli's")

        name, saved = self.download("png")
        self.assertEqual(name, "小明.png")
        expected = cli_card(*self.fields(), "--avatar", self.photo, format="png")
        self.assertTrue(pixels(saved) == pixels(expected), "the PNG's pixels differ")

    def test_names_in_other_scripts_and_emoji_are_the_cli_card(self):
        """The preview and the saved card of names the card's face does not draw alone: emoji
        sequences in colour, right-to-left Arabic, and one replacement for an unassigned code
        point. (ChromeDriver types no character beyond the BMP: the box is set by script.)"""
        self.load()
        for nickname in ("小明\U0001F600\U0001F469\U0001F3FD\u200D\U0001F680\U0001F1E8\U0001F1F3",
                         "\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD",
                         "a\u0378b 1\uFE0F\u20E3"):
            with self.subTest(nickname=nickname):
                self.driver.execute_script("""
                    const box = document.getElementById('nickname');
                    box.value = arguments[0];
                    box.dispatchEvent(new Event('input'));""", nickname)
                options = self.fields()
                self.assertEqual(options[:2], ["--nickname", nickname])
                self.wait_for_card(*options)
                _, saved = self.download("bmp")
                self.assertTrue(saved == cli_card(*options), "the BMP differs")

    def test_a_nickname_too_long_for_a_file_name_is_cut_and_the_download_only_offered(self):
        self.load()
        self.clear("nickname")
        self.type_into("nickname", "长" * 85)  # 255 bytes, as many as a row may hold
        self.wait_for(lambda: self.find("nickname").get_property("value") == "长" * 85,
                      "the nickname typed")
        name, saved = self.download("bmp")
        # 80 characters of 3 bytes and ".bmp": 244 bytes, so that with the browser's
        # ".crdownload" while it downloads the name still fits 255 bytes.
        self.assertEqual(name, "长" * 80 + ".bmp")
        self.assertEqual(saved, cli_card(*self.fields()))
        said = self.text_of("status")
        self.assertIn("交给浏览器下载", said)
        self.assertNotIn("已保存", said)

    def test_the_forms_download_is_named_as_the_script_names_its_own(self):
        """The server's Content-Disposition follows the script's rule for the saved name, cut
        before the character (as a reader sees one) that passes 244 bytes with the extension."""
        import urllib.parse
        from test_upload import form
        cases = [
            ("a" * 236 + "\U0001F44D\U0001F3FD", "bmp"),  # a thumb and its skin tone
            ("a" * 230 + "\U0001F468\u200D\U0001F469\u200D\U0001F467", "png"),  # a family
            ("a" * 234 + "\U0001F1E8\U0001F1F3", "bmp"),  # a flag: two regional letters
            ("e" * 238 + "e\u0301\u0301", "bmp"),  # a letter and its accents
            ("  名片 / 小明: ", "png"),
        ]
        self.load()
        for nickname, card_format in cases:
            with self.subTest(nickname=nickname[-6:], format=card_format):
                self.driver.execute_script("""
                    const box = document.getElementById('nickname');
                    box.value = arguments[0];
                    box.dispatchEvent(new Event('input'));""", nickname)
                scripted, _ = self.download(card_format)
                content_type, body = form([("nickname", nickname), ("format", card_format)])
                status, headers, _ = self.server.request(
                    "POST", "/card", body=body, headers={"Content-Type": content_type})
                self.assertEqual(status, 200)
                disposition = headers["content-disposition"]
                served = urllib.parse.unquote(disposition.split("filename*=UTF-8''")[1])
                self.assertEqual(served, scripted)

    def test_text_being_composed_by_an_input_method_is_never_drawn_or_sent(self):
        self.load()
        self.clear("nickname")
        self.type_into("nickname", "小")
        self.wait_for_card(*self.fields())
        self.driver.execute_script("""
            const original = window.fetch;
            window.cardAddresses = [];
            window.fetch = (...request) => {
              window.cardAddresses.push(String(request[0]));
              return original(...request);
            };""")
        # Pinyin as an input method puts it in the box, key by key, before a word is chosen:
        # Chromium's own input-method path (DevTools' Input domain), so the page gets the
        # trusted composition events a real input method gives.
        self.find("nickname").click()
        self.find("nickname").send_keys(Keys.END)
        for letters in ["z", "zh", "zhang", "zhang'", "zhang's", "zhang'san"]:
            self.driver.execute_cdp_cmd("Input.imeSetComposition", {
                "text": letters, "selectionStart": len(letters), "selectionEnd": len(letters)})
        self.wait_for(lambda: self.find("nickname").get_property("value") == "小zhang'san",
                      "the composition in the box")
        # Another field changes meanwhile, the focus and the composition staying in the box: the
        # card is redrawn at once, with the committed text only.
        self.driver.execute_script("""
            const template = document.getElementById('template');
            template.value = '2';
            template.dispatchEvent(new Event('change'));""")
        self.wait_for_card("--nickname", "小", *self.fields()[2:])
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"),
                         "nickname")
        # The word chosen: the input method commits it in place of the pinyin.
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "张三"})
        self.wait_for_card(*self.fields())
        self.assertEqual(self.find("nickname").get_property("value"), "小张三")
        addresses = self.driver.execute_script("return window.cardAddresses")
        self.assertTrue(addresses, "no card was asked for")
        for address in addresses:
            self.assertNotIn("zh", address)
            self.assertNotIn("%27", address)

    def test_the_pages_address_brings_the_card_back(self):
        # Any spelling of a card's fields; the rows it leaves out are empty.
        self.load(self.url + "?template=3&nickname=%E5%BC%A0%E4%B8%89&qq=10001&r=1")
        self.assertEqual(self.find("nickname").get_property("value"), "张三")
        self.assertEqual(self.find("forum").get_property("value"), "")
        self.assertEqual(self.find("template").get_property("value"), "3")
        self.wait_for_card(*self.fields())
        self.assertEqual(self.fields()[:2], ["--nickname", "张三"])
        # The address bar follows the fields, in the card's one spelling.
        self.wait_for(lambda: self.driver.current_url.endswith(
            "/?nickname=%E5%BC%A0%E4%B8%89&qq=10001&template=3"), "the card's address")
        self.type_into("signature", "好")
        self.wait_for(lambda: "signature=%E5%A5%BD" in self.driver.current_url,
                      "the address with the signature")
        link = self.find("card-link").get_property("value")
        self.assertEqual(link, self.driver.current_url)
        self.find("link").find_element(By.TAG_NAME, "button").click()
        self.wait_for(lambda: "已复制" in self.text_of("link-status"), "the link copied")
        # Opened again, the page shows the same card.
        fields = self.fields()
        self.load(link)
        self.assertEqual(self.fields(), fields)
        self.wait_for_card(*fields)

    def test_a_file_that_gives_no_picture_shows_the_reason_and_the_empty_box(self):
        self.load()
        self.choose_file(self.not_a_picture)
        self.wait_for(lambda: self.text_of("avatar-note"), "the reason")
        self.assertEqual(self.text_of("avatar-note"),
                         "头像文件不是 JPEG、PNG、BMP、ICO、CUR、GIF 或 PCX 图片。")
        self.wait_for_card(*self.fields(), "--avatar", self.not_a_picture, "--avatar-optional")
        self.screenshot("no-picture")

    def test_an_over_long_row_is_cut_at_the_servers_cap_with_a_note(self):
        self.load()
        self.clear("forum")
        self.type_into("forum", "长" * 90)  # 270 bytes of UTF-8
        self.wait_for(lambda: self.text_of("forum-note"), "the note")
        self.assertIn("256", self.text_of("forum-note"))
        self.assertEqual(self.find("forum").get_property("value"), "长" * 85)
        self.wait_for_card(*self.fields())

    def test_a_lost_server_shows_a_message_and_keeps_the_last_card(self):
        server = Server()
        try:
            self.load("http://127.0.0.1:%d/" % server.port)
            shown = self.wait_for_settled_preview()
        finally:
            server.kill()
        self.type_into("nickname", "x")
        self.wait_for(lambda: "无法连接服务器" in self.text_of("status"), "the message")
        card = self.find("card")
        self.assertTrue(card.is_displayed())
        self.assertEqual(card.get_property("naturalWidth"), 300)
        self.assertEqual(self.preview_pixels(), shown)
        self.screenshot("server-lost")

    def test_with_signed_addresses_the_page_asks_the_server_to_sign(self):
        """With --url-key only signed card addresses are drawn: the previews and the signature
        codes carry the server's signature, and the codes' address gives the card."""
        key = os.path.join(self.scratch, "url.key")
        with open(key, "w", encoding="ascii") as key_file:
            key_file.write("a key of the forum's own, not guessed\n")
        server = Server("--avatar-root", self.avatar_root, "--public-url", PUBLIC_URL,
                        "--url-key", key)
        try:
            self.load("http://127.0.0.1:%d/" % server.port)
            self.clear("nickname")
            self.type_into("nickname", "签名")
            self.wait_for_card(*self.fields())
            self.assertEqual(self.text_of("status"), "")
            bbcode = self.find("code-bbcode").get_property("value")
            found = re.fullmatch(r"\[img\]http://cards\.example\.org/(card\.png\?[^\[\]]+)"
                                 r"\[/img\]", bbcode)
            self.assertTrue(found, bbcode)
            self.assertIn("&sig=", found.group(1))
            status, _, card = server.get("/" + found.group(1))
            self.assertEqual(status, 200)
            self.assertEqual(pixels(card), pixels(cli_card(*self.fields(), format="png")))
            unsigned = found.group(1).split("&sig=")[0]
            self.assertEqual(server.get("/" + unsigned)[0], 403)
        finally:
            server.kill()

    def test_every_refusal_the_page_meets_is_said_in_chinese(self):
        """The server names each refusal by a code; the page says it in Chinese from the
        server's table, never with the English reason meant for curl and logs."""
        def said(element_id):
            return lambda: self.text_of(element_id)

        def upload(path):
            def act():
                self.choose_file(path)
            return act

        def type_path(path):
            def act():
                self.driver.execute_script("""
                    const field = document.getElementById('forum-avatar');
                    field.value = arguments[0];
                    field.dispatchEvent(new Event('input'));""", path)
            return act

        def type_long():
            self.clear("title")
            self.type_into("title", "长" * 90)

        small = Server("--max-upload", "100000")
        self.addCleanup(small.kill)
        gone = Server()
        self.addCleanup(gone.kill)
        cases = [
            # what the user meets, the page to do it on, what they do, where the page says it
            ("a file that gives no picture", None, upload(self.not_a_picture), "avatar-note",
             "头像文件不是"),
            ("a file too large for the server", small, upload(self.photo), "avatar-note",
             "头像没有上传"),
            ("an avatar path with no file", None, type_path("members/none.jpg"),
             "forum-avatar-note", "没有这个文件"),
            ("an avatar path out of the folder", None, type_path("../outside.jpg"), "status",
             "不能离开"),
            ("a row too long", None, type_long, "title-note", "已截断"),
            ("a server that is gone", gone, lambda: (gone.kill(), self.type_into("nickname", "x")),
             "status", "无法连接服务器"),
        ]
        for name, server, act, where, words in cases:
            with self.subTest(name):
                self.load("http://127.0.0.1:%d/" % server.port if server else None)
                self.wait_for_settled_preview()
                act()
                self.wait_for(said(where), "what the page says")
                text = self.wait_for(lambda: words in self.text_of(where) and
                                     self.text_of(where), "the words %s" % words)
                self.assertRegex(text, r"[\u4e00-\u9fff]")
                english = [w for w in re.findall(r"[A-Za-z]{2,}", text) if w not in FORMAT_NAMES]
                self.assertEqual(english, [], text)
                self.screenshot("said-" + name.replace(" ", "-"))

    def submit_without_script(self, card_format):
        """The form sent as a browser without script sends it: the card's download."""
        return self.download(card_format)

    def test_without_javascript_the_form_gives_the_card_the_page_would_save(self):
        colour = os.path.join(FIXTURES, "colour.jpg")
        folder_avatar = os.path.join(self.avatar_root, "members", "7.jpg")
        cases = [
            # name, nickname, template, format, file to upload, avatar path, CLI's avatar
            ("upload, png", "无脚本", "4", "png", colour, "", colour),
            ("avatar path, bmp", "长" * 85, "2", "bmp", None, "members/7.jpg", folder_avatar),
            ("default avatar, bmp", "默认", "1", "bmp", None, "", None),
        ]
        self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        try:
            for name, nickname, template, card_format, upload, path, avatar in cases:
                with self.subTest(name):
                    self.load()
                    self.assertFalse(self.driver.execute_script(
                        "return document.getElementById('maker').classList.contains('scripted')"))
                    self.clear("nickname")
                    self.type_into("nickname", nickname)
                    Select(self.find("template")).select_by_value(template)
                    self.type_into("forum-avatar", path)
                    if upload:
                        self.choose_file(upload)
                        # Without script the browser's own field shows the file chosen.
                        chooser = self.find("avatar")
                        self.assertTrue(chooser.is_displayed())
                        self.assertTrue(chooser.get_property("value").endswith(
                            os.path.basename(upload)))
                        self.assertFalse(self.find("avatar-name").is_displayed())
                    fields = self.fields()
                    saved_name, saved = self.submit_without_script(card_format)
                    self.screenshot("no-script-" + name.replace(" ", "-").replace(",", ""))
                    # The name the page's script gives (its own download test).
                    self.assertEqual(saved_name, (nickname if len(nickname) < 80 else
                                                  "长" * 80) + "." + card_format)
                    expected = cli_card(*fields, *(["--avatar", avatar] if avatar else []),
                                        format=card_format)
                    if card_format == "bmp":
                        self.assertTrue(saved == expected, "the BMP differs from namecard-cli's")
                    else:
                        self.assertTrue(pixels(saved) == pixels(expected),
                                        "the PNG's pixels differ from namecard-cli's")

            # maxlength counts characters: 90 of them pass the browser, 270 bytes the server
            # refuses with the form again, cut as the page's script cuts, and a message.
            self.load()
            self.clear("nickname")
            self.type_into("nickname", "长" * 90)
            self.find("save").click()
            self.wait_for(lambda: self.driver.current_url.endswith("/card"), "the form again")
            problem = self.wait_for(lambda: self.text_of("form-problem"), "the message")
            self.assertIn("论坛昵称太长", problem)
            self.assertEqual([w for w in re.findall(r"[A-Za-z]{2,}", problem)], [])
            self.assertEqual(self.find("nickname").get_property("value"), "长" * 85)
            self.assertIn("已截断", self.text_of("nickname-note"))
            self.screenshot("no-script-too-long")
            fields = self.fields()
            saved_name, saved = self.submit_without_script("bmp")
            self.assertEqual(saved_name, "长" * 80 + ".bmp")
            self.assertTrue(saved == cli_card(*fields), "the BMP differs from namecard-cli's")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})

    def test_a_refused_form_opened_with_script_links_to_the_page_not_to_the_post(self):
        """The refusal page lives at /card, which only takes posts; with script it is the page,
        and its own address and link are the page's, "/?…", for the fields it holds."""
        self.load()
        self.driver.execute_script("""
            const form = document.createElement('form');
            form.method = 'post';
            form.action = '/card';
            form.enctype = 'multipart/form-data';
            for (const [name, value] of [['answer', 'page'], ['nickname', '长'.repeat(90)]]) {
              const field = document.createElement('input');
              field.name = name;
              field.value = value;
              form.append(field);
            }
            document.body.append(form);
            form.submit();""")
        self.wait_for(lambda: self.driver.current_url.startswith(self.url + "?nickname="),
                      "the page's address")
        self.assertIn("论坛昵称太长", self.text_of("form-problem"))
        self.assertEqual(self.find("nickname").get_property("value"), "长" * 85)
        self.wait_for_card(*self.fields())
        self.assertEqual(self.find("card-link").get_property("value"), self.driver.current_url)

    def test_a_phone_and_200_percent_zoom_need_no_sideways_scrolling(self):
        for name, metrics in [
                ("phone-360", {"width": 360, "height": 740, "deviceScaleFactor": 1,
                               "mobile": True}),
                ("zoom-200", {"width": 640, "height": 450, "deviceScaleFactor": 2,
                              "mobile": False})]:
            with self.subTest(name):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
                try:
                    self.load()
                    self.wait_for_settled_preview()
                    width = self.driver.execute_script(
                        "return [document.documentElement.scrollWidth, window.innerWidth]")
                    self.assertLessEqual(width[0], width[1])
                    for control in ("nickname", "template", "save", "code-bbcode"):
                        box = self.find(control).rect
                        self.assertLessEqual(box["x"] + box["width"], width[1], control)
                    self.screenshot(name)
                finally:
                    self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_keyboard_order_is_the_windows_and_focus_is_visible(self):
        self.load()
        self.driver.execute_script("document.activeElement.blur()")
        order = []
        for _ in range(10):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            focused = self.driver.execute_script("""
                const element = document.activeElement;
                const shown = element.id === 'avatar' ? element.labels[0] : element;
                const style = getComputedStyle(shown);
                return [element.id, style.outlineStyle, parseFloat(style.outlineWidth)];""")
            order.append(focused[0])
            self.assertNotEqual(focused[1], "none", focused[0])
            self.assertGreaterEqual(focused[2], 2, focused[0])
        self.assertEqual(order, ["nickname", "signature", "forum", "title", "qq", "template",
                                 "forum-avatar", "avatar", "format", "save"])

    def test_every_control_has_a_name_and_role_in_the_accessibility_tree(self):
        self.load()
        self.wait_for_settled_preview()
        tree = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        controls = {"textbox", "combobox", "button", "checkbox", "radio", "link", "slider",
                    "spinbutton", "image", "img"}
        named = {}
        for node in tree:
            role = node.get("role", {}).get("value", "")
            if node.get("ignored") or role not in controls:
                continue
            name = node.get("name", {}).get("value", "").strip()
            self.assertTrue(name, "a %s without a name" % role)
            named[name] = role
        for name, role in [("论坛昵称：", "textbox"), ("个性签名：", "textbox"),
                           ("论坛名称：", "textbox"), ("论坛职位：", "textbox"),
                           ("联系ＱＱ：", "textbox"), ("名片模版：", "combobox"),
                           ("论坛头像路径：", "textbox"), ("选择个性头像", "button"),
                           ("保存格式：", "combobox"), ("生成制作名片", "button"),
                           ("BBCode", "textbox"), ("复制 BBCode", "button"),
                           ("HTML", "textbox"), ("Markdown", "textbox")]:
            self.assertEqual(named.get(name), role, name)
        self.assertIn("名片预览：zelk0731", named)

    def test_every_text_has_the_contrast_wcag_aa_asks_for(self):
        """4.5:1 for normal text, 3:1 for large (24 px, or 18.66 px bold), with the notes and
        the error status showing; text over a picture background cannot be judged and fails."""
        self.load()
        self.choose_file(self.not_a_picture)  # the note beside the field shows too
        self.wait_for(lambda: self.text_of("avatar-note"), "the reason")
        texts = self.driver.execute_script(CONTRAST_SCRIPT)
        self.assertGreater(len(texts), 20)  # the whole form was measured, not an empty page
        low = [t for t in texts if t["ratio"] is None or t["ratio"] < (3 if t["large"] else 4.5)]
        self.assertEqual(low, [])
        for text in ("论坛昵称：", "生成制作名片"):
            self.assertIn(text, [t["text"] for t in texts])

    def test_a_forum_avatar_gives_signature_codes_for_its_card(self):
        self.load()
        self.type_into("forum-avatar", "members/7.jpg")
        avatar = os.path.join(self.avatar_root, "members", "7.jpg")
        self.wait_for_card(*self.fields(), "--avatar", avatar)
        bbcode = self.find("code-bbcode").get_property("value")
        found = re.fullmatch(r"\[img\](http://cards\.example\.org/(card\.png\?[^\[\]]+))\[/img\]",
                             bbcode)
        self.assertTrue(found, bbcode)
        url, target = found.groups()
        # The card's one address: the server answers it with the card, not a redirect.
        self.assertTrue(target.endswith("&template=1&avatar=members/7.jpg"), target)
        self.assertEqual(self.find("code-markdown").get_property("value"),
                         "![名片](%s)" % url)
        self.assertIn('src="%s"' % url.replace("&", "&amp;"),
                      self.find("code-html").get_property("value"))
        # The code's address, asked of the server, is the card the preview shows.
        status, _, card = self.server.get("/" + target)
        self.assertEqual(status, 200)
        self.assertTrue(pixels(card) == pixels(cli_card(*self.fields(), "--avatar", avatar,
                                                        format="png")))
        self.driver.find_element(By.CSS_SELECTOR, "button[data-copy='code-bbcode']").click()
        self.wait_for(lambda: self.text_of("copy-status").startswith("已复制"), "the copy")
        self.screenshot("signature-codes")

        self.clear("forum-avatar")
        self.type_into("forum-avatar", "members/none.jpg")
        self.wait_for(lambda: "没有这个文件" in self.text_of("forum-avatar-note"), "the reason")

        # A path out of the folder is the server's error: said in words, the last card kept.
        shown = self.wait_for_settled_preview()
        self.driver.execute_script("""
            const field = document.getElementById('forum-avatar');
            field.value = '../outside.jpg';  // pasted whole: no preview of a part of it
            field.dispatchEvent(new Event('input'));""")
        self.wait_for(lambda: "（400）" in self.text_of("status"), "the server's error")
        self.assertIn("论坛头像路径不能离开论坛头像文件夹", self.text_of("status"))
        self.assertTrue(self.find("card").is_displayed())
        self.assertEqual(self.preview_pixels(), shown)

    def test_typing_with_a_large_photo_sends_the_photo_once(self):
        self.load()
        self.choose_file(self.photo)
        self.wait_for_card(*self.fields(), "--avatar", self.photo)
        self.clear("nickname")
        self.wait_for_card(*self.fields(), "--avatar", self.photo)
        before_requests = requests_answered(self.server)
        before_bytes = self.relay.sent
        for key in "abcdefghij":
            self.type_into("nickname", key)
            time.sleep(0.2)  # a steady typist's pace
        self.wait_for_card(*self.fields(), "--avatar", self.photo)
        after = requests_answered(self.server)
        requests = {route: after[route] - before_requests.get(route, 0) for route in after
                    if after[route] != before_requests.get(route, 0)}
        sent = self.relay.sent - before_bytes
        requests.pop("metrics", None)
        figure = ("typing 10 characters with a %d-byte photo as avatar: %s requests (%s), "
                  "%d bytes sent by the browser" %
                  (os.path.getsize(self.photo), sum(requests.values()), requests, sent))
        print(figure)
        with open(os.path.join(ARTEFACTS, "typing-cost.txt"), "w", encoding="utf-8") as note:
            note.write(figure + "\n")
        self.assertNotIn("avatar", requests)  # the photo went up once, before the typing
        self.assertLessEqual(sum(requests.values()), 10)
        self.assertLess(sent, 10 * 64 * 1024)


if __name__ == "__main__":
    unittest.main(verbosity=2)
