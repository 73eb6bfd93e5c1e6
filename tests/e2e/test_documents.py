"""A platform page cannot make itself local by moving the window to a document without an
address of its own (blob:, data:): such documents are refused the local-only commands."""

import unittest

from corvina_e2e import SPEAK_REFUSED, Session


class DocumentsWithoutAnAddress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session("documents.html")
        cls.recorder = cls.session.recorder

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def assertRefusedOrBridgeless(self, seen):
        if seen["hasBridge"]:
            self.assertEqual(seen["speak"], {"resolved": False, "error": SPEAK_REFUSED}, seen)

    def test_blob_document_is_not_local(self):
        seen = self.recorder.wait_for_report("blob-document", timeout=60)
        self.assertTrue(seen["href"].startswith("blob:"), seen)
        self.assertRefusedOrBridgeless(seen)

    def test_data_document_is_not_local(self):
        def outcome():
            names = {r["name"]: r["value"] for r in self.recorder.reports()}
            return names.get("data-document") or names.get("data-document-refused")
        seen = self.recorder.wait_for(outcome, timeout=60, what="the data: document or its refusal")
        if seen is True:
            # WebKit refuses to move the whole window to a data: address for a page; the page
            # then stays where it was, which keeps it remote just as well.
            return
        self.assertTrue(seen["href"].startswith("data:"), seen)
        self.assertRefusedOrBridgeless(seen)


if __name__ == "__main__":
    unittest.main()
