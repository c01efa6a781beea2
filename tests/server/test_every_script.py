#!/usr/bin/python3
"""Names in every script and emoji make the same card, and the same cache tag, whatever other
fonts the machine has.

Each string is drawn by namecard-cli and served by namecard-server twice: once on a machine
that has only the fonts the cards are drawn from, once on one that has every font installed
here with GNU Unifont (which covers nearly every script, and more than the card's fonts do)
put first for every fontconfig request. A card that took a single glyph from whatever
fontconfig offers would differ between the two.
"""

import os
import subprocess
import tempfile
import unittest

from serverprocess import ServerTestCase, card_target, cli_card

# A dozen scripts and the kinds of emoji, and characters that no font of the cards draws.
STRINGS = [
    "小明 Ming",
    "Ελληνικά Русский",
    "ひらがな 안녕하세요",
    "Tiếng Việt",
    "مرحبا بالعالم",
    "שָׁלוֹם עולם",
    "नमस्ते",
    "สวัสดีครับ",
    "বাংলা வணக்கம்",
    "გამარჯობა Բարեւ ሰላም",
    "小明😀🎉",
    "👨\u200d👩\u200d👧 👍🏽 🇨🇳 1\ufe0f\u20e3",
    "🏳\ufe0f\u200d🌈 \u2764\ufe0f \u2764\ufe0e",
    "a\u0378b \u1100\u1161",
]

FONTS = "/usr/share/fonts"


def write_config(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as config:
        config.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                     "<fontconfig>\n%s\n<cachedir>%s</cachedir>\n</fontconfig>\n"
                     % (body, os.path.join(folder, "cache")))
    return path


def environment(config):
    env = dict(os.environ)
    env["FONTCONFIG_FILE"] = config
    return env


def fc_match(config, pattern):
    result = subprocess.run(["fc-match", "-f", "%{family[0]}", pattern], env=environment(config),
                            capture_output=True, text=True, timeout=120, check=True)
    return result.stdout


class EveryScriptTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        # Only the packages the cards are drawn from, with the system's rendering settings.
        cls.bare = write_config(folder, "bare.conf", "\n".join([
            '<include ignore_missing="yes">/etc/fonts/conf.d</include>',
            "<dir>%s/truetype/wqy</dir>" % FONTS,
            "<dir>%s/truetype/noto</dir>" % FONTS,
        ]))
        # Everything installed, and Unifont before anything for every request.
        cls.crowded = write_config(folder, "crowded.conf", "\n".join([
            "<include>/etc/fonts/fonts.conf</include>",
            '<match target="pattern"><edit name="family" mode="prepend" binding="strong">'
            "<string>Unifont</string></edit></match>",
        ]))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_two_machines_differ_in_what_fontconfig_offers(self):
        # Hangul jamo: no font of the cards has it, Unifont does.
        self.assertEqual(fc_match(self.crowded, "sans-serif:charset=1100"), "Unifont")
        self.assertNotEqual(fc_match(self.bare, "sans-serif:charset=1100"), "Unifont")
        self.assertEqual(fc_match(self.crowded, "WenQuanYi Micro Hei"), "Unifont")

    def test_cli_and_service_draw_every_string_alike_on_both_machines(self):
        servers = {name: self.start_server("--threads", "2", env=environment(config))
                   for name, config in (("bare", self.bare), ("crowded", self.crowded))}
        for text in STRINGS:
            with self.subTest(text=text):
                cards = {}
                tags = set()
                for name, config in (("bare", self.bare), ("crowded", self.crowded)):
                    cards["cli " + name] = cli_card("--template", "1", "--nickname", text,
                                                    env=environment(config))
                    status, headers, body = servers[name].get(card_target("bmp", nickname=text))
                    self.assertEqual(status, 200, body[:200])
                    cards["service " + name] = body
                    tags.add(headers["etag"])
                reference = cards["cli bare"]
                self.assertEqual(len(reference), 126054)
                for name, card in cards.items():
                    self.assertTrue(card == reference, "%s draws other pixels" % name)
                self.assertEqual(len(tags), 1, tags)


if __name__ == "__main__":
    unittest.main()
