#!/usr/bin/env python3
"""The published site in a real browser: headless Chromium driven over the
DevTools protocol through a pipe (--remote-debugging-pipe), so no driver
program, no port and no package beyond Python's own library.

  browser_site.py --publisher publish_site --make-db make_sample_db --schema schema.sql
                  --work DIR [--shots DOCS] [--bench DB]

The test publishes the demo database (with a few accented rows added), opens
index.html from file://, types searches and checks the results against the
database, follows a result to its issue page and an author link to the author's
page, and saves a picture of a search. With --bench it publishes the given
database instead and prints the load and the time to the first results."""

import argparse
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.parse

SKIP = 77


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, work):
        exe = os.environ.get("QM_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            print("SKIP: no chromium here (scripts/install-deps.sh installs Debian's)")
            sys.exit(SKIP)
        self.profile = tempfile.mkdtemp(prefix="qm-chromium-", dir=work)
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def pipes():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        args = [exe, "--headless", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
                "--disable-background-networking", "--disable-sync", "--hide-scrollbars",
                "--window-size=1100,820", "--force-device-scale-factor=1", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start its sandbox as root
        self.log = open(os.path.join(work, "chromium.log"), "w")
        self.proc = subprocess.Popen(args, preexec_fn=pipes, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.call(domain + ".enable", session=True)

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium ended; see chromium.log")
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def js(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = self.js(expression)
            if value:
                return value
            time.sleep(0.01)
        raise AssertionError(f"timed out waiting for {expression}")

    def open(self, url):
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_for(f"document.URL === {json.dumps(url)} && document.readyState === 'complete'")

    def type(self, text, pause=0.0):
        for ch in text:
            time.sleep(pause)
            self.call("Input.dispatchKeyEvent", {"type": "keyDown", "text": ch, "key": ch, "unmodifiedText": ch},
                      session=True)
            self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": ch}, session=True)

    def click(self, selector):
        box = self.js(f"(() => {{ const e = document.querySelector({json.dumps(selector)}); e.scrollIntoView();"
                      " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1], "button": "left",
                                                   "clickCount": 1}, session=True)

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


# The search as the site means it, computed from the database.
def fold(text):
    for _ in range(2):
        text = unicodedata.normalize("NFKD", text)
        text = "".join(c for c in text if not unicodedata.category(c).startswith("M")).casefold()
    return text


def words_of(text):
    return re.findall(r"[^\W_]+", fold(text or ""))


def expected_results(db, query):
    rows = db.execute(
        "select q.volume, q.issue, q.page, q.part, q.title, a.author_name, c.category,"
        " (select d.year from cross_issue_date d where d.volume = q.volume and d.issue = q.issue"
        "  order by d.pk_cross_issue_date limit 1)"
        " from qm_idx q left join authors a on a.pk_authors = q.cod_author"
        " left join categories c on c.pk_categories = q.cod_category"
        " order by q.volume, q.issue, q.page, q.part, q.pk_qm_idx").fetchall()
    query_words = list(dict.fromkeys(words_of(query)))
    found = []
    for seq, (volume, issue, page, part, title, author, category, year) in enumerate(rows):
        title_words = set(words_of(title))
        all_words = title_words | set(words_of(author)) | set(words_of(category)) | set(words_of(str(year or "")))

        def matches(w, pool, last):
            return w in pool or (last and len(w) > 1 and any(x.startswith(w) for x in pool))

        ok = True
        in_title = 0
        for i, w in enumerate(query_words):
            last = i == len(query_words) - 1
            if not matches(w, all_words, last):
                ok = False
                break
            in_title += matches(w, title_words, last)
        if ok:
            found.append((-in_title, seq, [str(volume), str(issue), str(page), title]))
    found.sort(key=lambda f: (f[0], f[1]))
    return [f[2] for f in found]


def shown_results(browser):
    return browser.js("Array.from(document.querySelectorAll('#results tbody tr')).map(tr =>"
                      " [tr.cells[0].textContent, tr.cells[1].textContent,"
                      "  tr.cells[2].textContent.replace(/ \\(part .*\\)$/, ''), tr.cells[5].textContent])")


def search(browser, text):
    browser.js("document.getElementById('q').select()")
    browser.type(text)
    browser.wait_for(f"document.getElementById('results').dataset.query === {json.dumps(text)}")
    return browser.js("document.getElementById('status').textContent")


def count_text(n):
    return f"{n:,} article{'s' if n != 1 else ''} found"


def publish(args, db, site):
    out = subprocess.run([args.publisher, "--db", db, "--out", site], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("publish_site failed: " + out.stderr)
    print(out.stdout.strip())
    return out.stdout


def check_site(args):
    db_path = os.path.join(args.work, "QM_idx.db")
    subprocess.run([args.make_db, "--schema", args.schema, "--out", db_path, "--articles", "2000", "--force"],
                   check=True, stdout=subprocess.DEVNULL)
    db = sqlite3.connect(db_path)
    # Accents the demo data has none of.
    db.executescript("""
        insert into authors values (90001, 'Hans Müller', NULL);
        insert into authors values (90002, 'Zoë Élan', NULL);
        insert into qm_idx values (90001, 3, 30, 4, 5, 'The inkwell of a Müller', NULL, 90001, NULL);
        insert into qm_idx values (90002, 1, 5, 8, 3, 'Straße and sand', NULL, 90002, 'With <b>bold</b> notes');
        insert into qm_idx values (90003, 2, 20, 2, 7, 'On an old inkwell', NULL, 90001, NULL);
    """)
    db.commit()
    site = os.path.join(args.work, "site")
    shutil.rmtree(site, ignore_errors=True)
    publish(args, db_path, site)

    browser = Browser(args.work)
    failures = []
    try:
        index = "file://" + urllib.parse.quote(os.path.join(site, "index.html"))
        browser.open(index)
        browser.wait_for("!!(window.qmMeta && document.getElementById('q'))")
        browser.js("document.getElementById('q').focus()")
        cases = ["muller", "MÜLLER inkw", "inkwe", "golden inkwell", "elan", "strasse", "zoe ELAN 1",
                 "qqqzzz", "the golden"]
        for query in cases:
            status = search(browser, query)
            want = expected_results(db, query)
            if not want:
                if not status.startswith("No article has every word"):
                    failures.append(f"{query!r}: {status!r} for no match")
                continue
            if status != count_text(len(want)):
                failures.append(f"{query!r}: {status!r}, expected {count_text(len(want))!r}")
            got = shown_results(browser)
            if got != want[:25]:
                failures.append(f"{query!r}: rows {got[:3]}..., expected {want[:3]}...")
            print(f"ok {query!r}: {status}")

        # More rows on demand, the keyboard going on from the first one added.
        search(browser, "the golden")
        browser.click("#more")
        browser.wait_for("document.querySelectorAll('#results tbody tr').length === 50")
        if shown_results(browser) != expected_results(db, "the golden")[:50]:
            failures.append("'the golden': the rows after Show more differ from the database's")
        if not browser.js("document.activeElement === document.querySelectorAll('#results tbody tr')[25]"
                          ".querySelector('a[href^=\"issue/\"]')"):
            failures.append("Show more: the focus is not on the first row added")

        # The screenshot for the README: a search as a reader types it.
        search(browser, "muller inkw")
        if args.shots:
            browser.screenshot(os.path.join(args.shots, "site-search.png"))

        # A result's title leads to its row on the issue's page.
        title = browser.js("document.querySelector('#results tbody tr td:nth-child(6) a').textContent")
        browser.click("#results tbody tr td:nth-child(6) a")
        browser.wait_for("/\\/issue\\/.*#a\\d+$/.test(document.URL) && document.readyState === 'complete'")
        row = browser.js("document.getElementById(location.hash.slice(1)).cells[1].textContent")
        if row != title:
            failures.append(f"issue page: row {row!r}, expected {title!r}")
        heading = browser.js("document.querySelector('h1').textContent")
        print(f"ok issue page: {heading}")

        # A result's author leads to their page: every article, counted.
        browser.open(index + "#q=" + urllib.parse.quote("muller inkw"))
        browser.wait_for("document.getElementById('results').dataset.query === 'muller inkw'")
        name = browser.js("document.querySelector('#results tbody tr td:nth-child(5) a').textContent")
        browser.click("#results tbody tr td:nth-child(5) a")
        browser.wait_for("/\\/author\\/\\d+\\.html$/.test(document.URL) && document.readyState === 'complete'")
        count = db.execute("select count(*) from qm_idx q join authors a on a.pk_authors = q.cod_author"
                           " where a.author_name = ?", (name,)).fetchone()[0]
        page = browser.js("[document.querySelector('h1').textContent, document.querySelector('.meta').textContent,"
                          " document.querySelectorAll('tbody tr').length]")
        if page != [name, f"{count:,} article{'s' if count != 1 else ''}", count]:
            failures.append(f"author page: {page}, expected {name!r} with {count}")
        print(f"ok author page: {page[0]}, {page[1]}")

        # Back to the search: the address keeps the query.
        browser.open(index + "#q=" + urllib.parse.quote("golden inkwell"))
        browser.wait_for("document.getElementById('results').dataset.query === 'golden inkwell'")
        if browser.js("document.getElementById('q').value") != "golden inkwell":
            failures.append("the address's query is not in the box")

        # Nothing the page asked for came from elsewhere, and nothing was refused.
        urls = [e["params"]["request"]["url"] for e in browser.events if e.get("method") == "Network.requestWillBeSent"]
        foreign = [u for u in urls if not u.startswith("file://")]
        if foreign:
            failures.append(f"requests outside the folder: {foreign}")
        refused = [e for e in browser.events if e.get("method") == "Network.loadingFailed"]
        if refused:
            failures.append(f"files that failed to load: {refused[:3]}")
    finally:
        browser.close()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def bench_site(args):
    site = os.path.join(args.work, "bench-site")
    shutil.rmtree(site, ignore_errors=True)
    publish(args, args.bench, site)
    worst_kb = worst_ms = 0.0
    # Two-word searches: the issue's own, one of the sample's common words, the
    # commonest word of all with another, a name and a short prefix.
    for query in ["muller inkwell", "golden inkwell", "the golden", "quillfeather ink"]:
        browser = Browser(args.work)
        try:
            index = "file://" + urllib.parse.quote(os.path.join(site, "index.html"))
            browser.open(index)
            browser.wait_for("!!(window.qmMeta && document.getElementById('q'))")
            browser.js("document.getElementById('q').focus()")
            # The time from the last key's press to the results on the page.
            browser.js("""window.qmTiming = {};
                document.addEventListener('keydown', () => { window.qmTiming.key = performance.now(); }, true);
                new MutationObserver(() => { window.qmTiming.shown = performance.now(); })
                  .observe(document.getElementById('results'), {attributes: true, attributeFilter: ['data-query']});""")
            # At a fast typist's pace (some 12 keys a second), each key's search under way when the next comes.
            browser.type(query, pause=0.08)
            browser.wait_for(f"document.getElementById('results').dataset.query === {json.dumps(query)}", 60)
            ms = browser.js("window.qmTiming.shown - window.qmTiming.key")
            status = browser.js("document.getElementById('status').textContent")
            urls = [e["params"]["request"]["url"] for e in browser.events
                    if e.get("method") == "Network.requestWillBeSent"]
            paths = {urllib.parse.unquote(urllib.parse.urlsplit(u).path) for u in urls if u.startswith("file://")}
            kb = sum(os.path.getsize(p) for p in paths if os.path.isfile(p)) / 1024
            print(f"# {query!r}: {status}; {len(paths)} files, {kb:.1f} KB; {ms:.1f} ms")
            worst_kb = max(worst_kb, kb)
            worst_ms = max(worst_ms, ms)
        finally:
            browser.close()
    print(f"publish.first_load_kb: {worst_kb:.1f} (bound 500)")
    print(f"publish.first_results_ms: {worst_ms:.1f} (bound 200)")
    return 0 if worst_kb <= 500 and worst_ms <= 200 else 1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--publisher", required=True)
    p.add_argument("--make-db")
    p.add_argument("--schema")
    p.add_argument("--work", required=True)
    p.add_argument("--shots")
    p.add_argument("--bench")
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    sys.exit(bench_site(args) if args.bench else check_site(args))


if __name__ == "__main__":
    main()
