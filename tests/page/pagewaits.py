"""The waits that the page's browser tests share: for a condition, and for the preview to show
the card that namecard-cli makes for the same options. On a failed wait the browser's view, and
for a card both the expected and the shown picture, land in NAMECARD_PAGE_ARTEFACTS."""

import os
import time

from serverprocess import cli_card, pixels

ARTEFACTS = os.environ["NAMECARD_PAGE_ARTEFACTS"]
WAIT = 20  # seconds; the machine may be busy with builds

# A function's body that gives the card the preview shows now, drawn on a canvas, as base64
# PNG, or null while there is none.
PREVIEW_SCRIPT = """
const card = document.getElementById('card');
if (card.hidden || !card.complete || card.naturalWidth === 0) return null;
const canvas = document.createElement('canvas');
canvas.width = card.naturalWidth;
canvas.height = card.naturalHeight;
canvas.getContext('2d').drawImage(card, 0, 0);
return canvas.toDataURL('image/png').split(',')[1];
"""


class PageWaits:
    """A mixin for a unittest.TestCase that has preview() (the card the preview shows now, as
    PNG, or None while it has none) and screenshot(name); artefact_prefix starts the names of
    the pictures a failed wait leaves."""

    artefact_prefix = ""

    def wait_for(self, condition, what):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            result = condition()
            if result:
                return result
            time.sleep(0.05)
        self.screenshot(self.artefact_prefix + "failed-" + self.id().rsplit(".", 1)[-1])
        self.fail("waited %d s for %s" % (WAIT, what))

    def wait_for_card(self, *cli_arguments):
        """Waits until the preview has the pixels of namecard-cli's card for these options."""
        expected_card = cli_card(*cli_arguments, format="png")
        expected = pixels(expected_card)
        shown = [None]

        def matches():
            shown[0] = self.preview()
            return shown[0] is not None and pixels(shown[0]) == expected
        try:
            self.wait_for(matches,
                          "the preview of namecard-cli render %s" % " ".join(cli_arguments))
        except AssertionError:
            for suffix, picture in (("expected", expected_card), ("shown", shown[0])):
                name = self.artefact_prefix + self.id().rsplit(".", 1)[-1]
                path = os.path.join(ARTEFACTS, "%s-%s.png" % (name, suffix))
                with open(path, "wb") as out:
                    out.write(picture or b"")
            raise
        self.check_card_shown()
        return expected

    def check_card_shown(self):
        """After a card matched: what else says that the page shows it (nothing here)."""
