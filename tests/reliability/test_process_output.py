"""The real client with a standard output that fails: closed, /dev/full, or a pipe whose reader
has gone. It starts, answers every log_message with null and keeps running."""

import os
import unittest

from reliability_harness import HostileSession

NULL_ANSWER = {"resolved": True, "value": None}


class BrokenOutput(unittest.TestCase):
    def run_client(self, stdout, break_further=None):
        session = HostileSession("output.html", stdout=stdout)
        self.addCleanup(session.stop)
        recorder = session.recorder
        self.assertEqual(recorder.wait_for_report("first", timeout=90), [NULL_ANSWER] * 50)
        if break_further:
            break_further()
        session.platform.release("second")
        second = recorder.wait_for_report("second", timeout=90)
        self.assertEqual(second["lines"], [NULL_ANSWER] * 50)
        self.assertTrue(second["deviceId"]["resolved"])
        self.assertTrue(session.alive(), "the client ended; stderr:\n" + session.client.stderr_text())
        session.client.main_window()
        # And it still ends as a user closes it.
        self.assertEqual(session.client.close(), 0)

    def test_closed(self):
        self.run_client(None)

    def test_full_device(self):
        with open("/dev/full", "wb") as full:
            self.run_client(full)

    def test_pipe_whose_reader_has_gone(self):
        read_end, write_end = os.pipe()
        # The reader goes away before the client writes anything, so every write meets a
        # broken pipe.
        os.close(read_end)
        with os.fdopen(write_end, "wb") as writer:
            self.run_client(writer)

if __name__ == "__main__":
    unittest.main()
