"""namecard-server as its own process on a free loopback port, and plain HTTP clients for it.

The server is started with --listen 127.0.0.1:0 and tells the port it took on stderr, so two
test programs never race for a port. Whatever happens in a test, the process is killed at the
end.
"""

import http.client
import io
import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

SERVER = os.environ["NAMECARD_SERVER"]
CLI = os.environ["NAMECARD_CLI"]
FIXTURES = os.environ["NAMECARD_PICTURE_FIXTURES"]

# Generous: the machine that runs the tests may be busy with other builds.
START_TIMEOUT = 30
REQUEST_TIMEOUT = 30


class Server:
    def __init__(self, *arguments):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [SERVER, "--listen", "127.0.0.1:0", *arguments],
            stdout=subprocess.DEVNULL, stderr=self.log)
        self.port = self._wait_for_port()

    def _wait_for_port(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            found = re.search(rb"listening on http://127\.0\.0\.1:(\d+)/", self.stderr_bytes())
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                raise AssertionError("namecard-server ended at start: %r" % self.stderr_bytes())
            time.sleep(0.02)
        self.kill()
        raise AssertionError("namecard-server did not listen within %d s" % START_TIMEOUT)

    def stderr_bytes(self):
        self.log.seek(0)
        return self.log.read()

    def connection(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=REQUEST_TIMEOUT)

    def request(self, method, target, body=None, headers=None):
        """One request on a new connection: (status, headers as a dict, body)."""
        connection = self.connection()
        try:
            connection.request(method, target, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, \
                response.read()
        finally:
            connection.close()

    def get(self, target, headers=None):
        return self.request("GET", target, headers=headers)

    def raw_socket(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=REQUEST_TIMEOUT)

    def metric(self, name):
        status, _, body = self.get("/metrics")
        assert status == 200
        found = re.search(rb"^" + re.escape(name.encode()) + rb" (\S+)$", body, re.MULTILINE)
        return float(found.group(1)) if found else 0.0

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)

    def wait(self, timeout=REQUEST_TIMEOUT):
        return self.process.wait(timeout=timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class ServerTestCase(unittest.TestCase):
    """A test case with a server of its own: start_server(...) in setUp or in a test."""

    def start_server(self, *arguments):
        server = Server(*arguments)
        self.addCleanup(server.kill)
        return server


def cli_card(*arguments, format="bmp", cwd=None):
    """The card that `namecard-cli render` makes with these options (run in `cwd`), as bytes."""
    result = subprocess.run([CLI, "render", *arguments, "--format", format, "-o", "-"],
                            capture_output=True, timeout=REQUEST_TIMEOUT, check=False, cwd=cwd)
    if result.returncode != 0:
        raise AssertionError("namecard-cli failed: %r" % result.stderr)
    return result.stdout


def pixels(picture_bytes):
    """The picture's size and RGB pixels, decoded by Pillow (not by our own decoders)."""
    from PIL import Image
    with Image.open(io.BytesIO(picture_bytes)) as picture:
        rgb = picture.convert("RGB")
        return rgb.size, rgb.tobytes()


def in_parallel(functions):
    """Runs each function on its own thread; their results, in order."""
    results = [None] * len(functions)
    errors = []

    def run(index, function):
        try:
            results[index] = function()
        except Exception as error:  # reported below, on the test's thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i, f)) for i, f in enumerate(functions)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(REQUEST_TIMEOUT * 2)
    if errors:
        raise errors[0]
    return results
