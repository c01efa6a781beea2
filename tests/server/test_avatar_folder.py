"""avatar= names a file inside --avatar-root and nothing else: every way out is refused with
400, whatever the file outside holds."""

import os
import shutil
import tempfile
import unittest

from serverprocess import FIXTURES, ServerTestCase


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
            with self.subTest(avatar=avatar):
                status, headers, body = self.server.get("/card.bmp?avatar=" + avatar)
                self.assertEqual(status, 400, body[:100])
                self.assertIn("avatar", body.decode())
                self.assertEqual(headers["cache-control"], "no-store")

    def test_names_inside_the_folder_are_drawn(self):
        _, _, direct = self.server.get("/card.bmp?avatar=members/colour.jpg")
        _, _, default = self.server.get("/card.bmp")
        self.assertFalse(direct == default, "the avatar was not drawn")
        for avatar in ("inside-link.jpg", "./members/colour.jpg", "members//colour.jpg",
                       "members/./colour.jpg", "members%2Fcolour.jpg"):
            with self.subTest(avatar=avatar):
                status, headers, body = self.server.get("/card.bmp?avatar=" + avatar)
                self.assertEqual(status, 200)
                self.assertNotIn("x-avatar-problem", headers)
                self.assertTrue(body == direct, "another card")

    def test_without_an_avatar_folder_no_avatar_is_read(self):
        server = self.start_server()
        status, _, body = server.get("/card.png?avatar=members/colour.jpg")
        self.assertEqual(status, 400)
        self.assertIn("no avatar folder", body.decode())


if __name__ == "__main__":
    unittest.main()
