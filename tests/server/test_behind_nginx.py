"""Scaling out: scripts/serve-behind-nginx runs two replicas behind nginx with the shipped
site. A card asked for twice is rendered once (the second comes from nginx's cache, which the
replicas' /metrics show), a burst for a new card renders it once, and with one replica killed
every request still gets its card. Through the site: a 4.5 MB photo uploads, a card drawn
while its avatar could not be read is never stored, the access log holds no query, a forum
page's 60 new cards pass the per-client limit while a flood of new cards meets it (cache hits
never do), other spellings of a card are sent to its one URL, and signed URLs work."""

import base64
import hashlib
import hmac
import http.client
import io
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import uuid

from serverprocess import REQUEST_TIMEOUT, SERVER, exchange, in_parallel

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "serve-behind-nginx")

# The script gives each replica and nginx 30 s to come up, and 15 s to stop.
START_TIMEOUT = 120
STOP_TIMEOUT = 30


class Site:
    """scripts/serve-behind-nginx running: the address of its nginx, its replicas (name ->
    (url, pid)) and nginx's access log. stop() ends all of it, whatever state it is in."""

    def __init__(self, *arguments):
        self.stderr = tempfile.TemporaryFile()
        # A session of its own: the script, nginx and the replicas are one process group.
        self.script = subprocess.Popen([SCRIPT, "--server", SERVER, *arguments],
                                       stdout=subprocess.PIPE, stderr=self.stderr,
                                       start_new_session=True)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read_lines, daemon=True)
        self.reader.start()
        self.replicas = {}
        self.nginx_pid = None
        self.port = None
        self.access_log = None

    def _read_lines(self):
        for line in self.script.stdout:
            self.lines.put(line.decode(errors="replace").rstrip("\n"))
        self.lines.put(None)

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")[-4000:]

    def wait_until_ready(self):
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("serve-behind-nginx not ready within %d s: %s"
                                     % (START_TIMEOUT, self.stderr_text()))
            try:
                line = self.lines.get(timeout=remaining)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("serve-behind-nginx ended before it was ready: %s"
                                     % self.stderr_text())
            found = re.fullmatch(r"(replica \d+|nginx) http://127\.0\.0\.1:(\d+)/ pid (\d+)", line)
            if found and found.group(1) == "nginx":
                self.port, self.nginx_pid = int(found.group(2)), int(found.group(3))
            elif found:
                self.replicas[found.group(1)] = ("http://127.0.0.1:%s/" % found.group(2),
                                                 int(found.group(3)))
            elif line.startswith("access log "):
                self.access_log = line[len("access log "):]
            elif line == "ready":
                if self.port is None or self.access_log is None or not self.replicas:
                    raise AssertionError("serve-behind-nginx said ready without naming nginx, "
                                         "its log and the replicas")
                return

    def stop(self):
        if self.script.poll() is None:
            try:
                os.killpg(self.script.pid, signal.SIGTERM)
                self.script.wait(STOP_TIMEOUT)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        # Whatever is left of the group (the script stuck, or killed before it could stop the
        # others): killed. Until the script is reaped its id names this group and no other.
        try:
            os.killpg(self.script.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.script.wait(STOP_TIMEOUT)
        self.reader.join(STOP_TIMEOUT)
        self.script.stdout.close()
        self.stderr.close()

    def request(self, method, target, body=None, headers=None, connection=None):
        """One request to nginx: (status, headers as a dict, body). A 308 is not followed."""
        own = connection is None
        if own:
            connection = self.connection()
        try:
            return exchange(connection, method, target, body, headers)
        finally:
            if own:
                connection.close()

    def get(self, target, headers=None):
        return self.request("GET", target, headers=headers)

    def connection(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=REQUEST_TIMEOUT)

    def renders(self):
        """Cards the live replicas have answered with 200, by their /metrics."""
        total = 0
        for url, pid in self.replicas.values():
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                continue
            port = int(re.search(r":(\d+)/$", url).group(1))
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=REQUEST_TIMEOUT)
            try:
                connection.request("GET", "/metrics")
                text = connection.getresponse().read()
            finally:
                connection.close()
            for count in re.findall(rb'^namecard_requests_total\{route="card\.(?:png|bmp)",'
                                    rb'status="200"\} (\d+)$', text, re.MULTILINE):
                total += int(count)
        return total


def multipart(fields, file_name, file_bytes, file_type="image/jpeg"):
    """A multipart/form-data body with the fields and an avatar file: (content type, body)."""
    boundary = "namecard-" + uuid.uuid4().hex
    body = io.BytesIO()
    for name, value in fields.items():
        body.write(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n"
                    % (boundary, name, value)).encode())
    body.write(("--%s\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"%s\"\r\n"
                "Content-Type: %s\r\n\r\n" % (boundary, file_name, file_type)).encode())
    body.write(file_bytes)
    body.write(("\r\n--%s--\r\n" % boundary).encode())
    return "multipart/form-data; boundary=" + boundary, body.getvalue()


def noise_jpeg(width, height, seed):
    """A real JPEG of random pixels, which does not compress: about 4 bytes a pixel."""
    from PIL import Image
    generator = random.Random(seed)
    picture = Image.frombytes("RGB", (width, height), generator.randbytes(width * height * 3))
    out = io.BytesIO()
    picture.save(out, "JPEG", quality=100, subsampling=0)
    return out.getvalue()


def wait_for(condition, what, timeout=REQUEST_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %d s" % (what, timeout))
        time.sleep(0.02)


class BehindNginxTest(unittest.TestCase):
    def start_site(self, *arguments):
        site = Site(*arguments)
        self.addCleanup(site.stop)
        site.wait_until_ready()
        return site

    def test_the_second_request_is_served_from_the_cache(self):
        site = self.start_site()
        url = "/card.png?nickname=cached&template=2"
        status, headers, first = site.get(url)
        self.assertEqual((status, headers["x-cache-status"]), (200, "MISS"))
        self.assertEqual(site.renders(), 1)
        status, headers, second = site.get(url)
        self.assertEqual((status, headers["x-cache-status"]), (200, "HIT"))
        self.assertEqual(second, first)
        self.assertEqual(site.renders(), 1)

    def test_a_burst_for_a_new_card_renders_it_once(self):
        site = self.start_site()
        url = "/card.bmp?nickname=burst&template=1"
        answers = in_parallel([lambda: site.get(url)] * 8)
        self.assertEqual({status for status, _, _ in answers}, {200})
        self.assertEqual(len({body for _, _, body in answers}), 1)
        self.assertEqual(site.renders(), 1)

    def test_with_one_replica_killed_every_request_gets_its_card(self):
        site = self.start_site()
        _, pid = site.replicas["replica 1"]
        os.kill(pid, signal.SIGKILL)
        for number in range(12):
            status, headers, body = site.get("/card.png?nickname=k%d&template=1" % number)
            self.assertEqual(status, 200)
            self.assertTrue(body.startswith(b"\x89PNG"))
        self.assertEqual(site.renders(), 12)  # all by the replica left

    def test_stopping_the_script_stops_everything(self):
        site = self.start_site()
        pids = [pid for _, pid in site.replicas.values()] + [site.nginx_pid]
        site.script.send_signal(signal.SIGTERM)
        self.assertEqual(site.script.wait(STOP_TIMEOUT), 0)
        for pid in pids:
            with self.assertRaises(ProcessLookupError):
                os.kill(pid, 0)

    def test_a_photo_of_4_5_mb_is_uploaded_through_the_site(self):
        # nginx refuses a body over 1 MB unless a location says otherwise.
        from PIL import Image
        photo = noise_jpeg(1200, 920, seed=45)
        self.assertGreater(len(photo), 4_500_000)
        site = self.start_site()
        for path, fields in (("/avatar", {"template": "1"}),
                             ("/card", {"nickname": "photo", "template": "1", "format": "png"})):
            with self.subTest(path=path):
                content_type, body = multipart(fields, "photo.jpg", photo)
                status, headers, answer = site.request("POST", path, body,
                                                       {"Content-Type": content_type})
                self.assertEqual(status, 200, answer[:300])
                self.assertEqual(headers["content-type"], "image/png")
                with Image.open(io.BytesIO(answer)) as picture:
                    self.assertEqual(picture.format, "PNG")

    def test_a_card_whose_avatar_could_not_be_read_is_never_stored(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        whole = noise_jpeg(120, 120, seed=7)
        with open(os.path.join(folder, "half.jpg"), "wb") as half:
            half.write(whole[:len(whole) // 2])  # as a file is while it is being written
        os.mkdir(os.path.join(folder, "dir.jpg"))
        site = self.start_site("--avatar-root", folder)
        for name, problem in (("half.jpg", "Truncated"), ("dir.jpg", "NotRegularFile")):
            url = "/card.png?nickname=reader&template=1&avatar=" + name
            for attempt in (1, 2):
                with self.subTest(avatar=name, attempt=attempt):
                    status, headers, _ = site.get(url)
                    self.assertEqual(status, 200)
                    self.assertIn(problem, headers.get("x-avatar-problem", ""))
                    self.assertIn("no-store", headers.get("cache-control", ""))
                    self.assertNotEqual(headers.get("x-cache-status"), "HIT")
        self.assertEqual(site.renders(), 4)

        # The file complete: its card is drawn and stored now, nothing of the half one kept.
        url = "/card.png?nickname=reader&template=1&avatar=half.jpg"
        with open(os.path.join(folder, "whole.tmp"), "wb") as complete:
            complete.write(whole)
        os.rename(os.path.join(folder, "whole.tmp"), os.path.join(folder, "half.jpg"))
        status, headers, first = site.get(url)
        self.assertEqual((status, headers.get("x-cache-status")), (200, "MISS"))
        self.assertNotIn("x-avatar-problem", headers)
        status, headers, second = site.get(url)
        self.assertEqual((status, headers.get("x-cache-status"), second), (200, "HIT", first))

    def test_the_access_log_holds_paths_only(self):
        site = self.start_site()
        nickname, qq = "zqSecretNick", "8765432109"
        requests = [
            ("GET", "/card.png?nickname=%s&qq=%s&template=1" % (nickname, qq), None, {}),
            ("HEAD", "/card.bmp?nickname=%s&qq=%s&template=3" % (nickname, qq), None, {}),
            ("GET", "/card.png?qq=%s&nickname=%s" % (qq, nickname), None, {}),  # 308
        ]
        content_type, body = multipart({"nickname": nickname, "qq": qq, "template": "1"},
                                       "a.jpg", noise_jpeg(40, 40, seed=1))
        requests.append(("POST", "/card", body, {"Content-Type": content_type}))
        for method, target, body, headers in requests:
            status, _, _ = site.request(method, target, body, headers)
            self.assertIn(status, (200, 308), target)

        def log_text():
            with open(site.access_log, encoding="utf-8", errors="replace") as log:
                return log.read()

        # nginx writes a request's line once it has answered it. (The script's health check
        # has a line too.)
        wait_for(lambda: len(re.findall(r" /card", log_text())) >= len(requests),
                 "the access log's lines")
        text = log_text()
        self.assertEqual(len(re.findall(r'"(?:GET|HEAD) /card\.(?:png|bmp) HTTP/1\.1"', text)), 3,
                         text)
        self.assertIn('"POST /card HTTP/1.1" 200', text)
        for secret in (nickname, qq, "nickname", "?"):
            self.assertNotIn(secret, text)

    def test_a_thread_page_passes_and_a_flood_of_new_cards_is_refused(self):
        site = self.start_site()
        stored = "/card.png?nickname=stored&template=4"
        self.assertEqual(site.get(stored)[0], 200)

        # A thread's page with 60 signatures, none stored yet, fetched at once by one reader.
        answers = in_parallel([lambda n=n: site.get("/card.png?nickname=thread%d&template=1" % n)
                               for n in range(60)])
        self.assertEqual([(status, headers.get("x-cache-status")) for status, headers, _ in answers],
                         [(200, "MISS")] * 60)

        # Then one client asks for one new card after another, each time claiming to be
        # someone else, and for the stored card in between, which is never refused: not even
        # once the client is refused new cards.
        most = 400
        numbers = iter(range(most))
        lock = threading.Lock()
        refused = threading.Event()
        new_answers, stored_answers, stored_while_refused = [], [], []

        def flood():
            connection = site.connection()
            try:
                while True:
                    with lock:
                        number = next(numbers, None)
                    if number is None or len(stored_while_refused) >= 16:
                        return
                    spoofed = {"X-Namecard-Client": "10.%d.%d.%d" % (number % 7, number % 11,
                                                                     number % 13)}
                    status, headers, _ = site.request(
                        "GET", "/card.png?nickname=flood%d&template=2" % number,
                        headers=spoofed, connection=connection)
                    if status == 429:
                        refused.set()
                    with lock:
                        new_answers.append((status, headers))
                    status, headers, _ = site.request("GET", stored, headers=spoofed,
                                                      connection=connection)
                    with lock:
                        stored_answers.append((status, headers.get("x-cache-status")))
                        if refused.is_set():
                            stored_while_refused.append(status)
            finally:
                connection.close()

        in_parallel([flood] * 8)
        statuses = [status for status, _ in new_answers]
        self.assertIn(429, statuses, "no refusal in %d new cards" % len(statuses))
        self.assertEqual(set(statuses), {200, 429})
        self.assertTrue(stored_while_refused)
        self.assertEqual(set(stored_answers), {(200, "HIT")})
        refusal = next(headers for status, headers in new_answers if status == 429)
        self.assertEqual(refusal.get("retry-after"), "1")
        self.assertIn("no-store", refusal.get("cache-control", ""))
        self.assertNotEqual(refusal.get("x-cache-status"), "HIT")

    def test_other_spellings_of_a_card_lead_to_its_url(self):
        site = self.start_site()
        cases = [
            ("/card.png?template=2&nickname=a", "/card.png?nickname=a&template=2"),
            ("/card.png?nickname=a+b&template=1", "/card.png?nickname=a%20b&template=1"),
            ("/card.png?nickname=%e5%b0%8f&template=1", "/card.png?nickname=%E5%B0%8F&template=1"),
            ("/card.bmp", "/card.bmp?template=1"),
        ]
        for target, canonical in cases:
            with self.subTest(target=target):
                status, headers, _ = site.get(target)
                self.assertEqual((status, headers.get("location")), (308, canonical))
                self.assertEqual(headers.get("cache-control"), "public, max-age=86400")
                # The redirect is stored under its own spelling, as its Cache-Control allows.
                status, headers, _ = site.get(target)
                self.assertEqual((status, headers.get("location"), headers.get("x-cache-status")),
                                 (308, canonical, "HIT"))
                status, headers, body = site.get(canonical)
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-type"],
                                 "image/png" if canonical.startswith("/card.png") else "image/bmp")

    def test_signed_urls_through_the_site(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        key = b"a key for this test"
        with open(os.path.join(folder, "url.key"), "wb") as key_file:
            key_file.write(key + b"\n")
        site = self.start_site("--", "--url-key", os.path.join(folder, "url.key"))
        canonical = "nickname=%E5%B0%8F&template=2"
        sig = base64.urlsafe_b64encode(hmac.new(key, canonical.encode(), hashlib.sha256)
                                       .digest()).rstrip(b"=").decode()
        status, headers, body = site.get("/sign?template=2&nickname=%e5%b0%8f")
        self.assertEqual((status, body.decode().strip()), (200, canonical + "&sig=" + sig))
        self.assertTrue(headers["content-type"].startswith("text/plain"))
        self.assertIn("no-store", headers.get("cache-control", ""))

        status, headers, _ = site.get("/card.png?" + canonical + "&sig=" + sig)
        self.assertEqual((status, headers.get("x-cache-status")), (200, "MISS"))
        for attempt in (1, 2):  # a refusal is not stored
            status, headers, _ = site.get("/card.png?" + canonical)
            self.assertEqual((status, headers.get("x-cache-status")), (403, "MISS"))


if __name__ == "__main__":
    unittest.main()
