"""The end-to-end harness of tests/e2e, serving this suite's hostile pages.

It reuses the e2e platform, X server and client pieces; what it adds is a platform that serves
pages from this folder and a /control/<step> address through which a test lets a page go on.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

from corvina_e2e import (Client, TestPlatform, XServer, _PlatformHandler,  # noqa: E402
                         client_binary, wait_until)

PAGES_DIR = HERE / "pages"
LOCAL_PAGE = "corvina://localhost/reliability/local.html"


class _HostileHandler(_PlatformHandler):
    pages_dir = PAGES_DIR

    def do_GET(self):
        if self.path.startswith("/control/"):
            record = self._record()
            step = record.path[len("/control/"):]
            released = step in self.platform.released
            self._send(200 if released else 204, "text/plain", b"go" if released else b"")
            return
        super().do_GET()


class HostilePlatform(TestPlatform):
    """The e2e test platform serving this folder's pages; `release(step)` lets a page go on."""

    handler_class = _HostileHandler

    def __init__(self, root_page):
        self.released = set()
        super().__init__(root_page)

    def release(self, step):
        self.released.add(step)


class HostileSession:
    """A hostile platform, an X server and one client, torn down in reverse order."""

    def __init__(self, root_page, binary=None, stdout="file"):
        self.platform = HostilePlatform(root_page)
        self.xserver = None
        self.client = None
        try:
            self.xserver = XServer()
            if stdout == "file":
                self.client = Client(self.xserver, binary=binary)
            elif stdout is None:
                self.client = Client(self.xserver, binary=binary, without_stdout=True)
            else:
                self.client = Client(self.xserver, binary=binary, stdout=stdout)
        except BaseException:
            self.stop()
            raise

    @property
    def recorder(self):
        return self.platform.recorder

    def alive(self):
        return self.client.process.poll() is None

    def stop(self):
        if self.client is not None:
            self.client.stop()
        if self.xserver is not None:
            self.xserver.stop()
        self.platform.close()


def rss_kib(pid):
    """Resident set size of one process, in KiB."""
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


__all__ = ["HostileSession", "LOCAL_PAGE", "rss_kib", "wait_until", "client_binary"]
