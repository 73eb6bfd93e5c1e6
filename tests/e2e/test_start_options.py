"""How a start is shaped by what the client finds: a stored identifier, command-line junk and
a copy of the client that is already running."""

import unittest

from corvina_e2e import LINE_DEVICE_ID, START_QUERY_KEYS, Client, Session

# Not of the generated form, but acceptable: it has the prefix and at least 20 bytes.
STORED_ID = "desktop_stored-by-an-earlier-run"
JUNK_ARGUMENTS = ["--platform-url=http://127.0.0.2:9/", "http://127.0.0.2:9/elsewhere",
                  "--inspect", "-v", "--", "über argument"]


class StartConditions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session("identify.html", args=JUNK_ARGUMENTS, device_id=STORED_ID)
        try:
            client = cls.session.client
            cls.start_request = cls.session.platform.start_request()
            cls.device_id = cls.session.recorder.wait_for_report("device-id", timeout=60)
            cls.page_id = cls.session.recorder.wait_for_report("cookie-id")
            cls.requests = cls.session.recorder.requests()
            cls.windows = cls.session.xserver.visible_windows_of(client.pid)
            cls._start_second_copy()
            cls.exit_status = client.close()
            cls.stdout = client.stdout_lines()
            cls.stored_after = client.device_id_path.read_text(encoding="utf-8")
        except BaseException:
            cls.stop_all()
            raise

    @classmethod
    def _start_second_copy(cls):
        """A second client on the same data folder while the first still runs."""
        recorder = cls.session.recorder
        cls.second = Client(cls.session.xserver, data_home=cls.session.client.data_home)
        recorder.wait_for(lambda: len(recorder.reports_named("device-id")) == 2, timeout=60,
                          what="the second copy's page")
        cls.second_device_id = recorder.reports_named("device-id")[1]
        cls.start_requests = [r for r in recorder.requests() if r.path == "/" and r.method == "GET"]
        cls.windows_of_both = (cls.session.xserver.visible_windows_of(cls.session.client.pid),
                               cls.session.xserver.visible_windows_of(cls.second.pid))
        cls.second_exit_status = cls.second.close()

    @classmethod
    def stop_all(cls):
        if getattr(cls, "second", None) is not None:
            cls.second.stop()
        cls.session.stop()

    @classmethod
    def tearDownClass(cls):
        cls.stop_all()

    def test_the_stored_identifier_is_used_everywhere(self):
        self.assertEqual(self.start_request.query_value("tauri_handshake"), STORED_ID)
        self.assertIn(LINE_DEVICE_ID + STORED_ID, self.stdout)
        self.assertEqual(self.device_id, {"bridge": True, "resolved": True, "value": STORED_ID})
        self.assertEqual(self.page_id, STORED_ID)

    def test_the_stored_file_is_left_unchanged(self):
        self.assertEqual(self.stored_after, STORED_ID)

    def test_arguments_do_not_change_where_the_client_goes(self):
        platform = self.session.platform.platform_origin
        self.assertEqual(self.start_request.path, "/")
        self.assertEqual([key for key, _ in self.start_request.query], START_QUERY_KEYS)
        self.assertTrue(all(r.origin == platform or r.origin == self.session.platform.other_origin
                            for r in self.requests))
        self.assertEqual(len(self.windows), 1)

    def test_closing_exits_with_status_zero(self):
        self.assertEqual(self.exit_status, 0)

    def test_a_second_copy_runs_beside_the_first_with_the_same_identifier(self):
        self.assertEqual(len(self.start_requests), 2)
        self.assertEqual(self.start_requests[1].query_value("tauri_handshake"), STORED_ID)
        self.assertEqual(self.second_device_id, {"bridge": True, "resolved": True, "value": STORED_ID})
        self.assertEqual([len(windows) for windows in self.windows_of_both], [1, 1])
        self.assertEqual(self.second_exit_status, 0)


class WithoutStandardOutput(unittest.TestCase):
    """Started from a desktop, the client has no standard output; it runs all the same."""

    def test_commands_answer_and_closing_exits_with_status_zero(self):
        session = Session("identify.html", without_stdout=True)
        try:
            recorder = session.recorder
            self.assertTrue(recorder.wait_for_report("device-id", timeout=60)["resolved"])
            self.assertEqual(recorder.wait_for_report("log"),
                             {"bridge": True, "resolved": True, "value": None})
            self.assertEqual(session.client.close(), 0)
        finally:
            session.stop()


if __name__ == "__main__":
    unittest.main()
