"""avatar= names a file inside --avatar-root and nothing else: every way out is refused with
400, whatever the file outside holds."""

import os
import shutil
import tempfile
import unittest
from urllib.parse import unquote

from serverprocess import FIXTURES, ServerTestCase, card_target


class AvatarFolderTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        # outside/secret.jpg is a real picture next to the folder: a way out would draw it.
        cls.top = tempfile.mkdtemp()
        cls.folder = os.path.join(cls.top, "avatars")
        os.makedirs(os.path.join(cls.folder, "members"))
        os.mkdir(os.path.join(cls.top, "outside"))
        secret = os.path.join(cls.top, "outside", "secret.jpg")
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"), secret)
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"), os.path.join(cls.folder, "members"))
        os.symlink(secret, os.path.join(cls.folder, "absolute-link.jpg"))
        os.symlink("../outside/secret.jpg", os.path.join(cls.folder, "relative-link.jpg"))
        os.symlink("../outside", os.path.join(cls.folder, "outside-dir"))
        os.symlink("members/colour.jpg", os.path.join(cls.folder, "inside-link.jpg"))
        os.symlink("/etc/passwd", os.path.join(cls.folder, "passwd"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)

    def setUp(self):
        self.server = self.start_server("--avatar-root", self.folder)

    def test_ways_out_of_the_folder_are_refused(self):
        ways_out = [
            "../outside/secret.jpg",
            "members/../../outside/secret.jpg",
            "..",
            "%2e%2e/outside/secret.jpg",
            "%2E%2E%2Foutside%2Fsecret.jpg",
            ".%2e/outside/secret.jpg",
            "/etc/passwd",
            "%2Fetc%2Fpasswd",
            "absolute-link.jpg",
            "relative-link.jpg",
            "outside-dir/secret.jpg",
            "passwd",
            "members/colour.jpg%00.png",
            "%00",
        ]
        for avatar in ways_out:
            # As written (a way out found from the name alone is refused before the 308 to
            # the canonical address), and at the canonical address itself.
            for target in ("/card.bmp?avatar=" + avatar,
                           card_target("bmp", avatar=unquote(avatar, errors="strict"))):
                with self.subTest(target=target):
                    status, headers, body = self.server.follow(target)
                    self.assertEqual(status, 400, body[:100])
                    self.assertIn("avatar", body.decode())
                    self.assertEqual(headers["cache-control"], "no-store")

    def test_names_inside_the_folder_are_drawn(self):
        _, _, direct = self.server.get(card_target("bmp", avatar="members/colour.jpg"))
        _, _, default = self.server.get(card_target("bmp"))
        self.assertFalse(direct == default, "the avatar was not drawn")
        for avatar in ("inside-link.jpg", "./members/colour.jpg", "members//colour.jpg",
                       "members/./colour.jpg"):
            with self.subTest(avatar=avatar):
                status, headers, body = self.server.get(card_target("bmp", avatar=avatar))
                self.assertEqual(status, 200)
                self.assertNotIn("x-avatar-problem", headers)
                self.assertTrue(body == direct, "another card")
        # An encoded / is the same path, at the address that keeps it as it is.
        status, headers, _ = self.server.get("/card.bmp?avatar=members%2Fcolour.jpg&template=1")
        self.assertEqual(status, 308)
        self.assertEqual(headers["location"], "/card.bmp?template=1&avatar=members/colour.jpg")

    def test_without_an_avatar_folder_no_avatar_is_read(self):
        server = self.start_server()
        status, _, body = server.get(card_target(avatar="members/colour.jpg"))
        self.assertEqual(status, 400)
        self.assertIn("no avatar folder", body.decode())


if __name__ == "__main__":
    unittest.main()
