"""A private session bus with the desktop's accessibility bus on it, and what screen readers
read from that bus: the applications' names. Read with gdbus, so no bindings are needed."""

import ast
import os
import re
import subprocess

from corvina_harness.processes import die_with_parent, stop_process, wait_until

_REGISTRY = "org.a11y.atspi.Registry"
_ROOT = "/org/a11y/atspi/accessible/root"


class AccessibilityBus:
    """A session bus and the accessibility bus launcher on it; both stopped by PID."""

    def __init__(self, runtime_dir):
        self._processes = []
        try:
            bus = self._start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=1"], stdout=subprocess.PIPE, text=True)
            self.address = bus.stdout.readline().strip()
            if not self.address:
                raise RuntimeError("dbus-daemon did not report its address")
            self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                        env={**os.environ, **self.env(), "XDG_RUNTIME_DIR": str(runtime_dir)})
            self.a11y_address = wait_until(self._a11y_address, what="the accessibility bus")
        except BaseException:
            self.stop()
            raise

    def env(self):
        """What a client needs to join these buses."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "NO_AT_BRIDGE": "0"}

    def application_names(self):
        """The names of the applications the accessibility registry lists."""
        children = _value(self._call(["--dest", _REGISTRY, "--object-path", _ROOT, "--method",
                                      "org.a11y.atspi.Accessible.GetChildren"]))
        return [_value(self._call(["--dest", bus_name, "--object-path", path, "--method",
                                   "org.freedesktop.DBus.Properties.Get",
                                   "org.a11y.atspi.Accessible", "Name"]))
                for bus_name, path in children]

    def stop(self):
        for process in reversed(self._processes):
            stop_process(process)
            if process.stdout is not None:
                process.stdout.close()
        self._processes.clear()

    def _start(self, command, **options):
        process = subprocess.Popen(command, stderr=subprocess.DEVNULL,
                                   preexec_fn=die_with_parent, **options)
        self._processes.append(process)
        return process

    def _a11y_address(self):
        result = subprocess.run(
            ["gdbus", "call", "--address", self.address, "--dest", "org.a11y.Bus",
             "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
            capture_output=True, text=True, timeout=30)
        return _value(result.stdout) if result.returncode == 0 else None

    def _call(self, arguments):
        return subprocess.run(["gdbus", "call", "--address", self.a11y_address, *arguments],
                              capture_output=True, text=True, timeout=30, check=True).stdout


def _value(reply):
    """The one value of a gdbus reply such as `(<'Corvina'>,)` or `(@a(so) [],)`: variant brackets,
    type annotations and type words dropped, the rest read as a Python literal."""
    text = re.sub(r"@[a-z(){}]+ |\b(?:objectpath|signature) ", "", reply.strip())
    text = re.sub(r"<(.*?)>", r"\1", text)
    return ast.literal_eval(text)[0]
