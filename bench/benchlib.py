"""Shared pieces of the benchmarks: the loopback platform server, a private X server, the
programs under test with their fresh folders, process-tree memory, and the statistics.

Every benchmark measures the client and its peers in the same run, one run of each program
after the other, and prints medians and ratios. Nothing here judges an absolute time.
"""

import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
PAGES = HERE / "pages"

LOOPBACK = "127.0.0.1"
SCREEN_SIZE = (1920, 1200)
MINIBROWSER = Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
CHROMIUM = Path("/usr/bin/chromium")

# Chromium's switches for a closed network. The proxy where nothing listens keeps every address
# but loopback (which Chromium always sends direct) out of reach; the basic password store keeps
# it from probing for a keyring.
CHROMIUM_CLOSED_NETWORK = [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--proxy-server=http://127.0.0.1:9",
    "--password-store=basic",
]

_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in a child before exec: when the bench dies, its X server goes with it."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _new_session_dying_with_parent():
    os.setsid()
    _die_with_parent()


# ---------------------------------------------------------------------------------------------
# Statistics


def percentile(values, fraction):
    """Linear interpolation between the closest ranks; `fraction` in [0, 1]."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    position = (len(ordered) - 1) * fraction
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def median(values):
    return percentile(values, 0.5)


def ratio(value, reference):
    if not reference or reference != reference or value != value:
        return float("nan")
    return value / reference


def rotated(items, turn):
    """The items starting at position `turn`, so that no program always runs first."""
    if not items:
        return []
    turn %= len(items)
    return list(items[turn:]) + list(items[:turn])


# ---------------------------------------------------------------------------------------------
# Machine facts for the report


def machine_facts():
    facts = {"nproc": os.cpu_count()}
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                facts["cpu"] = line.split(":", 1)[1].strip()
                break
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                facts["memory_mib"] = int(line.split()[1]) // 1024
                break
        facts["loadavg_start"] = Path("/proc/loadavg").read_text().split()[:3]
    except OSError:
        pass
    facts["kernel"] = os.uname().release
    for package in ("libwebkit2gtk-4.1-0", "chromium", "surf", "libgtk-3-0"):
        facts[package] = _package_version(package)
    return facts


def _package_version(package):
    try:
        result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return result.stdout.strip() or None


def load_average():
    return Path("/proc/loadavg").read_text().split()[:3]


# ---------------------------------------------------------------------------------------------
# The loopback platform


class Event:
    __slots__ = ("time", "kind", "path", "query", "body")

    def __init__(self, kind, path, query, body):
        self.time = time.monotonic()
        self.kind = kind
        self.path = path
        self.query = query
        self.body = body


class PlatformServer:
    """A loopback HTTP/1.1 server standing in for the platform. The start address answers with
    whatever page the running benchmark has put up; every request is logged with its arrival
    time on the monotonic clock that the bench also reads when it spawns a program.

    Routes: GET / (the current start page), GET /page/<name> (a page file), GET /static/<name>
    (a page's resources), GET /api/<name> (small JSON answers), GET /loaded (a page's load
    report), POST /report (a page's JSON report). Everything else is 404."""

    def __init__(self, port, static=None):
        self.start_page = b"<!doctype html><title>idle</title>"
        self.static = dict(static or {})
        # Cross-origin isolation gives page clocks a fine grain (WebKit's is 1 ms otherwise),
        # which timing single calls inside a page needs.
        self.isolated = False
        self._changed = threading.Condition()
        self._events = []
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urlsplit(self.path)
                query = dict(parse_qsl(url.query, keep_blank_values=True))
                server._log("request", url.path, query, None)
                if url.path == "/":
                    self._send(200, "text/html; charset=utf-8", server.start_page)
                elif url.path == "/loaded":
                    server._log("loaded", url.path, query, None)
                    self._send(204, "text/plain", b"")
                elif url.path in server.static:
                    kind, body = server.static[url.path]
                    self._send(200, kind, body)
                else:
                    self._send(404, "text/plain", b"not found")

            def do_POST(self):
                url = urlsplit(self.path)
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                if url.path == "/report":
                    try:
                        value = json.loads(body.decode("utf-8"))
                    except ValueError:
                        value = None
                    server._log("report", url.path, {}, value)
                    self._send(204, "text/plain", b"")
                else:
                    self._send(404, "text/plain", b"not found")

            def _send(self, status, kind, body):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                if server.isolated:
                    self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                    self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                self.end_headers()
                if body:
                    self.wfile.write(body)

        class Server(ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                # A program that is ended mid-request resets its connection; that is expected.
                pass

        self._httpd = Server((LOOPBACK, port), Handler)
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    @property
    def base_url(self):
        return "http://%s:%d/" % (LOOPBACK, self.port)

    def _log(self, kind, path, query, body):
        with self._changed:
            self._events.append(Event(kind, path, query, body))
            self._changed.notify_all()

    def mark(self):
        """A position in the log; waits look only at events after it."""
        with self._changed:
            return len(self._events)

    def wait_for(self, predicate, since, timeout, what):
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for event in self._events[since:]:
                    if predicate(event):
                        return event
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("timed out after %.0f s waiting for %s" % (timeout, what))
                self._changed.wait(remaining)

    def events(self, since):
        with self._changed:
            return list(self._events[since:])

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()
        self._thread.join(timeout=5)


def port_is_free(port):
    import socket
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        try:
            probe.bind((LOOPBACK, port))
        except OSError:
            return False
    return True


# ---------------------------------------------------------------------------------------------
# The X server


class XServer:
    """A private Xvfb on a display number it picks itself; stopped by PID."""

    def __init__(self, size=SCREEN_SIZE):
        read_fd, write_fd = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_die_with_parent)
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not report a display number")
        self.display = ":" + number

    def largest_window(self):
        """The size of the largest top-level window on the display, as "WxH": with one program
        on screen at a time, that is its main window."""
        try:
            out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                                 text=True, timeout=10, env={**os.environ, "DISPLAY": self.display})
        except (OSError, subprocess.TimeoutExpired):
            return None
        import re
        sizes = [(int(w), int(h)) for w, h in re.findall(r"\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+",
                                                       out.stdout)]
        if not sizes:
            return None
        width, height = max(sizes, key=lambda size: size[0] * size[1])
        return "%dx%d" % (width, height)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---------------------------------------------------------------------------------------------
# Processes and their memory


def _stat_fields(pid):
    """(ppid, session id) of a process, or None when it is gone."""
    try:
        raw = Path("/proc/%d/stat" % pid).read_text()
    except OSError:
        return None
    # The command name may hold spaces and parentheses; the fields start after the last ')'.
    fields = raw[raw.rfind(")") + 2:].split()
    return int(fields[1]), int(fields[3])


def process_tree(root):
    """The root and every process below it, plus any process left in the session the root leads
    (a double-forked helper is no longer a descendant but stays in the session)."""
    parents = {}
    sessions = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = _stat_fields(int(entry))
        if fields is None:
            continue
        parents[int(entry)] = fields[0]
        sessions[int(entry)] = fields[1]
    tree = {root} if root in parents else set()
    changed = True
    while changed:
        changed = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                changed = True
    tree.update(pid for pid, session in sessions.items() if session == root)
    return sorted(tree)


def process_name(pid):
    try:
        return Path("/proc/%d/comm" % pid).read_text().strip()
    except OSError:
        return "?"


def tree_memory(pids):
    """Sums in KiB over the processes, from /proc/<pid>/smaps_rollup: PSS, RSS, USS (private
    pages only) and "own" memory (the PSS of anonymous and shared-memory pages), and the PSS and
    own memory of each process by its name (the first is named "main").

    PSS splits a library's pages among every process on the machine that maps them, and a page
    counts as private (USS) only while no other process maps it, so both move with whatever else
    runs (other WebKit programs, say). Anonymous and shared-memory pages are shared within the
    tree only (a web view's backing store, say), so "own" memory stays put: the steadier measure
    of what one program adds over another."""
    totals = {"pss_kib": 0, "rss_kib": 0, "uss_kib": 0, "own_kib": 0}
    counted = 0
    by_name = {}
    for index, pid in enumerate(pids):
        try:
            text = Path("/proc/%d/smaps_rollup" % pid).read_text()
        except OSError:
            continue
        counted += 1
        pss = 0
        own = 0
        for line in text.splitlines():
            key, _, rest = line.partition(":")
            fields = rest.split()
            if not fields or not fields[0].isdigit():
                continue
            value = int(fields[0])
            if key == "Pss":
                pss = value
                totals["pss_kib"] += value
            elif key == "Rss":
                totals["rss_kib"] += value
            elif key in ("Private_Clean", "Private_Dirty", "Private_Hugetlb"):
                totals["uss_kib"] += value
            elif key in ("Pss_Anon", "Pss_Shmem"):
                totals["own_kib"] += value
                own += value
        name = "main" if index == 0 else process_name(pid)
        by_name.setdefault(name, [0, 0])
        by_name[name][0] += pss
        by_name[name][1] += own
    totals.update({"processes": counted,
                   "pss_kib_by_process": {name: kib[0] for name, kib in by_name.items()},
                   "own_kib_by_process": {name: kib[1] for name, kib in by_name.items()}})
    return totals


class Program:
    """A program under test: how to start it on an address, in a fresh home of its own."""

    def __init__(self, name, command, available=True, note=""):
        self.name = name
        self._command = command  # callable(url, home) -> argv
        self.available = available
        self.note = note

    def argv(self, url, home):
        return self._command(url, home)


class Run:
    """One started program with a fresh home (data, cache, config and runtime folders) that is
    removed again when the run ends. The program leads a session of its own, so its helper
    processes can be found and ended by their PIDs."""

    def __init__(self, program, url, xserver, scratch):
        self.program = program
        self.home = Path(tempfile.mkdtemp(prefix="run-", dir=scratch))
        for folder in ("data", "cache", "config"):
            (self.home / folder).mkdir()
        (self.home / "runtime").mkdir(mode=0o700)
        env = {key: value for key, value in os.environ.items() if key in ("PATH", "LANG", "TZ")}
        env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / "data"),
            "XDG_CACHE_HOME": str(self.home / "cache"),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_RUNTIME_DIR": str(self.home / "runtime"),
            "DISPLAY": xserver.display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            # No session bus for anyone: a bus address that fails at once, so no program starts
            # a bus daemon of its own that would outlive the run.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s" % (self.home / "no-bus"),
            # Bench-only switches that let WebKit's helper processes start in a container; set
            # for every program alike.
            "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
            "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        })
        self.stdout = open(self.home / "stdout.txt", "wb")
        self.stderr = open(self.home / "stderr.txt", "wb")
        argv = program.argv(url, self.home)
        self.spawned = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdout=self.stdout, stderr=self.stderr,
                                        stdin=subprocess.DEVNULL, cwd=str(self.home),
                                        preexec_fn=_new_session_dying_with_parent)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def failure_text(self):
        self.stderr.flush()
        text = (self.home / "stderr.txt").read_text(errors="replace")
        return "%s exited with status %s; stderr ends:\n%s" % (
            self.program.name, self.process.returncode, text[-2000:])

    def memory(self):
        pids = [self.pid] + [pid for pid in process_tree(self.pid) if pid != self.pid]
        result = tree_memory(pids)
        result["names"] = sorted(process_name(pid) for pid in pids)
        return result

    def stop(self):
        """Ends the program and every process of its tree, by PID: politely first."""
        pids = [pid for pid in process_tree(self.pid) if pid != self.pid]
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        deadline = time.monotonic() + 5
        for pid in pids:
            while _belongs_to(pid, self.pid) and time.monotonic() < deadline:
                time.sleep(0.05)
            if _belongs_to(pid, self.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.stdout.close()
        self.stderr.close()
        shutil.rmtree(self.home, ignore_errors=True)


def _belongs_to(pid, session):
    fields = _stat_fields(pid)
    return fields is not None and fields[1] == session


def wait_for_event(server, run, predicate, since, timeout, what):
    """Waits for a server event while checking that the program still runs."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return server.wait_for(predicate, since, min(0.5, max(0.01, deadline - time.monotonic())),
                                   what)
        except TimeoutError:
            if not run.alive():
                raise RuntimeError(run.failure_text())
            if time.monotonic() >= deadline:
                raise TimeoutError("%s: timed out after %.0f s waiting for %s"
                                   % (run.program.name, timeout, what))


# ---------------------------------------------------------------------------------------------
# The programs


def programs(client, floor, floor_args=()):
    """The client and its peers, in a fixed order; peers missing on this machine are marked."""
    def client_command(url, home):
        # The client's address is fixed when it is built; it takes no arguments.
        return [str(client)]

    def floor_command(url, home):
        return [str(floor), *floor_args, url]

    def minibrowser_command(url, home):
        return [str(MINIBROWSER), url]

    def surf_command(url, home):
        return ["surf", url]

    def chromium_command(url, home):
        return [str(CHROMIUM), *CHROMIUM_CLOSED_NETWORK, "--user-data-dir=%s" % (home / "profile"),
                "--window-size=1600,1000", "--app=%s" % url]

    surf = shutil.which("surf")
    return [
        Program("corvina", client_command),
        Program("floor", floor_command),
        Program("MiniBrowser", minibrowser_command, MINIBROWSER.is_file(),
                "" if MINIBROWSER.is_file() else "%s does not exist" % MINIBROWSER),
        Program("surf", surf_command, surf is not None,
                "" if surf else "surf is not installed (apt-get install surf)"),
        Program("chromium --app", chromium_command, CHROMIUM.is_file(),
                "" if CHROMIUM.is_file() else "%s does not exist" % CHROMIUM),
    ]


def page_file(name):
    return (PAGES / name).read_bytes()


def format_table(header, rows):
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]
    lines = ["  ".join(str(cell).rjust(width) if i else str(cell).ljust(width)
                       for i, (cell, width) in enumerate(zip(row, widths)))
             for row in [header, *rows]]
    lines.insert(1, "  ".join("-" * width for width in widths))
    return "\n".join(lines)
