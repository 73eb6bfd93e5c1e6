"""The real corvina.exe under Wine against the stand-in WebView2 loader: the main window as X sees
it, what the client asks of the web view, the bridge on played page messages, and how the run
ends."""

import base64
import json
import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

from windows_e2e import (
    FATAL_PREFIX,
    RUNTIME_INSTALL_HINT,
    WEB_DIR,
    WineSession,
    windows_path,
)
from corvina_harness import contract
from corvina_harness.desktop import SCREEN_SIZE
from corvina_harness.processes import wait_until
from corvina_harness.wire import (
    APP_VERSION,
    BROWSER_ARGUMENTS,
    LINE_APP,
    LINE_DEVICE_ID,
    LINE_USER_AGENT,
    START_QUERY_KEYS,
    UA_SUFFIX,
)

INIT_SCRIPT_MARK = "[Corvina] Content protection enabled"
TOP_LEVEL_GUARD = "if (window.top === window) {\n"
LOCAL_PAGE = "corvina://localhost/index.html"
WDA_EXCLUDEFROMCAPTURE = 0x11
PDF_SAVE, PDF_PRINT, PDF_SAVE_AS = 0x1, 0x2, 0x4
VK_ESCAPE, VK_F5, VK_F12 = 0x1B, 0x74, 0x7B
SCREEN_WIDTH, SCREEN_HEIGHT = SCREEN_SIZE


def platform_url():
    return os.environ.get("CORVINA_PLATFORM_URL", "http://127.0.0.1:8787/")


class SharedClient(unittest.TestCase):
    """One client for a whole class: started once, asked many things, stopped at the end. Every
    played call has an id of its own, so the tests do not depend on their order."""

    @classmethod
    def setUpClass(cls):
        cls.session = WineSession()
        cls.client = cls.session.client
        try:
            cls.platform_source = cls.client.wait_for_call("Navigate")["uri"]
            cls.prepare()
        except BaseException:
            cls.session.stop()
            raise

    @classmethod
    def prepare(cls):
        """What a class does with its client before its tests."""

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def assert_answers_as_the_contract_says(self, kind, source):
        """Plays every call of the bridge contract for `kind` from the document at `source` and
        compares each answer with the table's."""
        played = [(command, self.client.call(source, command, payload), expected)
                  for command, payload, expected in contract.calls(kind)]
        for command, call_id, expected in played:
            with self.subTest(caller=kind, command=command):
                self.assertEqual(self.client.answer(call_id), {"id": call_id, **expected})


class RunningClient(SharedClient):
    """The client as it runs on the platform's start page."""

    # --- the window --------------------------------------------------------------------------

    def test_window_title_size_minimum_and_place(self):
        xserver = self.session.xserver
        window = self.client.main_window()
        self.assertIn('"Corvina"', xserver.property_text(window, "WM_NAME"))
        x, y, width, height = xserver.geometry(window)
        self.assertEqual((width, height), (1600, 1000))
        # Wine hands the minimum of a resizable window to no X size hint, so the window is asked
        # for it directly, as the system's interactive resizing asks it.
        self.client.play(play="size_limits")
        self.client.settle()
        limits = self.client.events("size_limits")[-1]
        self.assertEqual([m - f for m, f in zip(limits["min_track"], limits["frame"])], [800, 600])
        # Centred on the screen; the title bar that Wine adds above the client area may shift the
        # client area down by its height.
        self.assertEqual(x, (SCREEN_WIDTH - width) // 2)
        self.assertLessEqual(abs(y - (SCREEN_HEIGHT - height) // 2), 40)
        self.assertIn("_NET_WM_ICON", xserver.run("xprop", "-id", str(window)))

    def test_capture_exclusion_is_requested_and_read_back_when_created_and_shown_again(self):
        client = self.client
        requests = client.calls("SetWindowDisplayAffinity")
        self.assertTrue(requests)
        self.assertEqual({r["affinity"] for r in requests}, {WDA_EXCLUDEFROMCAPTURE})
        # Each request is read back: what the window reports is what counts.
        self.assertGreaterEqual(len(client.calls("GetWindowDisplayAffinity")), len(requests))
        for event in ({"play": "show_cycle"}, {"play": "dpi_changed", "dpi": 96}):
            before = len(client.calls("SetWindowDisplayAffinity"))
            client.play(**event)
            client.settle()
            self.assertGreater(len(client.calls("SetWindowDisplayAffinity")), before, event)
        # Wine refuses the exclusion; the refusal is silent and the window stays.
        self.assertEqual(client.stderr_text(), "")
        client.main_window()

    # --- the environment and the web view ----------------------------------------------------

    def test_environment_gets_the_browser_arguments_data_folder_and_app_scheme(self):
        created = self.client.calls("CreateCoreWebView2EnvironmentWithOptions")
        self.assertEqual(len(created), 1)
        created = created[0]
        self.assertEqual(created["apartment"], "sta")
        self.assertIsNone(created["browser_executable_folder"])
        self.assertTrue(created["user_data_folder"].endswith(
            "\\AppData\\Local\\com.corvina.secure"), created["user_data_folder"])
        options = created["options"]
        self.assertEqual(options["additional_browser_arguments"], BROWSER_ARGUMENTS)
        # The runtime that brought custom scheme registration, in the browser-version form.
        self.assertEqual(options["target_compatible_browser_version"], "110.0.1587.40")
        # The inherited value is replaced, not extended.
        self.assertEqual(created["environment_variable"], BROWSER_ARGUMENTS)
        self.assertEqual(options["custom_schemes"], [{
            "scheme": "corvina",
            "treat_as_secure": True,
            "has_authority_component": True,
            "allowed_origins": ["corvina://localhost"],
        }])

    def test_first_navigation_opens_the_start_address_with_the_user_agent_and_every_script(self):
        navigations = self.client.calls("Navigate")
        self.assertEqual(len(navigations), 1)
        navigation = navigations[0]
        device_id = self.client.wait_for_stdout(LINE_DEVICE_ID)
        user_agent = self.client.wait_for_stdout(LINE_USER_AGENT)
        self.assertEqual(navigation["user_agent"], user_agent)
        self.assertTrue(user_agent.endswith(UA_SUFFIX), user_agent)
        # The scripts were in force before the first document began.
        self.assertEqual(navigation["scripts_in_force"], navigation["scripts_added"])

        address = urlsplit(navigation["uri"])
        expected_base = urlsplit(platform_url())
        self.assertEqual((address.scheme, address.netloc, address.path),
                         (expected_base.scheme, expected_base.netloc, expected_base.path))
        query = parse_qsl(address.query, keep_blank_values=True)
        self.assertEqual([key for key, _ in query], START_QUERY_KEYS)
        values = dict(query)
        self.assertEqual(values["tauri_handshake"], device_id)
        self.assertEqual(values["tauri_device_type"], "desktop")
        self.assertEqual(values["tauri_app_version"], APP_VERSION)
        for key in START_QUERY_KEYS:
            self.assertNotEqual(values[key], "", key)

    def test_exactly_one_init_script_and_every_script_in_top_level_documents_only(self):
        scripts = [r["script"] for r in self.client.calls("AddScriptToExecuteOnDocumentCreated")]
        self.assertTrue(scripts)
        for script in scripts:
            self.assertTrue(script.startswith(TOP_LEVEL_GUARD), script[:80])
        init_scripts = [s for s in scripts if INIT_SCRIPT_MARK in s]
        self.assertEqual(len(init_scripts), 1)
        device_id = self.client.wait_for_stdout(LINE_DEVICE_ID)
        self.assertIn("'%s'" % device_id, init_scripts[0])
        # The bridge's page side comes first, so the others can use it, over the web view's port.
        self.assertIn("__TAURI_INTERNALS__", scripts[0])
        self.assertIn("window.chrome.webview", scripts[0])

    def test_web_view_settings_bounds_and_focus(self):
        settings = {r["call"]: r["value"] for r in self.client.records()
                    if r.get("call", "").startswith("settings.")}
        self.assertIs(settings.get("settings.dev_tools"), False)
        self.assertIs(settings.get("settings.context_menus"), False)
        # The main window declares zoom off: keys, wheel and pinch zoom nothing.
        self.assertIs(settings.get("settings.zoom_control"), False)
        self.assertIs(settings.get("settings.pinch_zoom"), False)
        # The PDF viewer shows no print, save or save-as button.
        self.assertEqual(settings.get("settings.hidden_pdf_toolbar_items"),
                         PDF_PRINT | PDF_SAVE | PDF_SAVE_AS)
        bounds = self.client.calls("put_Bounds")[0]
        self.assertEqual((bounds["right"] - bounds["left"], bounds["bottom"] - bounds["top"]),
                         (1600, 1000))
        self.assertTrue(self.client.calls("put_IsVisible")[0]["value"])
        self.assertTrue(self.client.calls("MoveFocus"))
        self.assertEqual([r["uri"] for r in self.client.calls("AddWebResourceRequestedFilter")],
                         ["corvina://*"])
        # Everything came from the UI thread, as the runtime requires.
        self.assertEqual(self.client.events("wrong_thread"), [])

    def test_protected_shortcuts_are_refused_in_every_frame_and_other_keys_pass(self):
        cases = [
            # (what, key, modifiers, refused)
            ("print", "P", {"ctrl": True}, True),
            ("save", "S", {"ctrl": True}, True),
            ("view source", "U", {"ctrl": True}, True),
            ("developer tools", VK_F12, {}, True),
            ("developer tools", "I", {"ctrl": True, "shift": True}, True),
            ("console", "J", {"ctrl": True, "shift": True}, True),
            ("inspect", "C", {"ctrl": True, "shift": True}, True),
            ("find", "F", {"ctrl": True}, False),
            ("reload", VK_F5, {}, False),
            ("copy", "C", {"ctrl": True}, False),
        ]
        played = []
        for frame in ("top", "child"):
            for what, key, modifiers, refused in cases:
                code = ord(key) if isinstance(key, str) else key
                self.client.play(play="key", key=code, frame=frame, **modifiers)
                played.append((what, code, frame, refused))
        self.client.settle()
        events = self.client.events("accelerator_key")[-len(played):]
        for (what, code, frame, refused), event in zip(played, events):
            self.assertEqual((event["key"], event["frame"]), (code, frame))
            self.assertEqual(event["handled"], refused, "%s in the %s frame" % (what, frame))
            self.assertEqual(event["runtime_acts"], not refused, what)

    def test_a_moved_window_tells_the_web_view_where_it_is(self):
        self.client.play(play="move", x=37, y=41)
        self.client.wait_for_call("NotifyParentWindowPositionChanged",
                                  lambda r: (r["left"], r["top"]) == (37, 41))
        # Back where it was, for the other tests of this client; that move is told as well.
        x, y = self.client.events("move")[-1]["from"]
        self.client.play(play="move", x=x, y=y)
        self.client.wait_for_call("NotifyParentWindowPositionChanged",
                                  lambda r: (r["left"], r["top"]) == (x, y))

    # --- the bridge ----------------------------------------------------------------------------

    def test_app_commands_answer_the_platforms_pages(self):
        client = self.client
        device_id = client.wait_for_stdout(LINE_DEVICE_ID)
        got_id = client.call(self.platform_source, "get_device_id")
        self.assertEqual(client.answer(got_id), {"id": got_id, "ok": True, "value": device_id})
        logged = client.call(self.platform_source, "log_message", {"message": "from the platform"})
        self.assertTrue(client.answer(logged)["ok"])
        self.assertIn(LINE_APP + "from the platform", client.stdout_lines())

    def test_the_platforms_pages_are_answered_as_the_contract_says(self):
        self.assert_answers_as_the_contract_says(contract.PLATFORM, self.platform_source)

    def test_other_remote_documents_are_answered_as_the_contract_says(self):
        self.assert_answers_as_the_contract_says(contract.OTHER_REMOTE,
                                                 "https://other.example.org/")

    def test_malformed_calls_are_answered_when_they_carry_an_id(self):
        self.client.play(play="message", source=self.platform_source, frame="top",
                         message=json.dumps({"id": "broken", "payload": {}}))
        answer = self.client.answer("broken")
        self.assertFalse(answer["ok"])
        self.assertTrue(answer["error"].startswith("malformed invoke request: "), answer)

    def test_new_windows_open_nothing(self):
        for uri in ("https://other.example.org/", platform_url() + "same-origin.html"):
            self.client.play(play="new_window", uri=uri, user_initiated=True)
        self.client.settle()
        requests = self.client.events("new_window")[-2:]
        self.assertEqual([(r["handled"], r["opened"]) for r in requests], [(True, False)] * 2)

    def test_app_scheme_serves_embedded_files_and_nothing_else(self):
        served = {}
        for uri in (LOCAL_PAGE, "corvina://localhost/missing.html",
                    "corvina://elsewhere/index.html", "corvina://localhost/index.html?x=1"):
            self.client.play(play="resource", uri=uri, context=0)
        self.client.settle()
        for record in self.client.events("resource"):
            served[record["uri"]] = record
        page = served[LOCAL_PAGE]["response"]
        self.assertEqual(page["status"], 200)
        self.assertEqual(page["headers"], "Content-Type: text/html; charset=utf-8")
        self.assertEqual(base64.b64decode(page["body_base64"]),
                         (WEB_DIR / "index.html").read_bytes())
        self.assertEqual(served["corvina://localhost/index.html?x=1"]["response"]["status"], 200)
        for uri in ("corvina://localhost/missing.html", "corvina://elsewhere/index.html"):
            self.assertEqual(served[uri]["response"]["status"], 404, uri)


class LocalContent(SharedClient):
    """A client whose web view has navigated to the embedded page: local content may call the
    commands the permission table grants it; its frames get no answer at all."""

    @classmethod
    def prepare(cls):
        # A remote page may not open local content, so the view is shown a local document that
        # opens its own page.
        cls.client.play(**{"play": "navigate", "uri": LOCAL_PAGE, "from": LOCAL_PAGE})
        cls.client.settle()

    def test_local_content_may_read_the_app_and_its_window(self):
        version = self.client.call(LOCAL_PAGE, "plugin:app|version")
        self.assertEqual(self.client.answer(version),
                         {"id": version, "ok": True, "value": APP_VERSION})
        size = self.client.call(LOCAL_PAGE, "plugin:window|inner_size")
        self.assertEqual(self.client.answer(size)["value"], {"width": 1600, "height": 1000})

    def test_local_content_is_answered_as_the_contract_says(self):
        self.assert_answers_as_the_contract_says(contract.LOCAL_MAIN, LOCAL_PAGE)

    def test_a_remote_document_in_the_local_view_stays_remote(self):
        # Only the engine's two addresses decide: a document of another origin is remote even
        # while the view shows local content.
        self.assert_answers_as_the_contract_says(contract.OTHER_REMOTE,
                                                 "https://other.example.org/")

    def test_an_answer_never_reaches_a_document_that_did_not_make_the_call(self):
        # The speech body answers from a worker, through the UI thread's queue; the page moves on
        # to a new document in the same turn of the UI thread, before that answer can arrive.
        speak = {"args": {"text": "t", "utteranceId": "u"}}
        slow = "speech-of-a-document-that-went"
        self.client.play(play="together", commands=[
            {"play": "message", "source": LOCAL_PAGE, "frame": "top",
             "message": json.dumps({"id": slow, "cmd": "plugin:nuvo-tts|speak", "payload": speak})},
            {"play": "navigate", "uri": LOCAL_PAGE, "from": LOCAL_PAGE}])
        # The new document's own call takes the same way back and is answered.
        fresh = self.client.call(LOCAL_PAGE, "plugin:nuvo-tts|speak", speak)
        self.assertEqual(self.client.answer(fresh),
                         {"id": fresh, "ok": False, "error": "tts_use_web_fallback"})
        self.client.settle()
        self.assertNotIn(slow, self.client.answers())

    def test_frames_get_no_bridge(self):
        from_frame = self.client.call(LOCAL_PAGE, "get_device_id", frame="child")
        # Calls are answered in order on the UI thread: once a later call's answer is there, an
        # answer to the frame's call would have come before it.
        later = self.client.call(LOCAL_PAGE, "get_device_id")
        self.client.answer(later)
        self.assertNotIn(from_frame, self.client.answers())
        self.assertEqual(self.client.events("web_message")[-2]["delivered"], 0)


class HostilePlatformPages(unittest.TestCase):
    """What a platform page could try against the bridge's limit and the way into local
    content."""

    OVERSIZED = ("malformed invoke request: invoke request is larger than the limit of "
                 "1048576 bytes")

    @classmethod
    def setUpClass(cls):
        cls.session = WineSession()
        cls.client = cls.session.client
        try:
            cls.platform_source = cls.client.wait_for_call("Navigate")["uri"]
        except BaseException:
            cls.session.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def log_call(self, call_id, message):
        """Plays a log_message call written as the page's invoke writes it: compact, the id
        first, and `message` as it stands, not escaped."""
        text = json.dumps({"id": call_id, "cmd": "log_message", "payload": {"message": message}},
                          ensure_ascii=False, separators=(",", ":"))
        self.client.play(play="message", source=self.platform_source, frame="top", message=text)
        return len(text.encode("utf-8"))

    def test_calls_above_the_limit_are_refused_and_the_rest_answered(self):
        cases = [
            # (call id, message, answered with)
            ("within", "w" * 1000000, {"ok": True, "value": None}),
            ("above", "a" * (1024 * 1024), {"ok": False, "error": self.OVERSIZED}),
            # Fewer UTF-16 units than the limit, but more UTF-8 bytes.
            ("above-in-bytes", "\u00e9" * 600000, {"ok": False, "error": self.OVERSIZED}),
        ]
        for call_id, message, expected in cases:
            with self.subTest(call_id):
                size = self.log_call(call_id, message)
                self.assertEqual(expected["ok"], size <= 1024 * 1024)
                self.assertEqual(self.client.answer(call_id), {"id": call_id, **expected})
        logged = [line for line in self.client.stdout_lines() if line.startswith(LINE_APP)]
        self.assertEqual([len(line) for line in logged], [len(LINE_APP) + 1000000])

    def test_an_app_scheme_navigation_from_a_remote_page_is_cancelled(self):
        for uri in (LOCAL_PAGE, "CORVINA://LOCALHOST/index.html", "corvina://elsewhere/"):
            with self.subTest(uri):
                self.client.play(play="navigate", uri=uri)
                self.client.settle()
                navigation = self.client.events("navigation")[-1]
                self.assertEqual((navigation["uri"], navigation["from"], navigation["cancelled"]),
                                 (uri, self.platform_source, True))
                self.assertNotIn("document", navigation)
        # The platform's page stays, and calls from it are answered as from the platform.
        call_id = self.client.call(self.platform_source, "plugin:app|version")
        self.assertEqual(self.client.answer(call_id)["error"],
                         contract.refusal("plugin:app|version"))
        # Its own navigations go on; the client's first one was never cancelled.
        self.client.play(play="navigate", uri=platform_url() + "next.html")
        self.client.settle()
        self.assertFalse(self.client.events("navigation")[-1]["cancelled"])
        self.assertFalse(self.client.events("navigation")[0]["cancelled"])


class HighDpiMonitor(unittest.TestCase):
    """On a monitor of 144 DPI (a scale of 1.5) the sizes are logical pixels at that scale."""

    def test_size_and_minimum_are_logical_pixels_at_the_monitors_scale(self):
        session = WineSession(screen=(3000, 2000), dpi=144)
        try:
            client = session.client
            client.wait_for_call("Navigate")
            x, _, width, height = session.xserver.geometry(client.main_window())
            self.assertEqual((width, height), (2400, 1500))
            self.assertEqual(x, (3000 - width) // 2)
            bounds = client.calls("put_Bounds")[0]
            self.assertEqual((bounds["right"], bounds["bottom"]), (2400, 1500))
            client.play(play="size_limits")
            client.settle()
            limits = client.events("size_limits")[-1]
            self.assertEqual([m - f for m, f in zip(limits["min_track"], limits["frame"])],
                             [1200, 900])
        finally:
            session.stop()


class Downloads(SharedClient):
    """Every download asks with the system's save dialog, titled with the host of the document
    that started it, before anything is saved; once the user refuses, the same document gets no
    question until the user acts in the page. The stand-in plays a download as the runtime
    raises it, with the path the runtime proposes; what the client set is logged when the
    runtime would act on it."""

    # The whole title: the host of the platform's page, without its port, path or query.
    DIALOG_TITLE = "^Save Download from %s$" % re.escape(urlsplit(platform_url()).hostname)

    def setUp(self):
        # Each test starts on a document of its own, so no refusal of another test holds.
        self.new_document()

    def new_document(self):
        """A platform page that the page itself opens, without the user."""
        self._documents = getattr(self, "_documents", 0) + 1
        self.client.play(play="navigate", uri="%slesson/%s/%d" % (
            platform_url(), self._testMethodName, self._documents))
        self.client.settle()

    def play_download(self, uri, proposed):
        self.client.play(play="download", uri=uri, result_file_path=proposed)

    def dialogs(self):
        out = self.session.xserver.run("xdotool", "search", "--onlyvisible", "--name",
                                       self.DIALOG_TITLE, check=False)
        return [int(line) for line in out.split()]

    def save_dialog(self):
        return wait_until(lambda: self.client._alive_and(self.dialogs()),
                          what="the save dialog")[0]

    def press(self, dialog, key):
        self.session.xserver.run("xdotool", "windowfocus", "--sync", str(dialog), "key", key)

    def outcome(self, uri):
        """What the client decided for the download of `uri`, once it has decided."""
        return wait_until(lambda: self.client._alive_and(
            [e for e in self.client.events("download") if e["uri"] == uri]),
            what="the outcome of %s" % uri)[0]

    def test_a_closed_dialog_cancels_the_download_and_saves_nothing(self):
        uri = "https://platform.example/files/closed"
        self.play_download(uri, "C:\\users\\me\\Downloads\\closed.pdf")
        dialog = self.save_dialog()
        self.press(dialog, "Escape")
        outcome = self.outcome(uri)
        self.assertTrue(outcome["cancel"], outcome)
        self.assertTrue(outcome["handled"], outcome)
        self.assertTrue(outcome["deferred"], outcome)
        self.assertFalse(outcome["result_file_path_set"], outcome)
        self.assertEqual(len([c for c in self.client.calls("Deferral.Complete")
                              if c["uri"] == uri]), 1)
        wait_until(lambda: not self.dialogs(), what="the dialog to close")

    def test_an_accepted_dialog_saves_under_the_suggested_name_in_the_downloads_folder(self):
        uri = "https://platform.example/files/accepted"
        # The folders of the proposal never reach the dialog; only the file name does.
        self.play_download(uri, "C:\\somewhere\\else\\..\\accepted-report.pdf")
        dialog = self.save_dialog()
        self.press(dialog, "Return")
        outcome = self.outcome(uri)
        self.assertFalse(outcome["cancel"], outcome)
        self.assertTrue(outcome["handled"], outcome)
        self.assertTrue(outcome["result_file_path_set"], outcome)
        self.assertTrue(outcome["result_file_path"].endswith("\\Downloads\\accepted-report.pdf"),
                        outcome)
        self.assertNotIn("somewhere", outcome["result_file_path"])
        wait_until(lambda: not self.dialogs(), what="the dialog to close")

    def test_a_download_while_the_dialog_is_open_is_cancelled_at_once(self):
        first = "https://platform.example/files/first"
        second = "https://platform.example/files/second"
        self.play_download(first, "C:\\users\\me\\Downloads\\first.pdf")
        dialog = self.save_dialog()
        self.play_download(second, "C:\\users\\me\\Downloads\\second.pdf")
        stacked = self.outcome(second)
        self.assertTrue(stacked["cancel"], stacked)
        self.assertFalse(stacked["deferred"], stacked)
        self.assertEqual(self.dialogs(), [dialog])
        # The first question is still open and still answered by the user.
        self.assertEqual([e for e in self.client.events("download") if e["uri"] == first], [])
        self.press(dialog, "Escape")
        self.assertTrue(self.outcome(first)["cancel"])

    def assert_cancelled_without_a_question(self, uri):
        self.play_download(uri, "C:\\users\\me\\Downloads\\again.pdf")
        outcome = self.outcome(uri)
        self.assertTrue(outcome["cancel"], outcome)
        self.assertFalse(outcome["deferred"], outcome)
        self.assertEqual(self.dialogs(), [])

    def refuse(self, uri):
        self.play_download(uri, "C:\\users\\me\\Downloads\\refused.pdf")
        self.press(self.save_dialog(), "Escape")
        self.assertTrue(self.outcome(uri)["cancel"])
        wait_until(lambda: not self.dialogs(), what="the dialog to close")

    def test_after_a_refusal_the_document_asks_again_only_once_the_user_acts_in_it(self):
        base = platform_url() + "files/refusal-"
        self.refuse(base + "first")
        # The page starts download after download as each dialog goes: none of them asks.
        for attempt in range(3):
            self.assert_cancelled_without_a_question(base + "again-%d" % attempt)
        # A navigation of the page's own is no act of the user.
        self.client.play(play="navigate", uri=base + "scripted", user_initiated=False,
                         document=False)
        self.assert_cancelled_without_a_question(base + "after-script")
        # The user clicks a download link: that navigation brings no document, and its
        # download asks.
        self.client.play(play="navigate", uri=base + "clicked", user_initiated=True,
                         document=False)
        self.refuse(base + "clicked")
        self.assert_cancelled_without_a_question(base + "after-click")
        # A new document asks again as well.
        self.new_document()
        uri = base + "new-document"
        self.play_download(uri, "C:\\users\\me\\Downloads\\new.pdf")
        self.press(self.save_dialog(), "Return")
        self.assertFalse(self.outcome(uri)["cancel"])


class PageDialogs(SharedClient):
    """The page's alert, confirm and prompt, and the question before it is left, shown by the
    client itself with the page's host as the only title. The stand-in plays a dialog as the
    runtime raises it; what the client answered is logged when the page would get it."""

    ADDRESS = "https://Platform.Example:8443/course/7?token=secret-value#part"
    HOST = "platform.example"

    def dialogs(self, title):
        out = self.session.xserver.run("xdotool", "search", "--onlyvisible", "--name",
                                       "^%s$" % re.escape(title), check=False)
        return [int(line) for line in out.split()]

    def open_dialog(self, uri, kind, title, **fields):
        self.client.play(play="script_dialog", uri=uri, kind=kind, **fields)
        return wait_until(lambda: self.client._alive_and(self.dialogs(title)),
                          what="the %s dialog titled %s" % (kind, title))[0]

    def outcome(self, uri):
        return wait_until(lambda: self.client._alive_and(
            [e for e in self.client.events("script_dialog") if e["uri"] == uri]),
            what="the answer to %s" % uri)[0]

    def test_the_runtimes_own_dialogs_are_off(self):
        settings = [r["value"] for r in self.client.calls("settings.script_dialogs")]
        self.assertEqual(settings, [False])
        self.assertEqual(len(self.client.calls("add_ScriptDialogOpening")), 1)

    def test_each_kind_is_answered_as_the_user_answers_it_under_the_host_alone(self):
        cases = [
            # (kind, typed, key, accepted, result text)
            ("alert", None, "Return", True, None),
            ("confirm", None, "Return", True, None),
            ("confirm", None, "Escape", False, None),
            ("prompt", "typed answer", "Return", True, "typed answer"),
            ("prompt", None, "Return", True, "suggested"),
            ("prompt", "typed answer", "Escape", False, None),
            ("beforeunload", None, "Return", True, None),
            ("beforeunload", None, "Escape", False, None),
        ]
        for number, (kind, typed, key, accepted, result_text) in enumerate(cases):
            with self.subTest(kind=kind, typed=typed, key=key):
                uri = "%s&case=%d" % (self.ADDRESS, number)
                dialog = self.open_dialog(uri, kind, self.HOST, message="Question %d?" % number,
                                          default_text="suggested")
                # The whole title is the host: no scheme, port, path, query or fragment.
                self.assertIn('"%s"' % self.HOST,
                              self.session.xserver.property_text(dialog, "WM_NAME"))
                xserver = self.session.xserver
                xserver.run("xdotool", "windowfocus", "--sync", str(dialog))
                if typed is not None:
                    xserver.run("xdotool", "type", "--window", str(dialog), typed)
                xserver.run("xdotool", "windowfocus", "--sync", str(dialog), "key", key)
                outcome = self.outcome(uri)
                self.assertTrue(outcome["deferred"], outcome)
                self.assertEqual(outcome["accepted"], accepted, outcome)
                if result_text is not None:
                    self.assertEqual(outcome["result_text"], result_text, outcome)
                if not accepted:
                    self.assertFalse(outcome["result_text_set"], outcome)
                wait_until(lambda: not self.dialogs(self.HOST), what="the dialog to close")

    def test_a_document_without_a_host_is_this_page(self):
        uri = "data:text/html,<script>alert(1)</script>"
        dialog = self.open_dialog(uri, "alert", "This page", message="1")
        self.session.xserver.run("xdotool", "windowfocus", "--sync", str(dialog), "key", "Escape")
        self.assertFalse(self.outcome(uri)["accepted"])

    def test_a_second_question_while_one_is_open_is_answered_no_at_once(self):
        first = self.ADDRESS + "&first"
        second = "https://frame.example/inner"
        dialog = self.open_dialog(first, "confirm", self.HOST, message="First?")
        self.client.play(play="script_dialog", uri=second, kind="confirm", message="Second?")
        stacked = self.outcome(second)
        self.assertEqual((stacked["accepted"], stacked["deferred"]), (False, False))
        self.assertEqual(self.dialogs("frame.example"), [])
        # The first question is still open and still answered by the user.
        self.assertEqual([e for e in self.client.events("script_dialog") if e["uri"] == first],
                         [])
        self.session.xserver.run("xdotool", "windowfocus", "--sync", str(dialog), "key", "Return")
        self.assertTrue(self.outcome(first)["accepted"])


class FullScreenPages(SharedClient):
    """A page in full screen covers the monitor with the way out in plain sight: a notice above the
    page names its host and says how to leave, and Escape always leaves."""

    NOTICE = "Press Esc to leave full screen"

    def window(self):
        """Where the main window is and whether it has its frame, as Windows reports it."""
        self.client.play(play="window")
        self.client.settle()
        return {k: v for k, v in self.client.events("window")[-1].items() if k != "event"}

    def play_full_screen(self, enter):
        self.client.play(play="full_screen", enter=enter)
        self.client.settle()
        return self.client.events("full_screen")[-1]

    def notices(self):
        out = self.session.xserver.run("xdotool", "search", "--onlyvisible", "--name",
                                       re.escape(self.NOTICE), check=False)
        return [int(line) for line in out.split()]

    def test_entering_covers_the_monitor_with_the_notice_and_leaving_restores_the_window(self):
        before = self.window()
        entered = self.play_full_screen(True)
        self.assertEqual(entered["window"], {"rect": [0, 0, SCREEN_WIDTH, SCREEN_HEIGHT],
                                             "caption": False, "popup": True})
        self.assertEqual(self.session.xserver.geometry(self.client.main_window()),
                         (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
        notice = wait_until(lambda: self.client._alive_and(self.notices()), what="the notice")[0]
        text = self.session.xserver.property_text(notice, "WM_NAME")
        self.assertIn(urlsplit(self.platform_source).hostname, text)
        self.assertNotIn("tauri_handshake", text)
        # The notice goes by itself after a few seconds; the page stays in full screen.
        wait_until(lambda: not self.notices(), what="the notice to go")
        self.assertFalse(self.window()["caption"])
        left = self.play_full_screen(False)
        self.assertEqual(left["window"], before)

    def test_escape_in_full_screen_leaves_it_and_never_reaches_the_page(self):
        before = self.window()
        self.play_full_screen(True)
        wait_until(lambda: self.client._alive_and(self.notices()), what="the notice")
        scripts = len(self.client.calls("ExecuteScript"))
        self.client.play(play="key", key=VK_ESCAPE)
        self.client.settle()
        key = self.client.events("accelerator_key")[-1]
        self.assertEqual((key["key"], key["handled"], key["runtime_acts"]),
                         (VK_ESCAPE, True, False))
        self.assertEqual([c["script"] for c in self.client.calls("ExecuteScript")[scripts:]],
                         ["document.exitFullscreen()"])
        # The window does not wait for the page to comply.
        self.assertEqual(self.window(), before)
        wait_until(lambda: not self.notices(), what="the notice to go")
        # The page leaving afterwards changes nothing more.
        self.assertEqual(self.play_full_screen(False)["window"], before)
        # Outside full screen, Escape is the page's.
        self.client.play(play="key", key=VK_ESCAPE)
        self.client.settle()
        self.assertFalse(self.client.events("accelerator_key")[-1]["handled"])


class Lifecycle(unittest.TestCase):
    """How a run ends: the user closes the window, or start-up finds no WebView2."""

    def test_closing_the_window_ends_the_process_with_status_0(self):
        session = WineSession()
        try:
            session.client.wait_for_call("Navigate")
            self.assertEqual(session.client.close(), 0)
            self.assertTrue(session.client.calls("Close"))
        finally:
            session.stop()

    def closed_while_a_dialog_is_open(self, command, title, event):
        """Plays `command` (whose "uri" names what it concerns) in a client of its own, waits for
        the dialog whose title matches `title` and closes the main window as the user would;
        returns the stand-in's `event` records for that uri."""
        session = WineSession()
        try:
            client = session.client
            client.wait_for_call("Navigate")
            client.play(**command)
            wait_until(lambda: client._alive_and(session.xserver.run(
                "xdotool", "search", "--onlyvisible", "--name", title, check=False).split()),
                what="the dialog %s" % title)
            # The dialog leaves the window free: its close button ends the run at once.
            self.assertEqual(client.close(), 0)
            return [e for e in client.events(event) if e["uri"] == command["uri"]]
        finally:
            session.stop()

    def test_closing_the_window_while_a_page_dialog_is_open_answers_no_and_ends_the_run(self):
        outcome = self.closed_while_a_dialog_is_open(
            {"play": "script_dialog", "uri": "https://platform.example/leave", "kind": "confirm",
             "message": "Stay?"}, "^platform\\.example$", "script_dialog")
        self.assertEqual([(e["accepted"], e["deferred"]) for e in outcome], [(False, True)])

    def test_closing_the_window_while_the_save_dialog_is_open_cancels_the_download(self):
        outcome = self.closed_while_a_dialog_is_open(
            {"play": "download", "uri": "https://platform.example/files/left-open",
             "result_file_path": "C:\\Downloads\\open.pdf"}, "^Save Download from ", "download")
        self.assertEqual([(e["cancel"], e["deferred"], e["result_file_path_set"])
                          for e in outcome], [(True, True, False)])

    def test_a_missing_loader_ends_start_up_with_status_101_and_what_to_install(self):
        session = WineSession(with_loader=False)
        try:
            self.assertEqual(session.client.wait(), 101)
            error = session.client.stderr_text()
            self.assertTrue(error.startswith(FATAL_PREFIX), error)
            self.assertIn(RUNTIME_INSTALL_HINT, error)
            self.assertIn("WebView2Loader.dll", error)
        finally:
            session.stop()

    def test_a_runtime_without_download_events_leaves_downloads_to_it_and_says_so(self):
        session = WineSession(extra_env={"CORVINA_STANDIN_RUNTIME": "before_downloads"})
        try:
            client = session.client
            client.wait_for_call("Navigate")
            uri = "https://platform.example/files/old-runtime"
            client.play(play="download", uri=uri, result_file_path="C:\\Downloads\\a.pdf")
            client.settle()
            outcome = [e for e in client.events("download") if e["uri"] == uri][0]
            self.assertEqual((outcome["cancel"], outcome["handled"]), (False, False))
            self.assertIn("cannot ask before a download", client.stderr_text())
        finally:
            session.stop()

    def test_a_runtime_that_fails_to_start_ends_the_run_without_showing_a_window(self):
        session = WineSession(extra_env={"CORVINA_STANDIN_RUNTIME": "fails_to_start"})
        try:
            client = session.client
            self.assertEqual(client.wait(), 101)
            error = client.stderr_text()
            self.assertTrue(error.startswith(FATAL_PREFIX), error)
            self.assertIn("could not be started", error)
            # The native window existed, but the web view never did, so it was never shown.
            self.assertEqual(client.calls("CreateCoreWebView2Controller"), [])
            self.assertTrue(client.calls("SetWindowDisplayAffinity"))
            self.assertEqual(client.calls("ShowWindow"), [])
        finally:
            session.stop()

    def test_the_window_shows_once_its_web_view_is_ready(self):
        session = WineSession()
        try:
            client = session.client
            client.wait_for_call("Navigate")
            records = client.records()
            names = [r.get("call") for r in records]
            shown = names.index("ShowWindow")
            self.assertLess(names.index("CreateCoreWebView2Controller"), shown)
            self.assertLess(names.index("settings.dev_tools"), shown)
            # The capture exclusion was asked for before the window ever showed.
            self.assertLess(names.index("SetWindowDisplayAffinity"), shown)
            client.main_window()
        finally:
            session.stop()

    def test_a_missing_runtime_ends_start_up_with_status_101_and_what_to_install(self):
        session = WineSession(extra_env={"CORVINA_STANDIN_RUNTIME": "absent"})
        try:
            self.assertEqual(session.client.wait(), 101)
            error = session.client.stderr_text()
            self.assertTrue(error.startswith(FATAL_PREFIX), error)
            self.assertIn(RUNTIME_INSTALL_HINT, error)
            # No window was opened before the failure.
            self.assertEqual(session.client.calls("SetWindowDisplayAffinity"), [])
            self.assertEqual(session.client.calls("CreateCoreWebView2Controller"), [])
        finally:
            session.stop()


if __name__ == "__main__":
    unittest.main()


# What NavigationCompleted reports for a failed navigation (COREWEBVIEW2_WEB_ERROR_STATUS), and
# what ProcessFailed reports as the process that failed (COREWEBVIEW2_PROCESS_FAILED_KIND).
CANNOT_CONNECT, CERTIFICATE_IS_INVALID = 12, 5
BROWSER_PROCESS_EXITED, RENDER_PROCESS_EXITED = 0, 1
CANCEL_ACTION = 1
UNREACHABLE_HEADING = "Corvina cannot reach the learning platform"
# As the page's HTML holds them, escaped.
REFUSED = "The platform&#39;s server refused the connection."
INSECURE = "the platform&#39;s certificate was not accepted"
STOPPED_HEADING = "The lesson stopped unexpectedly"
RECOVERY_TIMEOUT = 90


class RecoveryClient(unittest.TestCase):
    """A client of its own for each test, since every test leaves the window somewhere else."""

    def start(self, commands=(), **options):
        """Starts the client; the stand-in plays `commands` before the client's first navigation,
        from a control file written before the client starts."""
        control = None
        if commands:
            folder = Path(tempfile.mkdtemp(prefix="corvina-control-"))
            self.addCleanup(shutil.rmtree, folder, True)
            control = folder / "standin.control"
            control.write_text("".join(json.dumps(c) + "\n" for c in commands), encoding="utf-8")
            options["extra_env"] = {"CORVINA_STANDIN_CONTROL": windows_path(control)}
        session = WineSession(**options)
        self.addCleanup(session.stop)
        self.client = session.client
        if control is not None:
            # What the test plays later goes to the file the client reads.
            self.client.control_path = control
        self.address = self.client.wait_for_call("Navigate")["uri"]
        return self.client

    def page_scripts(self):
        """How many page scripts the window has: every one added with its first web view."""
        self.client.wait_for_call("Navigate")
        return len(self.client.calls("AddScriptToExecuteOnDocumentCreated"))

    def wait_for_count(self, name, count, timeout=RECOVERY_TIMEOUT):
        """The call `name` once it has been made `count` times."""
        return wait_until(lambda: self.client._alive_and(self.client.calls(name)[count - 1:]),
                          timeout, what="call %s number %d" % (name, count))[0]

    def navigates(self):
        return [r["uri"] for r in self.client.calls("Navigate")]


class UnreachablePlatform(RecoveryClient):
    """A platform that cannot be reached: the shell's page in its place, and its tries."""

    def test_the_page_names_the_host_runs_no_page_script_and_tries_again_until_it_loads(self):
        client = self.start(commands=[{"play": "network", "reachable": False,
                                       "status": CANNOT_CONNECT}])
        scripts = self.page_scripts()
        page = self.wait_for_count("NavigateToString", 1)
        host = urlsplit(platform_url()).netloc
        self.assertIn(UNREACHABLE_HEADING, page["html"])
        self.assertIn(host, page["html"])
        self.assertIn(REFUSED, page["html"])
        # The address's path and query carry the device identifier; the page shows neither.
        self.assertNotIn(urlsplit(self.address).query, page["html"])
        # Every page script was taken out before the page came: no bridge, no identification.
        self.assertEqual(page["scripts_in_force"], 0)
        removed = client.calls("RemoveScriptToExecuteOnDocumentCreated")
        self.assertEqual(len(removed), scripts)
        self.assertTrue(all(r["known"] for r in removed))

        # The next try comes at its time, the page marked as trying, every script back in force.
        retry = self.wait_for_count("Navigate", 2)
        self.assertEqual(retry["uri"], self.address)
        self.assertEqual(retry["scripts_in_force"], scripts)
        self.assertTrue(any("retrying" in r["script"] for r in client.calls("ExecuteScript")))

        # It fails again; the network's return brings the next try, and this one loads.
        self.wait_for_count("NavigateToString", 2)
        client.wait_for_call("NotifyIpInterfaceChange")
        client.play(play="network", reachable=True)
        tries = len(self.navigates())
        client.play(play="network_change")
        recovered = self.wait_for_count("Navigate", tries + 1)
        self.assertEqual(recovered["uri"], self.address)
        loaded = wait_until(lambda: client._alive_and(
            [e for e in client.events("navigation")
             if e["uri"] == self.address and "document" in e]),
            RECOVERY_TIMEOUT, what="the platform's document")[0]
        self.assertEqual(loaded["scripts_run"], scripts)
        self.assertTrue([e for e in client.events("network_change") if e["reported"]])
        # Recovered, the window watches the network no more and shows no page again.
        client.wait_for_call("CancelMibChangeNotify2")
        client.settle()
        pages = len(client.calls("NavigateToString"))
        client.settle()
        self.assertEqual(len(client.calls("NavigateToString")), pages)

    def test_each_failure_the_runtime_reports_names_its_reason_and_a_cancel_shows_no_page(self):
        cases = [
            # (COREWEBVIEW2_WEB_ERROR_STATUS, what the page says)
            (12, REFUSED),  # cannot connect
            (9, REFUSED),  # connection aborted
            (10, REFUSED),  # connection reset
            (13, "The platform&#39;s address could not be found."),
            (7, "The platform&#39;s server did not answer in time."),
            (6, "The platform&#39;s server cannot be reached from this network."),
            (11, "This computer is not connected to a network."),
            (2, INSECURE),  # certificate expired
            (15, "The connection to the platform failed."),  # redirect failed
        ]
        client = self.start()
        client.settle()
        for status, reason in cases:
            pages = len(client.calls("NavigateToString"))
            client.play(play="navigate", uri=self.address, fail=status)
            page = self.wait_for_count("NavigateToString", pages + 1)
            self.assertIn(reason, page["html"], status)
            client.settle()
        # A navigation the runtime reports as cancelled is no failure: no page comes for it.
        client.play(play="navigate", uri=self.address)
        wait_until(lambda: client._alive_and(client.events("navigation")[-1].get("document")),
                   RECOVERY_TIMEOUT, what="the platform's document")
        pages = len(client.calls("NavigateToString"))
        client.play(play="navigate", uri=self.address, fail=14)
        client.settle()
        client.settle()
        self.assertEqual(len(client.calls("NavigateToString")), pages)

    def test_an_answer_without_a_document_is_a_failed_try_while_the_page_shows(self):
        client = self.start(commands=[{"play": "network", "reachable": False,
                                       "status": CANNOT_CONNECT}])
        self.wait_for_count("NavigateToString", 1)
        client.play(play="navigate", uri=self.address, document=False)
        no_page = "The platform&#39;s server answered without a page."
        wait_until(lambda: client._alive_and(
            [r for r in client.calls("NavigateToString") if no_page in r["html"]]),
            RECOVERY_TIMEOUT, what="the page for an answer without a document")

    def test_the_pages_reload_is_the_users_try_and_its_document_stays_remote(self):
        client = self.start(commands=[{"play": "network", "reachable": False,
                                       "status": CANNOT_CONNECT}])
        self.wait_for_count("NavigateToString", 1)
        wait_until(lambda: client._alive_and(
            [e for e in client.events("navigation") if e["uri"] == "about:blank"]),
            RECOVERY_TIMEOUT, what="the shell's page")
        # The page has no bridge; whatever posts from its document is no local content.
        call_id = client.call("about:blank", "plugin:app|version", {})
        self.assertEqual(client.answer(call_id),
                         {"id": call_id, "ok": False,
                          "error": contract.refusal("plugin:app|version")})

        tries = len(self.navigates())
        client.play(play="navigate", uri="about:blank", kind="reload")
        retry = self.wait_for_count("Navigate", tries + 1)
        self.assertEqual(retry["uri"], self.address)
        reloads = [e for e in client.events("navigation")
                   if e["uri"] == "about:blank" and e["kind"] == 0]
        self.assertTrue(reloads and all(e["cancelled"] for e in reloads), reloads)

    def test_a_certificate_error_offers_no_way_on_and_shows_the_insecure_page(self):
        client = self.start()
        client.settle()
        client.play(play="certificate_error", uri=self.address, status=CERTIFICATE_IS_INVALID)
        page = self.wait_for_count("NavigateToString", 1)
        self.assertIn(INSECURE, page["html"])
        answered = client.events("certificate_error")[-1]
        self.assertEqual(answered["action"], CANCEL_ACTION)
        self.assertFalse(answered["bypass_offered"])


class EndedProcesses(RecoveryClient):
    """The page's process or the whole runtime ending under the platform's document."""

    def test_a_render_process_failure_reloads_and_a_second_soon_after_shows_the_stopped_page(self):
        client = self.start()
        scripts = self.page_scripts()
        client.settle()
        client.play(play="process_failed", kind=RENDER_PROCESS_EXITED)
        reload = self.wait_for_count("Navigate", 2)
        self.assertEqual(reload["uri"], self.address)
        self.assertEqual(reload["scripts_in_force"], scripts)
        client.settle()

        client.play(play="process_failed", kind=RENDER_PROCESS_EXITED)
        page = self.wait_for_count("NavigateToString", 1)
        self.assertIn(STOPPED_HEADING, page["html"])
        self.assertEqual(page["scripts_in_force"], 0)
        client.settle()
        # The user decides now: nothing loads by itself.
        self.assertEqual(len(self.navigates()), 2)

    def test_a_browser_process_failure_makes_a_new_web_view_with_every_script(self):
        client = self.start()
        scripts = self.page_scripts()
        client.settle()
        client.play(play="process_failed", kind=BROWSER_PROCESS_EXITED)
        reload = self.wait_for_count("Navigate", 2)
        self.assertEqual(reload["uri"], self.address)
        self.assertEqual(len(client.calls("CreateCoreWebView2Controller")), 2)
        self.assertTrue(client.calls("Close"))
        self.assertEqual(len(client.calls("AddScriptToExecuteOnDocumentCreated")), 2 * scripts)
        self.assertEqual(reload["scripts_in_force"], scripts)
        self.assertEqual(client.events("wrong_thread"), [])
