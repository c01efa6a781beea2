"""Scaling out: scripts/serve-behind-nginx runs two replicas behind nginx with the shipped
site. A card asked for twice is rendered once (the second comes from nginx's cache, which the
replicas' /metrics show), a burst for a new card renders it once, and with one replica killed
every request still gets its card."""

import os
import re
import signal
import subprocess
import time
import unittest
import urllib.request

from serverprocess import REQUEST_TIMEOUT, SERVER, in_parallel

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "serve-behind-nginx")


def fetch(url):
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open(url, timeout=REQUEST_TIMEOUT) as response:
        return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()


class BehindNginxTest(unittest.TestCase):
    def setUp(self):
        self.script = subprocess.Popen([SCRIPT, "--server", SERVER], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(self.stop_all)
        self.replicas = {}
        deadline = time.monotonic() + 60
        for line in self.script.stdout:
            line = line.decode().strip()
            found = re.match(r"(replica \d|nginx) (http://\S+) pid (\d+)$", line)
            if found:
                self.replicas[found.group(1)] = (found.group(2), int(found.group(3)))
            if line == "ready" or time.monotonic() > deadline:
                break
        self.assertIn("nginx", self.replicas, self.script.stderr.read1().decode()
                      if self.script.poll() is not None else "")
        self.front = self.replicas.pop("nginx")[0]

    def stop_all(self):
        if self.script.poll() is None:
            # The whole group: the script, nginx and the replicas, if the script cannot.
            try:
                os.killpg(self.script.pid, signal.SIGTERM)
                self.script.wait(REQUEST_TIMEOUT)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(self.script.pid, signal.SIGKILL)
                self.script.wait()
        self.script.stdout.close()
        self.script.stderr.close()

    def renders(self):
        """Cards the live replicas have answered with 200, by their /metrics."""
        total = 0
        for url, pid in self.replicas.values():
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                continue
            _, _, text = fetch(url + "metrics")
            for count in re.findall(rb'^namecard_requests_total\{route="card\.(?:png|bmp)",'
                                    rb'status="200"\} (\d+)$', text, re.MULTILINE):
                total += int(count)
        return total

    def test_the_second_request_is_served_from_the_cache(self):
        url = self.front + "card.png?nickname=cached&template=2"
        status, headers, first = fetch(url)
        self.assertEqual((status, headers["x-cache-status"]), (200, "MISS"))
        self.assertEqual(self.renders(), 1)
        status, headers, second = fetch(url)
        self.assertEqual((status, headers["x-cache-status"]), (200, "HIT"))
        self.assertEqual(second, first)
        self.assertEqual(self.renders(), 1)

    def test_a_burst_for_a_new_card_renders_it_once(self):
        url = self.front + "card.bmp?nickname=burst"
        answers = in_parallel([lambda: fetch(url)] * 8)
        self.assertEqual({status for status, _, _ in answers}, {200})
        self.assertEqual(len({body for _, _, body in answers}), 1)
        self.assertEqual(self.renders(), 1)

    def test_with_one_replica_killed_every_request_gets_its_card(self):
        _, pid = self.replicas["replica 1"]
        os.kill(pid, signal.SIGKILL)
        for number in range(12):
            status, headers, body = fetch(self.front + "card.png?nickname=k%d" % number)
            self.assertEqual(status, 200)
            self.assertTrue(body.startswith(b"\x89PNG"))
        self.assertEqual(self.renders(), 12)  # all by the replica left

    def test_stopping_the_script_stops_everything(self):
        pids = [pid for _, pid in self.replicas.values()]
        self.script.send_signal(signal.SIGTERM)
        self.assertEqual(self.script.wait(REQUEST_TIMEOUT), 0)
        for pid in pids:
            with self.assertRaises(ProcessLookupError):
                os.kill(pid, 0)


if __name__ == "__main__":
    unittest.main()
