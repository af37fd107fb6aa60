"""A display, a private session bus and an accessibility bus of their own, and the built program on them, read
through AT-SPI as a screen reader reads it. Every process started here is stopped here, by its process id."""

import os
import signal
import subprocess
import tempfile
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY_DAEMON = "/usr/libexec/at-spi2-registryd"
# An upper bound on any one wait; every wait ends as soon as its state holds.
WAIT_BOUND = 60


class Processes:
    """Started processes, stopped in reverse order by their ids."""

    def __init__(self):
        self._started = []

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, **options)
        self._started.append(process)
        return process

    def adopt(self, process_ids):
        """Processes another started, stopped here by their ids too."""
        self._started.extend(_Adopted(process_id) for process_id in process_ids)

    def stop_all(self):
        """Stops every process, whatever fails for one of them; the first failure is raised once all are stopped."""
        failure = None
        for process in reversed(self._started):
            try:
                _stop(process)
            except BaseException as error:
                failure = failure or error
        self._started.clear()
        if failure is not None:
            raise failure


def _stop(process):
    """A process that is gone, or goes before a signal reaches it, is stopped."""
    if getattr(process, "stdout", None) is not None:
        process.stdout.close()
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=WAIT_BOUND)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGKILL)
        process.wait()


class _Adopted:
    """A process this one did not start: stopped by its id, gone once its id is."""

    def __init__(self, process_id):
        self.pid = process_id

    def poll(self):
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                # The state follows the name in parentheses, which may itself hold any character.
                state = stat.read().rpartition(")")[2].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            # Gone; reaped between the open and the read, the read finds no process.
            return 0
        return 0 if state in ("Z", "X") else None

    def send_signal(self, number):
        # As subprocess.Popen's: nothing for a process that is gone.
        try:
            os.kill(self.pid, number)
        except ProcessLookupError:
            pass

    def wait(self, timeout=None):
        deadline = time.monotonic() + (timeout if timeout is not None else WAIT_BOUND)
        while self.poll() is None:
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(str(self.pid), timeout)
            time.sleep(0.05)


def _child_ids(process_id):
    with open(f"/proc/{process_id}/task/{process_id}/children") as children:
        return [int(child) for child in children.read().split()]


def _first_line(process):
    line = process.stdout.readline().decode().strip()
    if not line:
        raise RuntimeError(f"{process.args[0]} ended before it said where it listens")
    return line


class AssistiveSession:
    """Xvfb, a session bus, an accessibility bus and its registry; the environment that reaches them."""

    def __init__(self):
        self.processes = Processes()
        self.folder = tempfile.TemporaryDirectory(prefix="assistive-")
        self.environment = dict(os.environ)
        # The session's own, not whatever the caller has.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM"):
            self.environment.pop(name, None)
        self.environment["XDG_RUNTIME_DIR"] = self.folder.name
        self.environment["HOME"] = self.folder.name
        self.environment["NO_AT_BRIDGE"] = "0"

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        try:
            self.processes.stop_all()
        finally:
            self.folder.cleanup()

    def _start(self):
        # Xvfb writes its display number once it accepts clients. A key held down repeats only after a minute, so
        # that a key held while the program ends is one press, however slowly it ends.
        display = self.processes.start(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                        "-ardelay", "60000"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.environment)
        self.environment["DISPLAY"] = ":" + _first_line(display)
        # A window manager, as on a desktop: it activates the program's window, which then takes keyboard input. Only
        # a window mapped once it manages the screen is: one mapped before stays inactive, with no focus a reader
        # could hear and no keyboard, which a busy machine brings about unless the session waits for it.
        window_manager = self.processes.start(["openbox", "--sm-disable"], env=self.environment,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_for_window_manager(window_manager)
        session = self.processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, env=self.environment)
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = _first_line(session)
        # Qt finds the accessibility bus through the launcher's name on the session bus.
        # Without a display: an address it put on the root window would make Qt 6.4 connect before its bridge
        # listens, and stay silent.
        launcher_environment = {name: value for name, value in self.environment.items() if name != "DISPLAY"}
        launcher = self.processes.start([BUS_LAUNCHER, "--launch-immediately"], env=launcher_environment)
        self.environment["AT_SPI_BUS_ADDRESS"] = self._accessibility_bus_address()
        # The launcher's own bus daemon is its child: stopped by its id, after the registry and before the launcher.
        self.processes.adopt(_child_ids(launcher.pid))
        self.processes.start([REGISTRY_DAEMON], env=self.environment)
        # Until the registry holds its name, a client's first call has the bus start one of its own, without the
        # display: keyboard events generated through it would go nowhere.
        self._wait_for_owner(self.environment["AT_SPI_BUS_ADDRESS"], "org.a11y.atspi.Registry",
                             "the accessibility registry never took its name")
        # The reader of this process uses the same buses and display.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = self.environment[name]
        os.environ.pop("QT_QPA_PLATFORM", None)

    def _wait_for_window_manager(self, window_manager):
        """Waits until the window manager says on the root window that it manages the screen (the supporting window
        of the desktop's window-manager hints), which it says once it takes the windows mapped from then on."""
        deadline = time.monotonic() + WAIT_BOUND
        while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.environment,
                                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout:
            if window_manager.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the window manager never took the screen")
            time.sleep(0.05)

    def active_window_process(self):
        """The process whose window is active, which takes the keys typed; None when no window is."""
        found = subprocess.run(["xdotool", "getactivewindow", "getwindowpid"], env=self.environment,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return int(found.stdout) if found.returncode == 0 and found.stdout.strip().isdigit() else None

    def _accessibility_bus_address(self):
        from gi.repository import Gio
        session = self._wait_for_owner(self.environment["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus",
                                       "the accessibility bus launcher never took its name", keep=True)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                    Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        session.close_sync(None)
        return address

    @staticmethod
    def _wait_for_owner(bus_address, name, failure, keep=False):
        """Waits until `name` has an owner on the bus; the connection is kept open for the caller when asked."""
        from gi.repository import Gio, GLib
        bus = Gio.DBusConnection.new_for_address_sync(
            bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        deadline = time.monotonic() + WAIT_BOUND
        while True:
            owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", (name,)), None,
                                  Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            if owned:
                break
            if time.monotonic() > deadline:
                bus.close_sync(None)
                raise RuntimeError(failure)
            time.sleep(0.05)
        if keep:
            return bus
        bus.close_sync(None)
        return None

    def start_program(self, program, configuration_file):
        environment = dict(self.environment)
        # Qt 6.4 stays silent when given the accessibility bus directly: it asks the session bus instead.
        environment.pop("AT_SPI_BUS_ADDRESS")
        environment["QT_QPA_PLATFORM"] = "xcb"
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        environment["QT_ACCESSIBILITY"] = "1"
        environment["MORROWLEAF_ACCEPTANCE_CONFIGURATION"] = configuration_file
        # xkbcommon reads the server's keymap names with strndup bounded by their length, not their end: the strict
        # string checks, which only the X11 platform meets, would stop the program there.
        options = [option for option in environment.get("ASAN_OPTIONS", "").split(":")
                   if option and not option.startswith("strict_string_checks")]
        environment["ASAN_OPTIONS"] = ":".join(options + ["strict_string_checks=0"])
        for name in ("MORROWLEAF_ACCEPTANCE_REPORT", "MORROWLEAF_ACCEPTANCE_CONTROLS",
                     "MORROWLEAF_ACCEPTANCE_INTERACTIONS"):
            environment.pop(name, None)
        with open(os.path.join(self.folder.name, "program.log"), "wb") as log:
            return self.processes.start([program], env=environment, stdout=log, stderr=subprocess.STDOUT)

    def program_log(self):
        with open(os.path.join(self.folder.name, "program.log"), "rb") as log:
            return log.read().decode(errors="replace")
