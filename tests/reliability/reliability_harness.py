"""The end-to-end harness of tests/e2e, serving this suite's hostile pages.

It reuses the e2e platform, X server and client pieces; what it adds is a platform that serves
pages from this folder, a /control/<step> address through which a test lets a page go on, and a
client whose standard output can be closed, full or a pipe without a reader.
"""

import os
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

import corvina_e2e  # noqa: E402  (the path above makes it importable)
from corvina_e2e import (LOOPBACK, Client, TestPlatform, XServer, _PlatformHandler,  # noqa: E402
                         client_binary, wait_until)
from http.server import ThreadingHTTPServer  # noqa: E402

PAGES_DIR = HERE / "pages"
LOCAL_PAGE = "corvina://localhost/reliability/local.html"


class _HostileHandler(_PlatformHandler):
    def do_GET(self):
        if self.path.startswith("/control/"):
            record = self._record()
            step = record.path[len("/control/"):]
            released = step in self.platform.released
            self._send(200 if released else 204, "text/plain", b"go" if released else b"")
            return
        super().do_GET()

    def _send_page(self, name):
        page = (PAGES_DIR / name).resolve()
        if PAGES_DIR not in page.parents or not page.is_file():
            self._send(404, "text/plain", b"no such page")
            return
        text = page.read_text(encoding="utf-8")
        for key, value in self.platform.substitutions().items():
            text = text.replace("{{%s}}" % key, value)
        content_type = {"html": "text/html", "js": "text/javascript"}.get(page.suffix[1:], "text/plain")
        self._send(200, content_type + "; charset=utf-8", text.encode("utf-8"))


class HostilePlatform(TestPlatform):
    """The e2e test platform serving this folder's pages; `release(step)` lets a page go on."""

    def __init__(self, root_page):
        self.released = set()
        super().__init__(root_page)

    def release(self, step):
        self.released.add(step)

    def _serve(self, port):
        handler = type("Handler", (_HostileHandler,), {"platform": self})
        server = ThreadingHTTPServer((LOOPBACK, port), handler)
        server.daemon_threads = True
        origin = "http://%s:%d" % (LOOPBACK, server.server_address[1])
        handler.origin = origin
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        self._servers.append(server)
        self._threads.append(thread)
        return origin


class OutputClient(Client):
    """The client with its standard output given by the test: a file object or None (closed)."""

    def __init__(self, xserver, stdout, binary=None):
        # The e2e Client always sends output to a file, so this builds the same folders and
        # environment and starts the process itself.
        binary = binary or client_binary()
        self.xserver = xserver
        self.home = Path(tempfile.mkdtemp(prefix="corvina-reliability-"))
        self.data_home = self.home / "data"
        self.data_home.mkdir()
        (self.home / "runtime").mkdir(mode=0o700)
        env = client_environment(self.home, xserver)
        self.stdout_path = self.home / "stdout.txt"
        self.stderr_path = self.home / "stderr.txt"
        self.stdout_path.write_bytes(b"")
        with open(self.stderr_path, "wb") as err:
            if stdout is None:
                # Closed: the child starts with descriptor 1 not open at all.
                self.process = subprocess.Popen(
                    [binary], env=env, stdout=subprocess.DEVNULL, stderr=err,
                    stdin=subprocess.DEVNULL, cwd=str(self.home),
                    preexec_fn=lambda: (corvina_e2e._die_with_parent(), os.close(1)))
            else:
                self.process = subprocess.Popen(
                    [binary], env=env, stdout=stdout, stderr=err,
                    stdin=subprocess.DEVNULL, cwd=str(self.home),
                    preexec_fn=corvina_e2e._die_with_parent)
        self.pid = self.process.pid


def client_environment(home, xserver):
    """The same isolated environment the e2e Client gives the client."""
    env = {key: value for key, value in os.environ.items() if key in ("PATH", "LANG", "LC_ALL", "TZ")}
    env.update({
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / "data"),
        "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_CONFIG_HOME": str(home / "config"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
        "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    })
    env.update(xserver.env())
    return env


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
            else:
                self.client = OutputClient(self.xserver, stdout, binary=binary)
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
