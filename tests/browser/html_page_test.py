#!/usr/bin/env python3
"""The exported HTML page in the real browser (headless chromium, driven
through chromedriver's WebDriver protocol by the standard library alone).

On a full catalogue of 999 disks: the page loads from a file:// path and no
request leaves it; typing into the search box shows exactly the rows that
match (the rule worked out here from the JSON export of the same
catalogue); the chart is drawn; the page fits a phone's width and prints.
The time the page takes to filter a keystroke is reported, not asserted.
With a side store beside the catalogue: every file's size and date are on
the page, and sorting by either puts each disk's files in the order worked
out here from the JSON export's facts.
"""
import base64
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

BIN = os.environ["KORV_BIN_DIR"]
CHROMIUM = os.environ.get("KORV_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("KORV_CHROMEDRIVER", "/usr/bin/chromedriver")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """The few WebDriver commands the test needs."""

    def __init__(self, port, profile):
        self.base = "http://127.0.0.1:%d" % port
        args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--disable-dev-shm-usage", "--window-size=1200,900"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": CHROMIUM, "args": args},
            "goog:loggingPrefs": {"performance": "ALL"}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=120) as response:
            return json.loads(response.read())["value"]

    def s(self, method, path, body=None):
        return self.call(method, "/session/" + self.session + path, body)

    def script(self, source, *args):
        return self.s("POST", "/execute/sync", {"script": source, "args": list(args)})

    def element(self, css):
        found = self.s("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def quit(self):
        try:
            self.s("DELETE", "")
        except Exception:
            pass


def korvane(*args):
    return subprocess.run([os.path.join(BIN, "korvane"), *args], capture_output=True, text=True)


def expected_rows(catalogue, query):
    """{disk number: [NAME.EXT of each shown file]} for the disks shown."""
    words = query.lower().split()
    shown = {}
    for disk in catalogue["disks"]:
        disk_text = (disk["volume"] + "\n" + disk["comment"]).lower()
        rows = []
        for f in disk["files"]:
            name = f["name"] + ("." + f["extension"] if f["extension"] else "")
            row_text = (name + "\n" + f["description"]).lower()
            if all(w in row_text or w in disk_text for w in words):
                rows.append(name)
        if rows or all(w in disk_text for w in words):
            shown[disk["number"]] = rows
    return shown


VISIBLE_ROWS = """
var out={};
document.querySelectorAll('section.disk').forEach(function(s){
  if(s.hidden)return;
  var rows=[];
  s.querySelectorAll('tr').forEach(function(r){if(!r.hidden)rows.push(r.cells[0].textContent);});
  out[s.querySelector('.n').textContent]=rows;
});
return out;"""


def network_requests(driver):
    urls = []
    for entry in driver.s("POST", "/se/log", {"type": "performance"}):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


ROWS_OF_DISK = """
var s=document.getElementById('disk-'+arguments[0]);
return [].map.call(s.querySelectorAll('tr'),function(r){
  return [r.cells[0].textContent,r.cells[2]?r.cells[2].textContent:null,r.cells[3]?r.cells[3].textContent:null];});"""


def check_sorting(driver, work):
    """Sizes and dates shown, and each disk's files sorted by them."""
    catalogue_dir = os.path.join(work, "facts")
    os.mkdir(catalogue_dir)
    subprocess.run([os.path.join(BIN, "make_full_catalogue"), catalogue_dir, "60", "4000", "70"], check=True)
    page = os.path.join(work, "facts.html")
    r = korvane("-C", catalogue_dir, "export", "--format", "html", "-o", page)
    check(r.returncode == 0, "export html with facts: " + r.stderr)
    catalogue = json.loads(korvane("-C", catalogue_dir, "export", "--format", "json").stdout)
    driver.s("POST", "/url", {"url": "file://" + page})

    def rows_of(disk):
        rows = []
        for f in disk["files"]:
            name = f["name"] + ("." + f["extension"] if f["extension"] else "")
            rows.append((name, f["facts"]["size"], f["facts"]["date"]))
        for f in disk["otherFiles"]:
            name = f["path"] + "/" + f["name"] + ("." + f["extension"] if f["extension"] else "")
            rows.append((name, f["size"], f["date"]))
        return rows

    for disk in catalogue["disks"][:3] + catalogue["disks"][-2:]:
        want = rows_of(disk)
        got = driver.script(ROWS_OF_DISK, disk["number"])
        check([(n, int(s), d.strip()) for n, s, d in got] == want, "disk %d: sizes and dates shown %r" % (disk["number"], got[:3]))
    for how, key, down in [("size-down", 1, True), ("size-up", 1, False), ("date-down", 2, True),
                           ("date-up", 2, False), ("catalogue", None, False)]:
        driver.script("var s=document.getElementById('sort');s.value=arguments[0];"
                      "s.dispatchEvent(new Event('change'))", how)
        for disk in catalogue["disks"][:3] + catalogue["disks"][-2:]:
            rows = rows_of(disk)
            # sorted() stays stable with reverse, as the page keeps equal keys in the catalogue's order
            want = rows if key is None else sorted(rows, key=lambda r: r[key], reverse=down)
            got = [tuple(r[:1]) for r in driver.script(ROWS_OF_DISK, disk["number"])]
            check(got == [(r[0],) for r in want], "sorted by %s, disk %d: %r" % (how, disk["number"], got[:4]))
        print("sort %s: %.1f ms" % (how, driver.script("return window.korvaneSortMs")))


def main():
    work = tempfile.mkdtemp(prefix="korv-browser-")
    driver = None
    chromedriver = None
    try:
        catalogue_dir = os.path.join(work, "catalogue")
        os.mkdir(catalogue_dir)
        subprocess.run([os.path.join(BIN, "make_full_catalogue"), catalogue_dir], check=True)
        page = os.path.join(work, "catalogue.html")
        r = korvane("-C", catalogue_dir, "export", "--format", "html", "-o", page)
        check(r.returncode == 0, "export html: " + r.stderr)
        catalogue = json.loads(korvane("-C", catalogue_dir, "export", "--format", "json").stdout)
        files = sum(len(d["files"]) for d in catalogue["disks"])
        print("page: %d disks, %d files, %d bytes" % (len(catalogue["disks"]), files, os.path.getsize(page)))

        port = free_port()
        chromedriver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % port],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/status" % port, timeout=2)
                break
            except Exception:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        driver = WebDriver(port, os.path.join(work, "profile"))

        # What the browser fetched for its own start page is read off first.
        driver.s("POST", "/url", {"url": "about:blank"})
        network_requests(driver)
        url = "file://" + page
        started = time.monotonic()
        driver.s("POST", "/url", {"url": url})
        print("load: %.0f ms" % ((time.monotonic() - started) * 1000))

        # Nothing but the page itself is asked for.
        requests = network_requests(driver)
        check(requests == [url], "requests other than the page: %r" % [u for u in requests if u != url][:5])
        resources = driver.script("return performance.getEntriesByType('resource').length")
        check(resources == 0, "the page loaded %r resources" % resources)

        # The chart: the record file's share in use and the most common extensions.
        used = driver.script("var r=document.querySelector('#chart-records rect.used');"
                             "return r?r.getBoundingClientRect().width:-1")
        whole = driver.script("var r=document.querySelector('#chart-records');"
                              "return r?r.getBoundingClientRect().width:-1")
        share = catalogue["recordsUsed"] / catalogue["recordCapacity"]
        check(whole > 0 and abs(used / whole - share) < 0.01, "record share bar %r of %r, wanted %r" % (used, whole, share))
        bars = driver.script("return [].map.call(document.querySelectorAll('#chart-extensions g.ext text:first-child'),"
                             "function(t){return t.textContent})")
        counts = {}
        for d in catalogue["disks"]:
            for f in d["files"]:
                key = f["extension"] or "(none)"
                counts[key] = counts.get(key, 0) + 1
        most = sorted(counts.values(), reverse=True)[:10]
        check(len(bars) == min(10, len(counts)), "extension bars: %r" % bars)
        check([counts.get(b, 0) for b in bars] == most, "extension bars not the most common: %r" % bars)

        # Typing into the search box shows exactly the matching rows.
        started = time.monotonic()
        box = driver.element("#q")
        queries = ["ws", "WS", "caf\u00e9", "tax 1988", "disk 12 ", "zzzz", ".exe", "bob letter", "r\u00e9sum\u00e9",
                   "disk 999", "club invoic", ""]
        for query in queries:
            driver.s("POST", "/element/%s/clear" % box, {})
            if query:
                driver.s("POST", "/element/%s/value" % box, {"text": query})
            else:
                driver.script("var q=document.getElementById('q');q.value='';q.dispatchEvent(new Event('input'))")
            got = {int(k): v for k, v in driver.script(VISIBLE_ROWS).items()}
            want = expected_rows(catalogue, query)
            check(got == want, "query %r: %d disks shown, %d wanted; first differing: %r" % (
                query, len(got), len(want),
                next((k for k in sorted(set(got) | set(want)) if got.get(k) != want.get(k)), None)))
            count = driver.script("return document.getElementById('count').textContent")
            shown_files = sum(len(v) for v in want.values())
            check(count == "%d of %d disks, %d of %d files" % (len(want), len(catalogue["disks"]), shown_files, files),
                  "count line for %r: %r" % (query, count))

        print("queries: %.0f ms" % ((time.monotonic() - started) * 1000))
        # The time to filter one keystroke, typed one key at a time: the
        # script's own time, and the time until the browser has laid the
        # page out again.
        driver.script("var q=document.getElementById('q');q.value='';q.dispatchEvent(new Event('input'))")
        script_ms, layout_ms = [], []
        for key in "letter":
            driver.s("POST", "/element/%s/value" % box, {"text": key})
            script_ms.append(driver.script("return window.korvaneFilterMs"))
        for text in ["l", "le", "let", "lett", "lette", "letter", "lette", "lett", "let", "le", "l", ""]:
            layout_ms.append(driver.script(
                "var q=document.getElementById('q');q.value=arguments[0];var t0=performance.now();"
                "q.dispatchEvent(new Event('input'));document.body.getBoundingClientRect();"
                "return performance.now()-t0", text))
        print("keystroke filter on %d disks: script median %.1f ms, max %.1f ms; with layout median %.1f ms, max %.1f ms"
              % (len(catalogue["disks"]), statistics.median(script_ms), max(script_ms),
                 statistics.median(layout_ms), max(layout_ms)))

        # A phone's width: nothing wider than the screen.
        driver.s("POST", "/window/rect", {"width": 390, "height": 844})
        widths = driver.script("return [document.documentElement.scrollWidth, window.innerWidth]")
        check(widths[0] <= widths[1], "wider than a phone: %r" % widths)
        # Printed: a PDF of the disks shown (a search narrows what is printed).
        driver.s("POST", "/element/%s/value" % box, {"text": "disk 999"})
        started = time.monotonic()
        pdf = base64.b64decode(driver.s("POST", "/print", {}))
        print("print: %.0f ms" % ((time.monotonic() - started) * 1000))
        check(pdf.startswith(b"%PDF"), "printing gave no PDF")
        printed = subprocess.run(["pdftotext", "-", "-"], input=pdf, capture_output=True).stdout.decode()
        last = catalogue["disks"][-1]
        check(last["volume"] in printed and last["files"][0]["name"] in printed,
              "the printed page lacks disk %d" % last["number"])
        check(catalogue["disks"][-2]["volume"] not in printed, "a disk filtered out was printed")

        check_sorting(driver, work)
    finally:
        if driver:
            driver.quit()
        if chromedriver:
            chromedriver.terminate()
            chromedriver.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("html page in the browser: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
