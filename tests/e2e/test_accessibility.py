"""What a screen reader hears the client called, and that the desktop still knows the window by
the application's identifier."""

import tempfile
import unittest
from pathlib import Path

from corvina_e2e import Session, wait_until
from corvina_harness.accessibility import AccessibilityBus

IDENTIFIER = "com.corvina.secure"


class AccessibleName(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.TemporaryDirectory(prefix="corvina-a11y-")
        Path(self.runtime.name).chmod(0o700)
        self.bus = AccessibilityBus(self.runtime.name)
        self.addCleanup(self.runtime.cleanup)
        self.addCleanup(self.bus.stop)
        self.session = Session("identify.html", extra_env=self.bus.env())
        self.addCleanup(self.session.stop)

    def test_announced_by_product_name_and_matched_by_identifier(self):
        names = wait_until(self.bus.application_names, timeout=60,
                           what="the client on the accessibility bus")
        self.assertEqual(names, ["Corvina"])
        window = wait_until(lambda: self.session.client.visible_windows(), timeout=60,
                            what="the client's window")[0]
        wm_class = self.session.xserver.property_text(window, "WM_CLASS")
        self.assertIn('"%s"' % IDENTIFIER, wm_class)


if __name__ == "__main__":
    unittest.main()
