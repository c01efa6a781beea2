"""The card maker page's layout where it is hardest to keep, and the small things a user meets
while typing, in a real headless Chromium (Selenium) and Firefox ESR (WebDriver BiDi, bidi.py)
against a real namecard-server on loopback.

Layout: on a 360 x 740 phone, on the same phone with its keyboard up (the page's viewport is
what the keyboard leaves: the page asks for interactive-widget=resizes-content) and at 200%
zoom (640 x 450 CSS pixels of two device pixels each), while each field in turn has the focus,
the card is inside the viewport and nothing covers it, at its own 300 x 140 CSS pixels, drawn
pixel for pixel (device pixels compared with namecard-cli's card), the focused field is in view
and not under the card, the page needs no sideways scrolling, and the caption 论坛头像路径：
is one line. Screenshots with the focus in the QQ field land in NAMECARD_PAGE_ARTEFACTS.

Small things: an uploaded avatar and an avatar path together (the path wins, on the server as
on the page, and the page says so), Enter in a text box (saves nothing), the signature codes
(offered only for a card that loaded).
"""

import io
import math
import os
import re
import shutil
import tempfile
import unittest

from serverprocess import FIXTURES, Server, cli_card

import test_page
from bidi import TAB, Firefox
from pagewaits import ARTEFACTS, WAIT, PageWaits
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PUBLIC_URL = "http://cards.example.org/"

# Where the page is looked at: (name, CSS width, CSS height, device pixels per CSS pixel, phone).
VIEWS = [
    ("phone-360x740", 360, 740, 1, True),
    # The same phone with its keyboard up: 320 CSS pixels of keyboard and suggestions.
    ("phone-360x740-keyboard-up", 360, 420, 1, True),
    # 200% zoom of a 1280 x 900 window.
    ("zoom-200", 640, 450, 2, False),
]
# The page's controls in their keyboard order: the card must stay in view for each.
FOCUS_ORDER = ["nickname", "signature", "forum", "title", "qq", "template", "forum-avatar",
               "avatar", "format", "save"]

# What the page looks like with the focus on one control: the card's box and the control's in
# CSS pixels of the viewport, what is drawn at their centres, the caption's lines.
MEASURE_SCRIPT = """(focusId) => {
  const card = document.getElementById('card');
  const focused = document.activeElement;
  const shown = focused.id === 'avatar' ? focused.labels[0] : focused;  // the file field's button
  const edges = (r) => [r.left, r.top, r.right, r.bottom];
  const onTop = (element) => {
    const r = element.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit === element || element.contains(hit);
  };
  const caption = document.querySelector('label[for="forum-avatar"]');
  const range = document.createRange();
  range.selectNodeContents(caption);
  const lineTops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
  // One line of the caption's own style: the same label holding one character.
  const oneLine = caption.cloneNode(false);
  oneLine.removeAttribute('for');
  oneLine.textContent = '论';
  caption.after(oneLine);
  const lineHeight = oneLine.getBoundingClientRect().height;
  oneLine.remove();
  const canvas = card.parentElement;
  return {
    focused: focused.id,
    card: edges(card.getBoundingClientRect()),
    preview: edges(card.closest('section').getBoundingClientRect()),
    cardOnTop: onTop(card),
    natural: [card.naturalWidth, card.naturalHeight],
    control: edges(shown.getBoundingClientRect()),
    controlOnTop: onTop(shown),
    viewport: [window.innerWidth, window.innerHeight],
    pageWidth: document.documentElement.scrollWidth,
    boxScrolls: canvas.scrollWidth > canvas.clientWidth,
    ratio: window.devicePixelRatio,
    caption: caption.getBoundingClientRect().height,
    captionLines: lineTops.size,
    lineHeight,
  };
}"""


def multipart(fields, files):
    """A multipart/form-data body: (content type, bytes). files: {name: (file name, bytes)}."""
    boundary = "namecardLayoutBoundary7"
    body = io.BytesIO()
    for name, value in fields.items():
        body.write(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" %
                    (boundary, name, value)).encode())
    for name, (file_name, data) in files.items():
        body.write(("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                    "Content-Type: application/octet-stream\r\n\r\n" %
                    (boundary, name, file_name)).encode())
        body.write(data + b"\r\n")
    body.write(("--%s--\r\n" % boundary).encode())
    return "multipart/form-data; boundary=" + boundary, body.getvalue()


class LayoutChecks:
    """What must hold in each view, for either browser: `measure(focus_id)` gives the
    MEASURE_SCRIPT's answer, `device_screenshot()` the viewport's device pixels as PNG."""

    def check_view(self, view, focus_id, seen):
        name, width, height, ratio, _ = view
        where = "%s, focus in %s" % (name, focus_id)
        self.assertEqual(seen["focused"], focus_id, where)
        self.assertEqual(seen["viewport"], [width, height], where)
        self.assertEqual(seen["ratio"], ratio, where)
        left, top, right, bottom = seen["card"]
        # Inside the viewport, on top of whatever else is there.
        self.assertGreaterEqual(left, 0, where)
        self.assertGreaterEqual(top, 0, where)
        self.assertLessEqual(right, width, where)
        self.assertLessEqual(bottom, height, where)
        self.assertTrue(seen["cardOnTop"], "something covers the card: " + where)
        # At its own size, not scaled to fit.
        self.assertEqual((right - left, bottom - top), (300, 140), where)
        self.assertEqual(seen["natural"], [300, 140], where)
        # The control with the focus is in view too, not under the card's box (with the
        # message that the preview may show under the card).
        c_left, c_top, c_right, c_bottom = seen["control"]
        self.assertGreaterEqual(c_top, 0, where)
        self.assertLessEqual(c_bottom, height + 0.5, where)
        p_left, p_top, p_right, p_bottom = seen["preview"]
        apart = c_top >= p_bottom or c_bottom <= p_top or c_left >= p_right or c_right <= p_left
        self.assertTrue(apart, "the focused control is under the preview: %s (%s, preview %s)"
                        % (where, seen["control"], seen["preview"]))
        self.assertTrue(seen["controlOnTop"], "something covers the focused control: " + where)
        # No sideways scrolling of the page; the caption on one line.
        self.assertLessEqual(seen["pageWidth"], width, where)
        self.assertEqual(seen["captionLines"], 1, where)
        self.assertLess(seen["caption"], 1.5 * seen["lineHeight"], where)

    def check_sharp(self, screenshot_png, seen, expected_card_png, name):
        """The card's device pixels in the screenshot are namecard-cli's card, each of its
        pixels a whole block of device pixels: no blur, no fractional scaling."""
        from PIL import Image
        ratio = int(seen["ratio"])
        with Image.open(io.BytesIO(expected_card_png)) as card:
            expected = card.convert("RGB").resize((300 * ratio, 140 * ratio), Image.NEAREST)
        # The browser snaps a box at half a CSS pixel to a device pixel, maybe the next one.
        x, y = (edge * ratio for edge in seen["card"][:2])
        with Image.open(io.BytesIO(screenshot_png)) as shot:
            shot = shot.convert("RGB")
            for left in range(math.floor(x) - 1, math.ceil(x) + 2):
                for top in range(math.floor(y) - 1, math.ceil(y) + 2):
                    shown = shot.crop((left, top, left + 300 * ratio, top + 140 * ratio))
                    if shown.tobytes() == expected.tobytes():
                        return
        shown.save(os.path.join(ARTEFACTS, "layout-%s-card-shown.png" % name))
        expected.save(os.path.join(ARTEFACTS, "layout-%s-card-expected.png" % name))
        self.fail("the card on screen is not namecard-cli's pixel for pixel in %s (at %s)" %
                  (name, seen["card"]))


class ChromiumLayoutTest(PageWaits, unittest.TestCase, LayoutChecks):
    # The page-driving helpers of the page's main Chromium test.
    load = test_page.PageTest.load
    find = test_page.PageTest.find
    text_of = test_page.PageTest.text_of
    fields = test_page.PageTest.fields
    preview = test_page.PageTest.preview
    preview_pixels = test_page.PageTest.preview_pixels
    check_card_shown = test_page.PageTest.check_card_shown
    wait_for_settled_preview = test_page.PageTest.wait_for_settled_preview
    screenshot = test_page.PageTest.screenshot
    choose_file = test_page.PageTest.choose_file
    download = test_page.PageTest.download
    type_into = test_page.PageTest.type_into
    clear = test_page.PageTest.clear

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="namecard-layout-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        os.makedirs(ARTEFACTS, exist_ok=True)
        cls.avatar_root = os.path.join(cls.scratch, "avatars")
        os.makedirs(os.path.join(cls.avatar_root, "members"))
        # Another picture than any uploaded here, so that the card shows which one it has.
        cls.folder_avatar = os.path.join(cls.avatar_root, "members", "7.png")
        shutil.copy(os.path.join(FIXTURES, "rgba16-interlaced.png"), cls.folder_avatar)
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.makedirs(cls.downloads)
        cls.server = Server("--avatar-root", cls.avatar_root, "--public-url", PUBLIC_URL)
        cls.addClassCleanup(cls.server.kill)
        cls.url = "http://127.0.0.1:%d/" % cls.server.port
        cls.driver = test_page.start_chromium(os.path.join(cls.scratch, "profile"))
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.set_script_timeout(WAIT)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})

    def measure(self):
        return self.driver.execute_script("return (%s)()" % MEASURE_SCRIPT)

    def emulate(self, width, height, ratio, phone):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": phone})

    # Layout.

    def test_the_card_stays_in_view_at_its_own_pixels_while_each_control_has_the_focus(self):
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        for view in VIEWS:
            name = view[0]
            with self.subTest(name):
                self.emulate(*view[1:])
                self.load()
                expected = cli_card(*self.fields(), format="png")
                self.wait_for_card(*self.fields())
                self.driver.execute_script("document.getElementById('nickname').focus()")
                for index, control in enumerate(FOCUS_ORDER):
                    if index:
                        ActionChains(self.driver).send_keys(Keys.TAB).perform()
                    # The browser scrolls the focused control into view (smoothly, maybe).
                    seen = self.wait_for(lambda: self.settled(control), "the focus in " + control)
                    self.check_view(view, control, seen)
                    if control == "qq":
                        shot = self.driver.get_screenshot_as_png()
                        with open(os.path.join(ARTEFACTS, "layout-%s-qq.png" % name), "wb") as out:
                            out.write(shot)
                        self.check_sharp(shot, seen, expected, name)

    def settled(self, control):
        """The measures once the focus is on `control` and two of them a frame apart agree."""
        first = self.measure()
        if first["focused"] != control:
            return None
        self.driver.execute_async_script(
            "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        return first if self.measure() == first else None

    def test_a_message_under_the_card_leaves_the_focused_field_in_view(self):
        """The preview grows by the lines of a message (a refused avatar path, in a sentence
        that takes two or three lines on a phone): the fields still come into view below it."""
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        view = VIEWS[1]
        self.emulate(*view[1:])
        self.load()
        self.wait_for_card(*self.fields())
        self.type_path("../outside.jpg")
        self.wait_for(lambda: "（400）" in self.text_of("status"), "the server's refusal")
        self.driver.execute_script("document.getElementById('nickname').focus()")
        # Down the form and back up it (Shift+Tab), where the browser scrolls each field only
        # as far as the top of the viewport less the room the page keeps for the preview.
        backwards = list(reversed(FOCUS_ORDER))[1:]
        for index, control in enumerate(FOCUS_ORDER + backwards):
            if index >= len(FOCUS_ORDER):
                ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(
                    Keys.SHIFT).perform()
            elif index:
                ActionChains(self.driver).send_keys(Keys.TAB).perform()
            seen = self.wait_for(lambda: self.settled(control), "the focus in " + control)
            self.assertGreater(seen["preview"][3] - seen["card"][3], 40)  # the message shows
            self.check_view(view, control, seen)
            if control == "qq" and index < len(FOCUS_ORDER):
                self.screenshot("layout-phone-keyboard-up-message-qq")

    def test_a_narrower_phone_scrolls_the_cards_box_not_the_page_and_keeps_the_card_whole(self):
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        self.emulate(320, 640, 1, True)
        self.load()
        self.wait_for_card(*self.fields())
        seen = self.measure()
        self.assertLessEqual(seen["pageWidth"], 320)
        self.assertTrue(seen["boxScrolls"])
        left, top, right, bottom = seen["card"]
        self.assertEqual((right - left, bottom - top), (300, 140))
        # Scrolled to either end inside its box, the card shows its edge.
        for end, edge in (("0", 0), ("1e6", 2)):
            box = self.driver.execute_script("""
                const canvas = document.getElementById('card').parentElement;
                canvas.scrollLeft = Number(arguments[0]);
                const r = document.getElementById('card').getBoundingClientRect();
                const c = canvas.getBoundingClientRect();
                return [r.left, r.right, c.left, c.right];""", end)
            self.assertGreaterEqual(box[0], box[2] if edge == 0 else -1e9, box)
            self.assertLessEqual(box[1], box[3] if edge == 2 else 1e9, box)
        self.screenshot("layout-phone-320-card-box")

    # Small things.

    def test_an_avatar_path_wins_over_an_upload_and_the_page_says_so(self):
        upload = os.path.abspath(os.path.join(FIXTURES, "colour.jpg"))
        self.load()
        self.clear("nickname")
        self.type_into("nickname", "两个头像")
        self.choose_file(upload)
        self.wait_for_card(*self.fields(), "--avatar", upload)
        used = self.find("avatar-used")
        self.assertFalse(used.is_displayed())

        self.type_into("forum-avatar", "members/7.png")
        self.wait_for_card(*self.fields(), "--avatar", self.folder_avatar)
        self.wait_for(used.is_displayed, "what the page says of the two avatars")
        said = self.text_of("avatar-used")
        self.assertIn("论坛头像路径", said)
        self.assertIn("colour.jpg", said)
        self.assertEqual(re.findall(r"[A-Za-z]{2,}", said.replace("colour.jpg", "")), [], said)
        # The upload's name stays beside the button, with the sentence under it.
        self.assertEqual(self.text_of("avatar-name"), "colour.jpg")
        self.screenshot("layout-two-avatars")
        # What the page saves, and what the server makes of the plain form with both.
        fields = self.fields()
        name, saved = self.download("bmp")
        self.assertTrue(saved == cli_card(*fields, "--avatar", self.folder_avatar),
                        "the saved card is not the folder avatar's")
        form = dict(zip((f[2:] for f in fields[0::2]), fields[1::2]), format="bmp")
        form["avatar-path"] = "members/7.png"
        with open(upload, "rb") as picture:
            content_type, body = multipart(form, {"avatar": ("colour.jpg", picture.read())})
        status, _, answer = self.server.request("POST", "/card", body,
                                                {"Content-Type": content_type})
        self.assertEqual(status, 200)
        self.assertTrue(answer == saved, "the server's card for the form with both differs")

        # The path emptied, the upload is the card's avatar again and the sentence goes.
        self.clear("forum-avatar")
        self.wait_for_card(*self.fields(), "--avatar", upload)
        self.wait_for(lambda: not used.is_displayed(), "the sentence gone")

    def test_enter_in_a_text_box_saves_nothing_and_the_button_saves(self):
        self.load()
        self.wait_for_settled_preview()
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.execute_script("""
            window.submits = 0;
            document.addEventListener('submit', () => { window.submits++; }, true);""")
        for box in ("nickname", "signature", "forum", "title", "qq", "forum-avatar"):
            self.find(box).send_keys(Keys.ENTER)
        # A key after the Enters: once its card is drawn, any Enter's work would have begun.
        self.type_into("nickname", "回")
        self.wait_for_card(*self.fields())
        self.assertEqual(self.driver.execute_script("return window.submits"), 0)
        self.assertEqual(os.listdir(self.downloads), [])
        self.assertNotIn("下载", self.text_of("status"))
        # The button still saves (and the counter sees it).
        name, saved = self.download("bmp")
        self.assertEqual(self.driver.execute_script("return window.submits"), 1)
        self.assertTrue(saved == cli_card(*self.fields()))

    def codes(self):
        return [self.find(area).get_property("value")
                for area in ("code-bbcode", "code-html", "code-markdown")]

    def copy_buttons_enabled(self):
        return [button.is_enabled() for button in
                self.driver.find_elements(By.CSS_SELECTOR, "#codes button[data-copy]")]

    def type_path(self, path):
        self.driver.execute_script("""
            const field = document.getElementById('forum-avatar');
            field.value = arguments[0];  // pasted whole
            field.dispatchEvent(new Event('input'));""", path)

    def test_signature_codes_are_offered_only_for_a_card_that_loaded(self):
        self.load()
        self.type_path("members/7.png")
        self.wait_for_card(*self.fields(), "--avatar", self.folder_avatar)
        self.wait_for(lambda: "avatar=members/7.png[/img]" in self.codes()[0], "the codes")
        self.assertEqual(self.copy_buttons_enabled(), [True, True, True])
        shown = self.preview_pixels()

        # An address the server refuses (400): no codes for it, and none left from before.
        self.type_path("../outside.jpg")
        self.wait_for(lambda: "（400）" in self.text_of("status"), "the server's refusal")
        self.wait_for(lambda: self.codes() == ["", "", ""], "the codes withdrawn")
        self.assertEqual(self.copy_buttons_enabled(), [False, False, False])
        said = self.text_of("copy-status")
        self.assertRegex(said, r"[\u4e00-\u9fff]")
        self.assertEqual(re.findall(r"[A-Za-z]{2,}", said), [], said)
        self.assertEqual(self.preview_pixels(), shown)  # the last card stays
        self.screenshot("layout-no-codes-for-a-refused-card")

        # A card that loads again: its codes.
        self.type_path("members/none.png")  # not there yet: the default avatar, a card all the same
        self.wait_for(lambda: "avatar=members/none.png[/img]" in self.codes()[0], "the codes")
        self.assertEqual(self.copy_buttons_enabled(), [True, True, True])
        self.assertEqual(self.text_of("copy-status"), "")


class FirefoxLayoutTest(PageWaits, unittest.TestCase, LayoutChecks):
    """The same views in Firefox ESR: its own layout engine, its own scrolling into view."""
    artefact_prefix = "layout-firefox-"

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="namecard-layout-firefox-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        os.makedirs(ARTEFACTS, exist_ok=True)
        avatar_root = os.path.join(cls.scratch, "avatars")
        os.makedirs(avatar_root)
        cls.server = Server("--avatar-root", avatar_root, "--public-url", PUBLIC_URL)
        cls.addClassCleanup(cls.server.kill)
        cls.url = "http://127.0.0.1:%d/" % cls.server.port
        cls.browser = Firefox(cls.scratch)
        cls.addClassCleanup(cls.browser.close)

    def screenshot(self, name):
        self.browser.screenshot(os.path.join(ARTEFACTS, name + ".png"))

    def settled(self, control):
        first = self.browser.call("(f) => (%s)(f)" % MEASURE_SCRIPT, control)
        if first["focused"] != control or first["natural"] != [300, 140]:
            return None
        self.browser.evaluate(
            "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")
        second = self.browser.call("(f) => (%s)(f)" % MEASURE_SCRIPT, control)
        return first if second == first else None

    def test_the_card_stays_in_view_at_its_own_pixels_while_each_control_has_the_focus(self):
        for view in VIEWS:
            name, width, height, ratio, _ = view
            with self.subTest(name):
                self.browser.command("browsingContext.setViewport", {
                    "context": self.browser.context, "viewport": {"width": width, "height": height},
                    "devicePixelRatio": ratio})
                self.browser.navigate(self.url)
                self.wait_for(lambda: self.browser.evaluate(
                    "document.getElementById('card').src.startsWith('blob:')"), "the page's card")
                self.browser.evaluate("document.getElementById('nickname').focus()")
                for index, control in enumerate(FOCUS_ORDER):
                    if index:
                        self.browser.keys(TAB)
                    seen = self.wait_for(lambda: self.settled(control), "the focus in " + control)
                    self.check_view(view, control, seen)
                    if control == "qq":
                        self.browser.screenshot(
                            os.path.join(ARTEFACTS, "layout-firefox-%s-qq.png" % name))


if __name__ == "__main__":
    unittest.main(verbosity=2)
