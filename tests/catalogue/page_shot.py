#!/usr/bin/python3
"""Photographs an archive folder's page in headless chromium, as the browser in the page test is
started: the picture of the catalogue in the README.

Usage: page_shot.py FOLDER/index.html PICTURE.png
"""
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_test import start_browser  # noqa: E402

# A cap on waiting for the page to draw its rows; never a measure.
PATIENCE_SECONDS = 60


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, picture = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="singrove-shot-") as profile:
        driver = start_browser(profile)
        try:
            driver.set_window_size(1100, 820)
            driver.get(page.as_uri())
            deadline = time.monotonic() + PATIENCE_SECONDS
            while not driver.find_elements("css selector", "#rows tr"):
                if time.monotonic() > deadline:
                    sys.exit("the page drew no rows")
                time.sleep(0.1)
            if not driver.save_screenshot(str(picture)):
                sys.exit(f"the picture could not be written to {picture}")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
