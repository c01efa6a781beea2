"""A small WebDriver BiDi client for Firefox ESR: the browser started headless with a profile of
its own, driven over the WebSocket that its Remote Agent serves (no geckodriver needed).

Firefox is started with --remote-debugging-port 0 and tells the port it took on stderr, so two
test programs never race for a port. Every command and every wait has a deadline of its own;
whatever happens, the browser process is killed at the end.

With system access (--remote-allow-system-access), script can also run in the browser's own
window, which is how an input method is played: Gecko's nsITextInputProcessor composes text
into the focused field with the same trusted events a real input method gives.
"""

import base64
import itertools
import json
import os
import re
import subprocess
import tempfile
import time

import websocket

FIREFOX = os.environ.get("NAMECARD_FIREFOX", "/usr/bin/firefox-esr")
# Generous: the machine that runs the tests may be busy with builds.
START_TIMEOUT = 60
COMMAND_TIMEOUT = 30

# Keys as WebDriver names them (the code points of its "normalised key value" table).
CONTROL = "\ue009"
BACKSPACE = "\ue003"
ENTER = "\ue007"
TAB = "\ue004"

# Prefs of the profile: downloads go to a given folder without a question, nothing is asked or
# shown at start, and nothing is fetched from the network behind the test's back.
PREFS = {
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": True,
    "browser.download.always_ask_before_handling_new_types": False,
    "browser.download.start_downloads_in_tmp_dir": False,
    "browser.download.alwaysOpenPanel": False,
    "browser.download.panel.shown": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "intl.accept_languages": "zh-CN",
    "intl.locale.requested": "zh-CN",
}


class BidiError(AssertionError):
    """A command that the browser answered with an error, or did not answer in time."""


class ScriptError(BidiError):
    """Script that threw in the page: the message is the exception's text."""


def local_value(value):
    """A Python value as a BiDi LocalValue, for a function's arguments."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [local_value(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[str(k), local_value(v)] for k, v in value.items()]}
    raise TypeError("no BiDi value for %r" % (value,))


def python_value(remote):
    """A BiDi RemoteValue as a Python value; nodes and other references stay as they came
    (a dict with their sharedId or handle)."""
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        value = remote["value"]
        return float(value.replace("Infinity", "inf")) if isinstance(value, str) else value
    if kind == "bigint":
        return int(remote["value"])
    if kind == "array":
        return [python_value(v) for v in remote.get("value", [])]
    if kind == "object":
        return {(k if isinstance(k, str) else python_value(k)): python_value(v)
                for k, v in remote.get("value", [])}
    return remote


class Firefox:
    """Firefox ESR, headless, with a profile of its own under `folder` and downloads saved to
    `downloads`. Use as a context manager or call close()."""

    def __init__(self, folder, downloads=None, system_access=True, width=1280, height=900):
        self.profile = os.path.join(folder, "firefox-profile")
        os.makedirs(self.profile, exist_ok=True)
        prefs = dict(PREFS)
        if downloads:
            prefs["browser.download.dir"] = downloads
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as user:
            for name, value in prefs.items():
                user.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.log = tempfile.TemporaryFile()
        arguments = [FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
                     "--remote-debugging-port", "0"]
        if system_access:
            arguments.append("--remote-allow-system-access")
        environment = dict(os.environ, HOME=folder, MOZ_CRASHREPORTER_DISABLE="1")
        self.process = subprocess.Popen(arguments + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, env=environment)
        self.socket = None
        self.ids = itertools.count(1)
        self.events = []
        try:
            self.socket = websocket.create_connection(
                "ws://127.0.0.1:%d/session" % self._wait_for_port(),
                timeout=COMMAND_TIMEOUT, suppress_origin=True)  # Firefox refuses an Origin
            self.command("session.new", {"capabilities": {"alwaysMatch": {
                "acceptInsecureCerts": False, "unhandledPromptBehavior": {"default": "ignore"}}}})
            self.context = self.command("browsingContext.getTree", {"maxDepth": 0})[
                "contexts"][0]["context"]
            self.command("browsingContext.setViewport", {
                "context": self.context, "viewport": {"width": width, "height": height}})
        except BaseException:
            if self.socket is not None:
                self.socket.close()
            self.kill()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def output(self):
        """What Firefox has written to stdout and stderr so far."""
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def _wait_for_port(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            found = re.search(r"WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+)", self.output())
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                raise BidiError("Firefox ended at start: %s" % self.output()[-2000:])
            time.sleep(0.05)
        raise BidiError("Firefox did not listen within %d s: %s" %
                        (START_TIMEOUT, self.output()[-2000:]))

    # The protocol.

    def _broken(self, error):
        ended = self.process.poll()
        return BidiError("the connection to Firefox broke (%r); Firefox %s; it wrote: %s" % (
            error, "still runs" if ended is None else "ended with %s" % ended,
            self.output()[-2000:]))

    def _receive(self, timeout):
        """The next message from the browser, or None if none came within the timeout."""
        self.socket.settimeout(timeout)
        try:
            return json.loads(self.socket.recv())
        except websocket.WebSocketTimeoutException:
            return None
        except (OSError, websocket.WebSocketException) as error:
            raise self._broken(error) from error

    def command(self, method, params, timeout=COMMAND_TIMEOUT):
        """Sends one command and returns its result; events that come meanwhile are kept in
        self.events."""
        number = next(self.ids)
        try:
            self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        except (OSError, websocket.WebSocketException) as error:
            raise self._broken(error) from error
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BidiError("no answer to %s within %d s" % (method, timeout))
            message = self._receive(left)
            if message is None:
                continue
            if message.get("type") == "event":
                self.events.append(message)
            elif message.get("id") == number:
                if message.get("type") == "error":
                    raise BidiError("%s: %s: %s" % (method, message.get("error"),
                                                    message.get("message")))
                return message["result"]

    def wait_for_event(self, method, condition=lambda params: True, timeout=COMMAND_TIMEOUT):
        """The parameters of the first event of this kind (subscribed to beforehand) that meets
        the condition; it is taken out of self.events."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events:
                if event["method"] == method and condition(event["params"]):
                    self.events.remove(event)
                    return event["params"]
            left = deadline - time.monotonic()
            if left <= 0:
                raise BidiError("no %s event within %d s" % (method, timeout))
            message = self._receive(left)
            if message is None:
                continue
            if message.get("type") == "event":
                self.events.append(message)

    def subscribe(self, *events):
        self.command("session.subscribe", {"events": list(events)})

    # Pages and script.

    def navigate(self, url):
        """Loads the address and returns once the document has loaded."""
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": url, "wait": "complete"})

    def url(self):
        return self.command("browsingContext.getTree", {"root": self.context, "maxDepth": 0})[
            "contexts"][0]["url"]

    def _script_result(self, answer):
        if answer["type"] == "exception":
            details = answer["exceptionDetails"]
            raise ScriptError("%s (line %s)" % (details.get("text"), details.get("lineNumber")))
        return python_value(answer["result"])

    def evaluate(self, expression, context=None):
        """The value of a JavaScript expression in the page (promises are awaited)."""
        return self._script_result(self.command("script.evaluate", {
            "expression": expression, "target": {"context": context or self.context},
            "awaitPromise": True, "resultOwnership": "none"}))

    def call(self, function, *arguments, context=None):
        """Calls a JavaScript function (source text) in the page with these arguments."""
        return self._script_result(self.command("script.callFunction", {
            "functionDeclaration": function, "target": {"context": context or self.context},
            "arguments": [local_value(a) for a in arguments], "awaitPromise": True,
            "resultOwnership": "none"}))

    def element(self, css):
        """A reference to the page's first element that the CSS selector matches."""
        node = self.command("script.callFunction", {
            "functionDeclaration": "(css) => document.querySelector(css)",
            "target": {"context": self.context}, "arguments": [local_value(css)],
            "awaitPromise": False, "resultOwnership": "none"})
        found = self._script_result(node)
        if not isinstance(found, dict) or "sharedId" not in found:
            raise BidiError("no element matches %r" % css)
        return {"sharedId": found["sharedId"]}

    # Input as a user gives it: keys and a mouse through the browser's own input pipeline.

    def perform(self, *sources):
        self.command("input.performActions", {"context": self.context, "actions": list(sources)})
        self.command("input.releaseActions", {"context": self.context})

    def click(self, css):
        """A left click in the middle of the element."""
        self.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [
                          {"type": "pointerMove", "x": 0, "y": 0,
                           "origin": {"type": "element", "element": self.element(css)}},
                          {"type": "pointerDown", "button": 0},
                          {"type": "pointerUp", "button": 0}]})

    def choose_files(self, css, *paths):
        """Files chosen in a file input, as a user's file dialog would (change event and all)."""
        self.command("input.setFiles", {"context": self.context, "element": self.element(css),
                                        "files": list(paths)})

    def keys(self, text):
        """Each character typed as a key press (down, up) into the focused element."""
        actions = []
        for character in text:
            actions += [{"type": "keyDown", "value": character},
                        {"type": "keyUp", "value": character}]
        self.perform({"type": "key", "id": "keyboard", "actions": actions})

    def chord(self, modifier, key):
        """A key pressed while a modifier is held (Control and a, say)."""
        self.perform({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": modifier}, {"type": "keyDown", "value": key},
            {"type": "keyUp", "value": key}, {"type": "keyUp", "value": modifier}]})

    # An input method, played in the browser's own window.

    def chrome_context(self):
        contexts = self.command("browsingContext.getTree", {"moz:scope": "chrome",
                                                            "maxDepth": 0})["contexts"]
        windows = [c["context"] for c in contexts
                   if c["url"] == "chrome://browser/content/browser.xhtml"]
        if not windows:
            raise BidiError("no browser window among %r" % contexts)
        return windows[0]

    def compose(self, steps, commit=None):
        """An input method's composition in the focused element of the page: each step is the
        text under composition as the user types on (pinyin, say); then, unless commit is None,
        the composition ends with that text committed (the word chosen)."""
        return self.call("""(steps, commit) => {
            gBrowser.selectedBrowser.focus();
            if (!window.namecardInput) {
              window.namecardInput = Cc['@mozilla.org/text-input-processor;1']
                  .createInstance(Ci.nsITextInputProcessor);
            }
            const input = window.namecardInput;
            if (!input.beginInputTransactionForTests(window)) {
              throw new Error('another input method holds the window');
            }
            for (const text of steps) {
              input.setPendingCompositionString(text);
              input.appendClauseToPendingComposition(text.length, input.ATTR_RAW_CLAUSE);
              input.setCaretInPendingComposition(text.length);
              input.flushPendingComposition();
            }
            if (commit !== null) {
              input.commitCompositionWith(commit);
            }
            return true;
        }""", list(steps), commit, context=self.chrome_context())

    # Pictures of the page.

    def screenshot(self, path):
        """The viewport as a PNG file."""
        data = self.command("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as out:
            out.write(base64.b64decode(data["data"]))

    # The end.

    def close(self):
        """Closes the browser, and kills it if it does not end in time."""
        if self.socket is not None:
            try:
                self.command("browser.close", {}, timeout=10)
            except (BidiError, OSError, websocket.WebSocketException):
                pass  # the socket may close before the answer comes
            try:
                self.socket.close()
            except (OSError, websocket.WebSocketException):
                pass
            self.socket = None
        try:
            self.process.wait(timeout=COMMAND_TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=COMMAND_TIMEOUT)
        self.log.close()
