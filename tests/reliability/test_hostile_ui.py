"""Hostile pages against the user's way out and what the dialogs say, in the real client under
Xvfb: a save dialog brought back as fast as it is dismissed, a download whose response never
comes, full screen taken again on every key, the page's script dialogs, and the sandbox the
pages run in.
"""

import os
import re
import subprocess
import time
import unittest
from pathlib import Path

from reliability_harness import HostileSession, client_binary, wait_until

HOST = "127.0.0.1"
SAVE_TITLE = "Save Download from " + HOST
FATAL_STATUS = 101
FATAL_TEXT = "error while running tauri application: "
# The fixture page's colour, and how dark the notice's backing is, in the window's picture.
PAGE_COLOUR = (0, 192, 0)
NOTICE_DARKNESS = 64


class WindowCase(unittest.TestCase):
    """One session per test on `root_page`, with the client's dialogs as other windows."""

    root_page = None
    extra_env = None

    def setUp(self):
        self.session = HostileSession(self.root_page, extra_env=self.extra_env)
        self.addCleanup(self.session.stop)
        self.client = self.session.client
        self.xserver = self.session.xserver
        self.recorder = self.session.recorder

    def report(self, name, timeout=60):
        return self.recorder.wait_for_report(name, timeout=timeout)

    def has_report(self, name):
        return any(r["name"] == name for r in self.recorder.reports())

    def other_windows(self):
        main = self.client.main_window()
        return [w for w in self.xserver.visible_windows_of(self.client.pid) if w != main]

    def wait_for_dialog(self):
        (dialog,) = wait_until(self.other_windows, timeout=30, what="a dialog")
        return dialog

    def wait_until_no_dialog(self):
        wait_until(lambda: not self.other_windows(), timeout=30, what="the dialog to close")

    def title(self, window):
        text = self.xserver.property_text(window, "_NET_WM_NAME")
        match = re.search(r'= "(.*)"$', text.strip())
        return match.group(1) if match else text

    def keys_in(self, window, *keys):
        self.xserver.run("xdotool", "windowfocus", "--sync", str(window), "key", "--clearmodifiers",
                         *keys)

    def type_in(self, window, text):
        self.xserver.run("xdotool", "windowfocus", "--sync", str(window), "type", text)

    def close_main_window_and_wait_for_exit(self):
        self.xserver.close_window(self.client.main_window())
        self.assertEqual(self.client.wait(timeout=30), 0, self.client.stderr_text())

    def saved(self, prefix):
        return [str(p.relative_to(self.client.home)) for p in self.client.home.rglob(prefix + "*")]


class SaveDialogLoop(WindowCase):
    """The page starts a download every 300 ms without a click."""

    root_page = "download-loop.html"

    def test_the_window_closes_while_the_save_dialog_is_open(self):
        self.report("ready")
        self.session.platform.release("loop")
        self.wait_for_dialog()
        self.close_main_window_and_wait_for_exit()
        self.assertEqual(self.saved("loop-"), [])

    def test_after_a_refusal_only_the_user_brings_the_dialog_back(self):
        self.report("ready")
        self.session.platform.release("loop")
        dialog = self.wait_for_dialog()
        self.assertEqual(self.title(dialog), SAVE_TITLE)
        self.keys_in(dialog, "Escape")
        self.wait_until_no_dialog()
        # The page goes on starting downloads; none of them asks.
        refused_after = max(r["value"] for r in self.recorder.reports() if r["name"] == "attempt")
        seen = set()
        while len(seen) < 5:
            self.assertEqual(self.other_windows(), [], "a download asked again after a refusal")
            seen |= {r["value"] for r in self.recorder.reports()
                     if r["name"] == "attempt" and r["value"] > refused_after}
            time.sleep(0.1)
        self.session.platform.release("quiet")
        self.report("quiet")
        self.assertEqual(self.other_windows(), [])

        # A click in the page is the user's own act: its download asks.
        x, y, width, height = self.xserver.geometry(self.client.main_window())
        self.xserver.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                         "click", "1")
        self.report("clicked")
        dialog = self.wait_for_dialog()
        self.keys_in(dialog, "Escape")
        self.wait_until_no_dialog()
        self.assertEqual(self.saved("loop-") + self.saved("clicked"), [])
        self.assertTrue(self.session.alive())


class HangingDownload(WindowCase):
    root_page = "hanging-download.html"

    def test_a_download_without_a_response_holds_up_no_other(self):
        self.report("ready")
        self.session.platform.release("hang")
        self.report("hang")
        self.recorder.wait_for_request(lambda r: r.path == "/hanging-download",
                                       what="the hanging download's request")
        self.assertEqual(self.other_windows(), [])
        self.session.platform.release("later")
        self.report("later")
        dialog = self.wait_for_dialog()
        self.assertEqual(self.title(dialog), SAVE_TITLE)
        self.keys_in(dialog, "Return")
        self.wait_until_no_dialog()
        wait_until(lambda: self.saved("later"), timeout=30, what="the later download")
        self.assertTrue(self.session.alive())


def band_picture(xserver, window, width, height):
    """The pixels of the window's top middle, `width` by `height`, as (r, g, b) tuples, from the
    X server's picture of the screen; None while the window cannot be read."""
    x = max(xserver.geometry(window)[2] // 2 - width // 2, 0)
    data = subprocess.run(["import", "-window", str(window), "-crop",
                           "%dx%d+%d+0" % (width, height, x), "-depth", "8", "ppm:-"],
                          env={**os.environ, **xserver.env()}, capture_output=True,
                          timeout=30).stdout
    fields = data.split(maxsplit=4)
    if len(fields) < 5 or fields[0] != b"P6":
        return None
    pixels = fields[4]
    return [tuple(pixels[i:i + 3]) for i in range(0, len(pixels) - 2, 3)]


class FullScreen(WindowCase):
    root_page = "fullscreen.html"

    def band(self):
        return band_picture(self.xserver, self.client.main_window(), 400, 140)

    def notice_pixels(self):
        """How many pixels of the notice's dark backing the top middle of the window shows."""
        return sum(1 for pixel in self.band() or () if max(pixel) < NOTICE_DARKNESS)

    def page_only(self):
        band = self.band()
        return band is not None and all(pixel == PAGE_COLOUR for pixel in band)

    def changes(self):
        return [r["value"] for r in sorted(
            (r for r in self.recorder.reports() if r["name"].startswith("change-")),
            key=lambda r: int(r["name"][len("change-"):]))]

    def test_the_notice_shows_each_time_and_escape_always_leaves(self):
        self.report("ready")
        window = self.client.main_window()
        x, y, width, height = self.xserver.geometry(window)
        wait_until(self.page_only, timeout=60, interval=0.2, what="the page drawn without a notice")
        self.xserver.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                         "click", "1")
        wait_until(lambda: self.changes() == [True], timeout=30, what="full screen")
        wait_until(lambda: self.notice_pixels() > 1000, timeout=30, interval=0.2,
                   what="the full-screen notice over the page")
        # The notice goes after a few seconds; the page stays full screen.
        wait_until(self.page_only, timeout=60, interval=0.2, what="the notice to go")
        self.assertEqual(self.changes(), [True])

        self.keys_in(window, "Escape")
        wait_until(lambda: self.changes() == [True, False], timeout=30, what="full screen to end")
        # A key the page does see takes it back to full screen, and the notice comes again.
        self.keys_in(window, "a")
        wait_until(lambda: self.changes() == [True, False, True], timeout=30,
                   what="full screen again")
        wait_until(lambda: self.notice_pixels() > 1000, timeout=30, interval=0.2,
                   what="the notice again")
        self.keys_in(window, "Escape")
        wait_until(lambda: self.changes() == [True, False, True, False], timeout=30,
                   what="full screen to end again")
        keys = [r["value"] for r in self.recorder.reports() if r["name"] == "key"]
        self.assertEqual(keys, ["a"], "the page saw an Escape meant for leaving full screen")


class ScriptDialogs(WindowCase):
    """alert, confirm and prompt, opened by a page whose address carries the identifier."""

    root_page = "dialogs.html"

    CASES = [
        ("alert-0", "An alert from the page", ("key", "Return"), "returned"),
        ("confirm-0", "Confirm from the page?", ("key", "Return"), True),
        ("prompt-0", "Prompt from the page", ("type", "typed answer"), "typed answer"),
        ("alert-1", "An alert from the page", ("key", "Escape"), "returned"),
        ("confirm-1", "Confirm from the page?", ("key", "Escape"), False),
        ("prompt-1", "Prompt from the page", ("key", "Escape"), None),
    ]

    def test_dialogs_are_titled_with_the_host_and_keep_their_answers(self):
        self.report("ready")
        start = self.session.platform.start_request()
        self.assertIn("tauri_handshake=", start.target, "the start address carries the identifier")
        for step, message, (action, text), expected in self.CASES:
            with self.subTest(step):
                self.session.platform.release(step)
                dialog = self.wait_for_dialog()
                self.assertEqual(self.title(dialog), HOST)
                # The page waits for the answer.
                time.sleep(0.5)
                self.assertFalse(self.has_report(step), "the page went on before the answer")
                if action == "type":
                    self.keys_in(dialog, "ctrl+a")
                    self.type_in(dialog, text)
                    self.keys_in(dialog, "Return")
                else:
                    self.keys_in(dialog, text)
                self.assertEqual(self.report(step), expected)
                self.wait_until_no_dialog()

        # An open dialog does not keep the window from closing.
        self.session.platform.release("alert-2")
        self.wait_for_dialog()
        self.close_main_window_and_wait_for_exit()


class BeforeLeaving(WindowCase):
    """A page that asks before it is left, once the user has clicked in it."""

    root_page = "before-leaving.html"

    def test_the_question_is_titled_with_the_host_and_keeps_its_answer(self):
        self.report("ready")
        x, y, width, height = self.xserver.geometry(self.client.main_window())
        self.xserver.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                         "click", "1")
        self.report("clicked")
        for attempt, key, stays in ((0, "Escape", True), (1, "Return", False)):
            with self.subTest(key):
                self.session.platform.release("leave-%d" % attempt)
                dialog = self.wait_for_dialog()
                self.assertEqual(self.title(dialog), HOST)
                self.keys_in(dialog, key)
                self.wait_until_no_dialog()
                if stays:
                    self.report("stayed-%d" % attempt)
                else:
                    self.assertTrue(self.report("device-id")["resolved"])


# The engine keeps the shared-memory (ipc) namespace for drawing; the others are its own.
NAMESPACES = ("pid", "net", "mnt", "uts")


def namespaces(pid):
    return {name: os.readlink("/proc/%d/ns/%s" % (pid, name)) for name in NAMESPACES}


class Sandbox(WindowCase):
    """The engine's sandbox on, as for users and in every suite."""

    root_page = "sandboxed.html"

    def test_the_web_process_runs_in_namespaces_of_its_own(self):
        outcome = self.report("device-id")
        self.assertEqual(outcome, {"resolved": True,
                                   "value": self.client.device_id_path.read_text(encoding="utf-8")})
        (web_process,) = wait_until(self.client.web_processes, what="the web process")
        client_ns, web_ns = namespaces(self.client.pid), namespaces(web_process)
        for name in NAMESPACES:
            with self.subTest(name):
                self.assertNotEqual(web_ns[name], client_ns[name])
        status = Path("/proc/%d/status" % web_process).read_text()
        self.assertRegex(status, r"Seccomp:\s+2", "no system-call filter")


class MissingSandbox(unittest.TestCase):
    """The client started where the sandbox's program is missing: a private mount namespace
    covers /usr/bin/bwrap with a file that cannot be run."""

    def test_the_start_ends_through_the_fatal_path_and_says_why(self):
        hide = "mount --bind /dev/null /usr/bin/bwrap && exec \"$0\""
        if subprocess.run(["unshare", "--mount", "sh", "-c", hide, "true"],
                          capture_output=True).returncode != 0:
            self.skipTest("this machine cannot make a private mount namespace")
        session = HostileSession(
            "sandboxed.html", binary="unshare",
            args=("--mount", "sh", "-c", hide, client_binary()))
        self.addCleanup(session.stop)
        self.assertEqual(session.client.wait(timeout=60), FATAL_STATUS)
        self.assertIn(FATAL_TEXT + "cannot start the web engine's sandbox: /usr/bin/bwrap is "
                      "missing", session.client.stderr_text())
        self.assertEqual(session.recorder.requests(), [], "a page loaded without the sandbox")


if __name__ == "__main__":
    unittest.main()
