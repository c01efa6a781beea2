"""Decompression bombs against the real server while ordinary readers fetch cards: every bomb
is refused from its header (422, or 429 when the upload queue is full), the readers' cards
keep coming quickly, and the server's memory never grows towards what a bomb declares.

The bombs are small files that declare huge pictures: a 35-byte GIF of 10000 x 10000, a PNG
of 10000 x 10000 zeros (real, valid data, about 97 KB), and a progressive JPEG of about 630
bytes whose frame header says 60000 x 60000."""

import io
import struct
import sys
import threading
import time
import unittest
import zlib

from serverprocess import (ServerTestCase, card_target, gif_bomb, in_parallel, jpeg_bomb,
                           png_bomb)
from test_upload import form

DEFAULT_PIXEL_CAP = 25000000


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


BOMB_COUNT = 20
READERS = 3
MIN_READS = 200  # enough answers for a p99 that means something
P99_LIMIT = 0.250
MEMORY_LIMIT = 300 * 1024 * 1024
TOTAL_DEADLINE = 150


class HostileLoadTest(ServerTestCase):
    def test_bombs_are_refused_while_ordinary_cards_keep_coming(self):
        server = self.start_server("--threads", "2")
        started = time.monotonic()
        bombs = [("gif", gif_bomb()), ("png", png_bomb()), ("jpeg", jpeg_bomb())]

        latencies = []
        bad_reads = []
        lock = threading.Lock()
        stop = threading.Event()

        def read_cards(reader):
            number = 0
            while not stop.is_set() and time.monotonic() - started < TOTAL_DEADLINE:
                number += 1
                target = card_target(nickname="reader%d-%d" % (reader, number))
                before = time.monotonic()
                try:
                    status, _, body = server.get(target)
                except OSError as error:
                    status, body = repr(error), b""
                elapsed = time.monotonic() - before
                with lock:
                    latencies.append(elapsed)
                    if status != 200 or not body.startswith(b"\x89PNG"):
                        bad_reads.append((target, status, body[:100]))

        readers = [threading.Thread(target=read_cards, args=(n,), daemon=True)
                   for n in range(READERS)]
        for reader in readers:
            reader.start()
        self.addCleanup(stop.set)
        self.wait_until(lambda: len(latencies) >= READERS, started)

        def upload(index):
            kind, data = bombs[index % len(bombs)]
            route = "/avatar" if index % 2 else "/card"
            fields = [("template", "1")] if route == "/avatar" else [("nickname", "bomb")]
            content_type, body = form(fields, [("avatar", "bomb." + kind, data)])

            def run():
                status, headers, answer = server.request(
                    "POST", route, body=body, headers={"Content-Type": content_type})
                return kind, route, status, headers, answer
            return run

        answers = in_parallel([upload(index) for index in range(BOMB_COUNT)],
                              timeout=TOTAL_DEADLINE)
        self.wait_until(lambda: len(latencies) >= MIN_READS, started)
        stop.set()
        for reader in readers:
            reader.join(max(0.0, started + TOTAL_DEADLINE - time.monotonic()))
            self.assertFalse(reader.is_alive(), "a reader did not end")

        refused = {422: 0, 429: 0}
        for kind, route, status, headers, body in answers:
            with self.subTest(kind=kind, route=route):
                self.assertIn(status, (422, 429), body[:200])
                refused[status] += 1
                self.assertEqual(headers["cache-control"], "no-store")
                self.assertTrue(headers["content-type"].startswith("text/plain"))
                if status == 422:
                    self.assertIn("TooManyPixels", body.decode())
                    self.assertIn("at most %d pixels" % DEFAULT_PIXEL_CAP, body.decode())
                else:
                    self.assertEqual(headers["retry-after"], "1")
        self.assertGreater(refused[422], 0, "no bomb reached the pixel cap: nothing tested")

        self.assertEqual(bad_reads, [])
        p99 = percentile(latencies, 0.99)
        self.assertLess(p99, P99_LIMIT, "p99 of %d ordinary cards" % len(latencies))
        peak = server.peak_memory_bytes()
        print("hostile load: %d bombs (%d refused 422, %d 429), %d ordinary cards, p99 %.1f ms, "
              "VmHWM %.1f MB" % (len(answers), refused[422], refused[429], len(latencies),
                                 p99 * 1000, peak / 1048576), file=sys.stderr)
        self.assertLess(peak, MEMORY_LIMIT, "VmHWM %.1f MB" % (peak / 1048576))
        # Still serving, and the memory figure was the live process's.
        self.assertEqual(server.get("/healthz")[0], 200)
        self.assertIsNone(server.process.poll())

    def wait_until(self, condition, started):
        while not condition():
            self.assertLess(time.monotonic() - started, TOTAL_DEADLINE, "out of time")
            time.sleep(0.01)


class BombBytesTest(unittest.TestCase):
    """The bombs are what they claim to be, read by Pillow and zlib, not by our decoders."""

    def test_the_png_is_a_valid_picture_of_a_hundred_million_zeros(self):
        png = png_bomb()
        width, height = struct.unpack(">II", png[16:24])
        self.assertEqual((width, height), (10000, 10000))
        start = png.index(b"IDAT") + 4
        length = struct.unpack(">I", png[start - 8:start - 4])[0]
        raw = zlib.decompress(png[start:start + length])
        self.assertEqual(len(raw), 10000 * 10001)
        self.assertEqual(raw.count(0), len(raw))

    def test_the_gif_and_jpeg_declare_their_sizes(self):
        from PIL import Image
        # Only the headers are read here: Pillow's own bomb check would stop at the size.
        self.addCleanup(setattr, Image, "MAX_IMAGE_PIXELS", Image.MAX_IMAGE_PIXELS)
        Image.MAX_IMAGE_PIXELS = None
        for data, size in ((gif_bomb(), (10000, 10000)), (jpeg_bomb(), (60000, 60000))):
            with self.subTest(size=size):
                with Image.open(io.BytesIO(data)) as picture:
                    self.assertEqual(picture.size, size)


if __name__ == "__main__":
    unittest.main()
