"""namecard-server as its own process on a free loopback port, and plain HTTP clients for it.

The server is started with --listen 127.0.0.1:0 and tells the port it took on stderr, so two
test programs never race for a port. Whatever happens in a test, the process is killed at the
end. Every wait here has a deadline of its own.
"""

import base64
import hashlib
import hmac
import http.client
import io
import os
import re
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

SERVER = os.environ["NAMECARD_SERVER"]
CLI = os.environ["NAMECARD_CLI"]
FIXTURES = os.environ["NAMECARD_PICTURE_FIXTURES"]

# Generous: the machine that runs the tests may be busy with other builds.
START_TIMEOUT = 30
REQUEST_TIMEOUT = 30


class Server:
    def __init__(self, *arguments, env=None):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [SERVER, "--listen", "127.0.0.1:0", *arguments],
            stdout=subprocess.DEVNULL, stderr=self.log, env=env)
        try:
            self.port = self._wait_for_port()
        except BaseException:
            self.kill()
            raise

    def _wait_for_port(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            found = re.search(rb"listening on http://127\.0\.0\.1:(\d+)/", self.stderr_bytes())
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                raise AssertionError("namecard-server ended at start: %r" % self.stderr_bytes())
            time.sleep(0.02)
        raise AssertionError("namecard-server did not listen within %d s" % START_TIMEOUT)

    def stderr_bytes(self):
        self.log.seek(0)
        return self.log.read()

    def wait_for_stderr(self, pattern, timeout=REQUEST_TIMEOUT):
        """The first match of the regular expression (bytes) on stderr, once it has been written."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.search(pattern, self.stderr_bytes())
            if found:
                return found
            if time.monotonic() > deadline:
                raise AssertionError("namecard-server did not write %r within %d s: %r" %
                                     (pattern, timeout, self.stderr_bytes()[-2000:]))
            time.sleep(0.02)

    def connection(self, timeout=REQUEST_TIMEOUT):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, target, body=None, headers=None, timeout=REQUEST_TIMEOUT):
        """One request on a new connection: (status, headers as a dict, body)."""
        connection = self.connection(timeout)
        try:
            return exchange(connection, method, target, body, headers)
        finally:
            connection.close()

    def get(self, target, headers=None, timeout=REQUEST_TIMEOUT):
        return self.request("GET", target, headers=headers, timeout=timeout)

    def follow(self, target, headers=None):
        """GET, and GET again where a 308 leads (one step: a canonical address never moves)."""
        status, answer_headers, body = self.get(target, headers)
        if status != 308:
            return status, answer_headers, body
        location = answer_headers["location"]
        assert location.startswith("/") and not location.startswith("//"), location
        status, answer_headers, body = self.get(location, headers)
        assert status != 308, "%s moves on from %s" % (target, location)
        return status, answer_headers, body

    def raw_socket(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=REQUEST_TIMEOUT)

    def raw_connection(self, timeout=REQUEST_TIMEOUT):
        return RawConnection(self.port, timeout)

    def metric(self, name):
        status, _, body = self.get("/metrics")
        assert status == 200
        found = re.search(rb"^" + re.escape(name.encode()) + rb" (\S+)$", body, re.MULTILINE)
        return float(found.group(1)) if found else 0.0

    def terminate(self, number=signal.SIGTERM):
        self.process.send_signal(number)

    def wait(self, timeout=REQUEST_TIMEOUT):
        return self.process.wait(timeout=timeout)

    def peak_memory_bytes(self):
        """VmHWM: the most resident memory the process has had so far."""
        with open("/proc/%d/status" % self.process.pid) as status:
            found = re.search(r"^VmHWM:\s+(\d+) kB$", status.read(), re.MULTILINE)
        return int(found.group(1)) * 1024

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=REQUEST_TIMEOUT)
        self.log.close()


class ServerTestCase(unittest.TestCase):
    """A test case with a server of its own: start_server(...) in setUp or in a test."""

    def start_server(self, *arguments, env=None):
        server = Server(*arguments, env=env)
        self.addCleanup(server.kill)
        return server


class RawResponse:
    def __init__(self, status_line, headers, body):
        self.status_line = status_line
        self.status = int(status_line.split(b" ")[1])
        self.headers = headers  # (lower-case name, value) pairs as they came, as str
        self.body = body

    def header(self, name):
        values = [value for key, value in self.headers if key == name]
        assert len(values) <= 1, "%s given %d times" % (name, len(values))
        return values[0] if values else None


class RawConnection:
    """A socket that writes whatever bytes a test gives it and reads the answers one by one."""

    def __init__(self, port, timeout=REQUEST_TIMEOUT):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""

    def send(self, data):
        self.socket.sendall(data)

    def _fill(self):
        chunk = self.socket.recv(65536)
        if not chunk:
            raise EOFError("the server closed the connection")
        self.buffer += chunk

    def read_response(self, method="GET"):
        """The next answer (an interim 1xx too): its body is read by Content-Length, or to the
        end of the connection when there is none."""
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        status_line, *lines = head.split(b"\r\n")
        assert re.match(rb"HTTP/1\.[01] \d{3} ", status_line), status_line
        headers = []
        for line in lines:
            name, _, value = line.decode("latin-1").partition(":")
            headers.append((name.strip().lower(), value.strip()))
        response = RawResponse(status_line, headers, b"")
        if response.status < 200 or response.status in (204, 304) or method == "HEAD":
            return response
        length = response.header("content-length")
        if length is None:
            try:
                while True:
                    self._fill()
            except EOFError:
                pass
            response.body, self.buffer = self.buffer, b""
            return response
        while len(self.buffer) < int(length):
            self._fill()
        response.body, self.buffer = self.buffer[:int(length)], self.buffer[int(length):]
        return response

    def closed_by_server(self):
        """Whether the server has closed the connection: one more request then gets no answer
        (and an open connection answers it)."""
        try:
            self.socket.sendall(b"GET /healthz HTTP/1.1\r\nHost: test\r\n\r\n")
            self.read_response()
        except (EOFError, ConnectionResetError, BrokenPipeError):
            return True
        return False

    def close(self):
        self.socket.close()


CARD_ROWS = ("nickname", "forum", "title", "qq", "signature")
UNRESERVED = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")


def exchange(connection, method, target, body=None, headers=None):
    """One request on an open http.client connection: (status, headers as a dict, body)."""
    connection.request(method, target, body=body, headers=headers or {})
    response = connection.getresponse()
    return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()


def percent_encode(text, keep=b""):
    """UTF-8 bytes, each one percent-encoded with upper-case hex but the unreserved ones."""
    return "".join(chr(byte) if byte in UNRESERVED or byte in keep else "%%%02X" % byte
                   for byte in text.encode("utf-8"))


def url_signature(key, query):
    """HMAC-SHA256 of the canonical query under the key, base64url without padding."""
    key = key.encode() if isinstance(key, str) else key
    digest = hmac.new(key, query.encode(), hashlib.sha256).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


def card_query(nickname="", forum="", title="", qq="", signature="", template=1, avatar="",
               key=None):
    """The one query that stands for this card: the rows in the card's order with empty ones
    left out, template always, then avatar (its / kept), and sig last when a key is given."""
    rows = (nickname, forum, title, qq, signature)
    pairs = ["%s=%s" % (name, percent_encode(value)) for name, value in zip(CARD_ROWS, rows)
             if value]
    pairs.append("template=%s" % template)
    if avatar:
        pairs.append("avatar=" + percent_encode(avatar, keep=b"/"))
    query = "&".join(pairs)
    if key is not None:
        query += "&sig=" + url_signature(key, query)
    return query


def card_target(format="png", **fields):
    """/card.png or /card.bmp with the canonical query of these fields (see card_query)."""
    return "/card.%s?%s" % (format, card_query(**fields))


# Decompression bombs: small files whose headers declare huge pictures.

def lzw_codes(codes, width):
    """GIF's LZW codes of `width` bits packed from the low bit up."""
    value = 0
    for index, code in enumerate(codes):
        value |= code << (index * width)
    return value.to_bytes((len(codes) * width + 7) // 8, "little")


def gif_bomb():
    """35 bytes: a logical screen and one image of 10000 x 10000, no colour table, LZW minimum
    code size 8 and one sub-block of 8 bytes (clear, then a run that grows its own codes)."""
    data = lzw_codes([256, 0, 258, 259, 260, 261, 262], 9)
    assert len(data) == 8
    gif = (b"GIF89a" + struct.pack("<HHBBB", 10000, 10000, 0, 0, 0) +
           b"\x2c" + struct.pack("<HHHHB", 0, 0, 10000, 10000, 0) +
           b"\x08" + bytes([len(data)]) + data + b"\x00" + b"\x3b")
    assert len(gif) == 35, len(gif)
    return gif


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bomb():
    """10000 x 10000 8-bit greyscale, all zeros, deflated by zlib at level 9 into one real
    IDAT with correct CRCs: a valid picture of 100 million pixels in about 97 KB."""
    width = height = 10000
    compressor = zlib.compressobj(9)
    row = bytes(1 + width)  # filter type 0 and the row's zeros
    compressed = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", compressed) +
           png_chunk(b"IEND", b""))
    assert 90000 < len(png) < 110000, len(png)
    return png


def jpeg_bomb():
    """A progressive JPEG of 32 x 32 made by Pillow (about 630 bytes) whose SOF2 header then
    says 60000 x 60000."""
    from PIL import Image
    size = (32, 32)
    picture = Image.merge("RGB", [Image.linear_gradient("L").resize(size),
                                  Image.linear_gradient("L").rotate(90).resize(size),
                                  Image.new("L", size, 128)])
    out = io.BytesIO()
    picture.save(out, "JPEG", progressive=True, quality=90)
    jpeg = bytearray(out.getvalue())
    frame = jpeg.index(b"\xff\xc2")
    # Marker, length (2), precision (1), then height and width (2 each).
    assert struct.unpack(">HH", jpeg[frame + 5:frame + 9]) == (32, 32)
    jpeg[frame + 5:frame + 9] = struct.pack(">HH", 60000, 60000)
    assert 550 < len(jpeg) < 750, len(jpeg)
    return bytes(jpeg)


def cli_card(*arguments, format="bmp", cwd=None, env=None):
    """The card that `namecard-cli render` makes with these options (run in `cwd`, with the
    environment `env`), as bytes."""
    result = subprocess.run([CLI, "render", *arguments, "--format", format, "-o", "-"],
                            capture_output=True, timeout=REQUEST_TIMEOUT, check=False, cwd=cwd,
                            env=env)
    if result.returncode != 0:
        raise AssertionError("namecard-cli failed: %r" % result.stderr)
    return result.stdout


def pixels(picture_bytes):
    """The picture's size and RGB pixels, decoded by Pillow (not by our own decoders)."""
    from PIL import Image
    with Image.open(io.BytesIO(picture_bytes)) as picture:
        rgb = picture.convert("RGB")
        return rgb.size, rgb.tobytes()


def in_parallel(functions, timeout=REQUEST_TIMEOUT * 2):
    """Runs each function on its own thread; their results, in order. All must have ended
    within `timeout` seconds."""
    results = [None] * len(functions)
    errors = []

    def run(index, function):
        try:
            results[index] = function()
        except Exception as error:  # reported below, on the test's thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i, f), daemon=True)
               for i, f in enumerate(functions)]
    for thread in threads:
        thread.start()
    deadline = time.monotonic() + timeout
    for thread in threads:
        thread.join(max(0.0, deadline - time.monotonic()))
    if errors:
        raise errors[0]
    if any(thread.is_alive() for thread in threads):
        raise AssertionError("not every thread ended within %d s" % timeout)
    return results
