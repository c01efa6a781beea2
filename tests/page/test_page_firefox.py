"""The card maker page in a real headless Firefox ESR, driven over WebDriver BiDi (bidi.py),
against a real namecard-server on loopback: the page in a second browser engine besides
Chromium (test_page.py). Keys and clicks go through Firefox's own input pipeline, an input
method's composition through Gecko's text input processor, and every card the page shows or
saves is compared with the card that namecard-cli makes for the same fields.

One Firefox serves every test (starting it is the slow part). Screenshots of failures land in
NAMECARD_PAGE_ARTEFACTS.
"""

import base64
import os
import shutil
import tempfile
import unittest

from serverprocess import FIXTURES, Server, cli_card, pixels

from bidi import BACKSPACE, CONTROL, Firefox
from pagewaits import ARTEFACTS, PREVIEW_SCRIPT, WAIT, PageWaits

ROWS = ("nickname", "forum", "title", "qq", "signature")


class FirefoxPageTest(PageWaits, unittest.TestCase):
    artefact_prefix = "firefox-"

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="namecard-firefox-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        os.makedirs(ARTEFACTS, exist_ok=True)
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.makedirs(cls.downloads)
        cls.server = Server()
        cls.addClassCleanup(cls.server.kill)
        cls.url = "http://127.0.0.1:%d/" % cls.server.port
        cls.browser = Firefox(cls.scratch, downloads=cls.downloads)
        cls.addClassCleanup(cls.browser.close)
        cls.browser.subscribe("browsingContext.downloadEnd", "log.entryAdded")

    # The page and what it shows.

    def load(self, url=None):
        self.browser.navigate(url or self.url)
        self.wait_for(lambda: self.browser.evaluate("document.getElementById('card') !== null"),
                      "the page's card")

    def value(self, element_id):
        return self.browser.call("(id) => document.getElementById(id).value", element_id)

    def text_of(self, element_id):
        return self.browser.call("(id) => document.getElementById(id).textContent", element_id)

    def fields(self):
        """namecard-cli's options for the fields as the page holds them now."""
        arguments = []
        for row in ROWS:
            arguments += ["--" + row, self.value(row)]
        return arguments + ["--template", self.value("template")]

    def preview(self):
        """The card the preview shows now, as PNG, or None while it has none."""
        encoded = self.browser.call("() => {%s}" % PREVIEW_SCRIPT)
        return base64.b64decode(encoded) if encoded else None

    def screenshot(self, name):
        self.browser.screenshot(os.path.join(ARTEFACTS, name + ".png"))

    def clear(self, element_id):
        self.browser.click("#" + element_id)
        self.browser.chord(CONTROL, "a")
        self.browser.keys(BACKSPACE)

    def choose(self, element_id, value):
        self.browser.call("""(id, value) => {
            const select = document.getElementById(id);
            select.value = value;
            select.dispatchEvent(new Event('change', { bubbles: true }));
        }""", element_id, value)

    def record_card_requests(self):
        """From now on the page notes the address of each request it makes."""
        self.browser.evaluate("""(() => {
            const original = window.fetch;
            window.cardRequests = [];
            window.fetch = (...request) => {
              window.cardRequests.push(String(request[0]));
              return original(...request);
            };
        })()""")

    def script_errors(self):
        """Errors the page's script met (uncaught exceptions, console.error) since the last
        call."""
        found = [event["params"] for event in self.browser.events
                 if event["method"] == "log.entryAdded" and event["params"]["level"] == "error"]
        self.browser.events[:] = [event for event in self.browser.events
                                  if event["method"] != "log.entryAdded"]
        return found

    def download(self, card_format):
        """Saves the card with the page's button; the file's name and bytes."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.choose("format", card_format)
        self.browser.click("#save")
        ended = self.browser.wait_for_event("browsingContext.downloadEnd", timeout=WAIT)
        self.assertEqual(ended["status"], "complete")
        path = ended["filepath"]
        self.assertEqual(os.path.dirname(path), self.downloads)
        with open(path, "rb") as saved:
            return os.path.basename(path), saved.read()

    # The tests.

    def test_the_page_loads_in_chinese_and_shows_the_cli_card(self):
        self.script_errors()  # what earlier tests left
        self.load()
        self.assertEqual(self.browser.evaluate("document.documentElement.lang"), "zh-CN")
        self.assertEqual(self.browser.evaluate("document.title"), "个性名片制作")
        labels = self.browser.evaluate(
            "%r.map((id) => document.getElementById(id).labels[0].textContent)" % list(ROWS))
        self.assertEqual(labels, ["论坛昵称：", "论坛名称：", "论坛职位：", "联系ＱＱ：", "个性签名："])
        self.assertEqual(self.text_of("save"), "生成制作名片")
        self.wait_for_card("--sample")
        self.wait_for_card(*self.fields())
        self.screenshot("firefox-page")
        self.assertEqual(self.script_errors(), [])

    def test_typing_a_nickname_and_signature_redraws_the_preview(self):
        self.load()
        self.clear("nickname")
        self.clear("signature")
        before = self.wait_for_card(*self.fields())
        self.browser.click("#nickname")
        for key in "小明M":
            self.browser.keys(key)
            self.wait_for(lambda: self.preview() is not None and
                          pixels(self.preview()) != before, "a new preview after %r" % key)
            before = pixels(self.preview())
        self.browser.click("#signature")
        self.browser.keys("天天向上")
        self.assertEqual(self.value("nickname"), "小明M")
        self.assertEqual(self.value("signature"), "天天向上")
        self.wait_for_card(*self.fields())
        self.assertEqual(self.script_errors(), [])

    def test_the_saved_and_served_bmp_is_the_cli_card(self):
        self.load()
        self.clear("nickname")
        self.browser.keys("小明")
        self.choose("template", "2")
        self.wait_for_card(*self.fields())
        expected = cli_card(*self.fields())

        name, saved = self.download("bmp")
        self.assertEqual(name, "小明.bmp")
        self.assertEqual(len(saved), 126054)
        self.assertTrue(saved == expected, "the saved BMP differs from namecard-cli's")
        self.assertIn("交给浏览器下载", self.text_of("status"))

        # The card's own address, as the page keeps it in the address bar, gives the same bytes.
        served = base64.b64decode(self.browser.evaluate("""(async () => {
            const bytes = new Uint8Array(
                await (await fetch('/card.bmp' + location.search)).arrayBuffer());
            let text = '';
            for (let i = 0; i < bytes.length; i += 8192) {
              text += String.fromCharCode(...bytes.subarray(i, i + 8192));
            }
            return btoa(text);
        })()"""))
        self.assertTrue(served == expected, "/card.bmp%s differs from namecard-cli's" %
                        self.browser.evaluate("location.search"))

        name, saved = self.download("png")
        self.assertEqual(name, "小明.png")
        self.assertTrue(pixels(saved) == pixels(cli_card(*self.fields(), format="png")),
                        "the saved PNG's pixels differ from namecard-cli's")

    def test_an_uploaded_avatar_gives_the_cli_card_of_the_file(self):
        avatar = os.path.join(FIXTURES, "colour.jpg")
        self.load()
        self.clear("nickname")
        self.browser.keys("头像")
        self.browser.choose_files("#avatar", avatar)
        self.wait_for(lambda: self.text_of("avatar-name") == "colour.jpg", "the file's name")
        self.wait_for_card(*self.fields(), "--avatar", avatar)
        # Another template: the same avatar in that template's box.
        self.choose("template", "4")
        self.wait_for_card(*self.fields(), "--avatar", avatar)
        name, saved = self.download("bmp")
        self.assertEqual(name, "头像.bmp")
        self.assertTrue(saved == cli_card(*self.fields(), "--avatar", avatar),
                        "the saved BMP with the avatar differs from namecard-cli's")
        # Back to the default avatar: no file chosen.
        self.browser.choose_files("#avatar")
        self.wait_for_card(*self.fields())

    def test_text_under_composition_is_never_drawn_or_sent(self):
        self.load()
        self.clear("nickname")
        self.browser.keys("小")
        self.wait_for_card(*self.fields())
        self.record_card_requests()
        # Pinyin as an input method puts it in the box, key by key, before a word is chosen.
        self.browser.click("#nickname")
        self.browser.compose(["z", "zh", "zhang", "zhang'", "zhang's", "zhang'san"])
        self.wait_for(lambda: self.value("nickname") == "小zhang'san", "the pinyin in the box")
        # Another field changes meanwhile: the card is redrawn at once, with the committed text.
        self.choose("template", "2")
        self.wait_for_card("--nickname", "小", *self.fields()[2:])
        # The word is chosen: the card follows.
        self.browser.compose([], "张三")
        self.wait_for(lambda: self.value("nickname") == "小张三", "the word in the box")
        self.wait_for_card(*self.fields())
        addresses = self.browser.evaluate("window.cardRequests")
        self.assertTrue(addresses, "no card was asked for")
        for address in addresses:
            self.assertNotIn("zh", address)
            self.assertNotIn("%27", address)
        self.assertEqual(self.script_errors(), [])

    def test_a_lost_server_is_said_in_chinese_and_the_last_card_stays(self):
        server = Server()
        self.addCleanup(server.kill)
        self.load("http://127.0.0.1:%d/" % server.port)
        shown = self.wait_for_card(*self.fields())
        server.kill()
        self.browser.click("#nickname")
        self.browser.keys("丢")
        said = self.wait_for(lambda: self.text_of("status"), "a message")
        self.assertIn("无法连接服务器", said)
        self.assertNotRegex(said, "[A-Za-z]{2,}")  # Gecko's own words stay out of it
        self.assertEqual(pixels(self.preview()), shown)

    def test_the_pages_address_fills_the_fields_and_follows_them(self):
        self.load(self.url + "?template=3&nickname=%E5%BC%A0%E4%B8%89&qq=10001&r=1")
        self.assertEqual(self.value("nickname"), "张三")
        self.assertEqual(self.value("qq"), "10001")
        self.assertEqual(self.value("forum"), "")
        self.assertEqual(self.value("template"), "3")
        self.wait_for_card(*self.fields())
        # The address bar follows the fields, in the card's one spelling.
        self.wait_for(lambda: self.browser.url().endswith(
            "/?nickname=%E5%BC%A0%E4%B8%89&qq=10001&template=3"), "the card's address")
        self.browser.click("#signature")
        self.browser.keys("好")
        self.wait_for(lambda: "signature=%E5%A5%BD" in self.browser.url(),
                      "the address with the signature")
        link = self.browser.url()
        self.assertEqual(self.value("card-link"), link)
        # Opened again, the page shows the same card.
        fields = self.fields()
        self.load(link)
        self.assertEqual(self.fields(), fields)
        self.wait_for_card(*fields)


if __name__ == "__main__":
    unittest.main(verbosity=2)
