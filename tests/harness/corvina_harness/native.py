"""The Linux client: the corvina executable on a private X server against the loopback platform,
in its own data, cache and config folders."""

import os
from pathlib import Path

from corvina_harness.client import INHERITED_VARIABLES, ClientProcess
from corvina_harness.desktop import XServer
from corvina_harness.loopback import LoopbackPlatform
from corvina_harness.processes import (DEFAULT_TIMEOUT, child_pids, die_with_parent,
                                       die_with_parent_without_stdout, process_name)

DEVICE_ID_FILE = Path("com.corvina.secure") / "device_id.txt"


def client_binary(variable="CORVINA_CLIENT"):
    """The executable named by `variable`: the client, or one of its test builds."""
    path = os.environ.get(variable)
    if not path or not Path(path).is_file():
        raise RuntimeError("%s must name a built client executable (got %r)" % (variable, path))
    return path


class NativeClient(ClientProcess):
    """The corvina executable in its own data, cache and config folders, output in files."""

    def __init__(self, xserver, args=(), extra_env=None, device_id=None, binary=None,
                 data_home=None, without_stdout=False, stdout=None):
        """`data_home` shares another client's data folder (XDG_DATA_HOME) instead of a new one;
        `without_stdout` starts the client with standard output closed, as from a desktop;
        `stdout` gives it that file object as standard output instead of stdout_path."""
        super().__init__(xserver, "corvina-e2e-")
        self.data_home = Path(data_home) if data_home is not None else self.home / "data"
        self.data_home.mkdir(exist_ok=True)
        if device_id is not None:
            self.device_id_path.parent.mkdir(parents=True)
            self.device_id_path.write_bytes(device_id.encode("utf-8"))
        env = {key: value for key, value in os.environ.items() if key in INHERITED_VARIABLES}
        env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.home / "cache"),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_RUNTIME_DIR": str(self.home / "runtime"),
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        # The web engine's sandbox and the drawing path are left to the client, as for users.
        (self.home / "runtime").mkdir(mode=0o700)
        env.update(xserver.env())
        env.update(extra_env or {})
        self._start([binary or client_binary(), *args], env, stdout=stdout,
                    preexec_fn=die_with_parent_without_stdout if without_stdout
                    else die_with_parent)

    @property
    def device_id_path(self):
        return self.data_home / DEVICE_ID_FILE

    def wait_for_stdout(self, predicate, timeout=DEFAULT_TIMEOUT, what="a stdout line"):
        """Every line of standard output that `predicate` accepts, once there is one."""
        return self.wait_for_lines(predicate, timeout, what)

    def visible_windows(self):
        # GTK sets the window's process id, so the client's own windows are found by it.
        return self.xserver.visible_windows_of(self.pid)

    def web_processes(self):
        return [pid for pid in child_pids(self.pid)
                if process_name(pid).startswith("WebKitWebProces")]


class Session:
    """A platform, an X server and one native client, torn down in reverse order."""

    platform_class = LoopbackPlatform

    def __init__(self, root_page, args=(), extra_env=None, device_id=None, binary=None,
                 without_stdout=False, stdout=None, pages_dir=None):
        # A suite's platform class may know its pages itself and take no folder.
        folder = {} if pages_dir is None else {"pages_dir": pages_dir}
        self.platform = self.platform_class(root_page, **folder)
        self.xserver = None
        self.client = None
        try:
            self.xserver = XServer()
            self.client = NativeClient(self.xserver, args=args, extra_env=extra_env,
                                       device_id=device_id, binary=binary,
                                       without_stdout=without_stdout, stdout=stdout)
            self.platform.recorder.watch = self.client.check_running
        except BaseException:
            self.stop()
            raise

    @property
    def recorder(self):
        return self.platform.recorder

    def alive(self):
        return self.client.alive()

    def stop(self):
        if self.client is not None:
            self.client.stop()
        if self.xserver is not None:
            self.xserver.stop()
        self.platform.close()
