#!/usr/bin/python3
"""The catalogue page in a real browser (Debian's chromium, headless, through chromium-driver and
python3-selenium), opened from the disk: rows, search, sorting, the player, hostile titles kept as
text, nothing asked of the network, and a 390-pixel-wide screen. The playlists are read back by mpv
where it is installed.

Usage: page_test.py CATALOGUE_PAGE_FIXTURE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
HOSTILE_TITLES = [
    "</script><img src=x onerror=alert(1)>",
    "\"><b>粗体</b>",
    "<!-- 注释 --><script>document.title='x'</script>",
]
ALL_TITLES = ["晚风", "城南旧事 100%", "#1 冠军", "音频已删除", *HOSTILE_TITLES, "旧歌"]
# A generous cap for what the browser does on its own time (playing, loading); never asserted as
# a duration.
PATIENCE_SECONDS = 60

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def wait_for(predicate, what):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    check(False, what)
    return None


def start_browser(profile):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        sys.exit("python3-selenium is missing: scripts/install-deps installs it")
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: scripts/install-deps installs chromium and chromium-driver")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in (
        "--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--disable-extensions", "--no-first-run",
        "--no-default-browser-check", "--metrics-recording-only", "--disable-breakpad",
        "--disable-domain-reliability", "--disable-client-side-phishing-detection",
        "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
        "--autoplay-policy=no-user-gesture-required", "--mute-audio",
        "--window-size=1280,900",
    ):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def shown_titles(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#rows th.title')).map(e => e.textContent);")


def row_of(driver, title):
    for row in driver.find_elements("css selector", "#rows tr"):
        if row.find_element("css selector", "th.title").text == title:
            return row
    return None


# Notes, in the page, each source the audio element loads and each that played on (current time
# above 0), so that a check does not depend on polling while a short file still plays.
RECORDER = """
window.sources = []; window.heard = {};
const audio = document.getElementById('audio');
const file = () => decodeURIComponent(audio.currentSrc.split('/').pop());
audio.addEventListener('loadstart', () => sources.push(file()));
audio.addEventListener('timeupdate', () => { if (audio.currentTime > 0) heard[file()] = true; });
"""


def heard(driver, name):
    """True once the audio element played the file `name` and its current time grew."""
    return driver.execute_script("return heard[arguments[0]] === true;", name)


def loaded(driver):
    return driver.execute_script("return sources;")


def forget(driver):
    driver.execute_script("sources = []; heard = {};")


def select_paused(driver, title):
    """Makes the row of `title` the current one without letting it play on."""
    driver.execute_script("arguments[0].click(); document.getElementById('audio').pause();",
                          row_of(driver, title))
    forget(driver)


def network_requests(driver, page):
    """What the page asked for that is no file beside it, and anything at all asked of a server."""
    asked = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            params = message["params"]
            url = params["request"]["url"]
            if params.get("documentURL") == page or url.split(":")[0] in ("http", "https", "ws", "wss"):
                asked.append(url)
    asked += driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name);")
    return [url for url in asked if not url.startswith("file:")]


def test_page(driver, folder):
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.common.keys import Keys

    page = (folder / "index.html").as_uri()
    driver.get(page)
    check(shown_titles(driver) == ALL_TITLES, f"every recording a row: {shown_titles(driver)}")
    check(driver.find_element("id", "count").text == "显示 8 / 8 首", "the count of rows shown")
    check(driver.find_element("id", "singer").text == "晚风歌手", "the singer's name")
    check(driver.find_element("id", "kept").text == "7 首", "the recordings kept")
    check("+20" in row_of(driver, "晚风").text, "plays added since first archived")
    check("已下架" in row_of(driver, "旧歌").text, "a recording gone from the service")
    check("失败：HTTP 404" in row_of(driver, "音频已删除").text, "a failure and its reason")

    # The hostile titles are text: no element, no script of theirs, no dialog.
    check(driver.execute_script(
        "return document.querySelectorAll('img, b, #rows script').length;") == 0,
        "the titles' markup made no elements")
    check(driver.title == "晚风歌手 · Singrove 存档", f"no title's script ran: {driver.title}")
    try:
        driver.switch_to.alert
        check(False, "a title's script opened a dialog")
    except NoAlertPresentException:
        pass

    search = driver.find_element("id", "search")
    search.send_keys("城南")
    check(shown_titles(driver) == ["城南旧事 100%"], "the search box filters by title")
    check(driver.find_element("id", "count").text == "显示 1 / 8 首", "the count follows the search")
    search.send_keys(Keys.CONTROL, "a")
    search.send_keys(Keys.DELETE)
    check(len(shown_titles(driver)) == 8, "an empty search shows every row")

    plays_header = driver.find_element("css selector", "th[data-key=plays] button")
    plays_header.click()
    by_plays = ["音频已删除", *HOSTILE_TITLES, "旧歌", "#1 冠军", "城南旧事 100%", "晚风"]
    check(shown_titles(driver) == by_plays, f"a header sorts: {shown_titles(driver)}")
    check(driver.find_element("css selector", "th[data-key=plays]").get_attribute("aria-sort")
          == "ascending", "the sorted header says so")
    plays_header.click()
    by_plays_down = ["晚风", "城南旧事 100%", "#1 冠军", "旧歌", *HOSTILE_TITLES, "音频已删除"]
    check(shown_titles(driver) == by_plays_down, "a second press sorts the other way")

    # Pressing a row plays its file; when it ends the next row shown starts. Rows sorted by plays,
    # most first, put the gone recording between "#1 冠军" and the hostile titles: the order shown
    # differs from the page's data there.
    driver.execute_script(RECORDER)
    row_of(driver, "#1 冠军").click()
    wait_for(lambda: heard(driver, "#1 冠军.m4a"), "pressing a row plays its file")
    wait_for(lambda: loaded(driver)[:2] == ["#1 冠军.m4a", "旧歌.m4a"],
             f"the next row shown starts when one ends: {loaded(driver)}")
    # Next, previous and play/pause go by the rows shown.
    toggle = driver.find_element("id", "toggle")
    select_paused(driver, "#1 冠军")
    wait_for(lambda: toggle.get_attribute("aria-label") == "播放", "the play button says play")
    driver.find_element("id", "next").click()
    wait_for(lambda: heard(driver, "旧歌.m4a"), "next plays the next row shown")
    check(loaded(driver)[:1] == ["旧歌.m4a"], f"next loads the next row shown: {loaded(driver)}")
    select_paused(driver, HOSTILE_TITLES[0])
    driver.find_element("id", "previous").click()
    wait_for(lambda: heard(driver, "旧歌.m4a"), "previous plays the row shown before")
    check(loaded(driver)[:1] == ["旧歌.m4a"], f"previous loads the row shown before: {loaded(driver)}")
    select_paused(driver, "晚风")
    toggle.click()
    wait_for(lambda: heard(driver, "晚风.m4a"), "the play button plays the current row")
    toggle.click()
    wait_for(lambda: driver.execute_script("return document.getElementById('audio').paused;"),
             "the play button pauses")

    # Enter on a focused row plays it.
    row = row_of(driver, HOSTILE_TITLES[1])
    driver.execute_script("arguments[0].focus();", row)
    row.send_keys(Keys.ENTER)
    wait_for(lambda: heard(driver, "h2.m4a"), "Enter on a row plays it")
    position = driver.find_element("id", "position")
    wait_for(lambda: float(position.get_attribute("max") or 0) > 0,
             "the position bar knows the length")

    requests = network_requests(driver, page)
    check(requests == [], f"no network requests: {requests}")


def test_narrow_screen(driver, folder):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    driver.get((folder / "index.html").as_uri())
    visible = driver.execute_script("""
        const within = e => { const r = e.getBoundingClientRect();
          return r.width > 0 && r.height > 0 && r.left >= 0 && r.right <= innerWidth; };
        const row = document.querySelector('#rows tr');
        return [within(row.querySelector('th.title')), within(row.querySelector('button.play')),
                within(document.getElementById('toggle')), within(document.getElementById('next')),
                document.documentElement.scrollWidth <= innerWidth];""")
    check(visible == [True] * 5, f"at 390 px: title, play, player visible, no sideways scroll: {visible}")


def test_playlists_with_mpv(folder):
    if shutil.which("mpv") is None:
        print("mpv is not installed: the playlists are not played")
        return
    for playlist in ("晚风歌手.m3u8", "最新.m3u8"):
        entries = [line for line in (folder / playlist).read_text("utf-8").splitlines()
                   if line and not line.startswith("#")]
        result = subprocess.run(
            ["mpv", "--no-config", "--ao=null", "--vo=null", "--term-status-msg=",
             f"--playlist={folder / playlist}"],
            capture_output=True, text=True, timeout=PATIENCE_SECONDS * 2)
        said = result.stdout + result.stderr  # where mpv writes depends on its version
        opened = [line for line in said.splitlines() if line.startswith("Playing: ")]
        check(len(opened) == len(entries) and "Errors when loading" not in said,
              f"mpv opened every entry of {playlist}: {said}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="singrove-page-") as scratch:
        folder = Path(scratch) / "archive"
        folder.mkdir()
        subprocess.run([sys.argv[1], str(folder)], check=True)
        driver = start_browser(Path(scratch) / "profile")
        try:
            test_page(driver, folder)
            test_narrow_screen(driver, folder)
        finally:
            driver.quit()
        test_playlists_with_mpv(folder)
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("the page passed every check")


if __name__ == "__main__":
    main()
