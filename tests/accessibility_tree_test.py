#!/usr/bin/python3
"""The window as a screen reader finds it: the real program against the simulator, read through
at-spi2 (pyatspi) on the private session bus this test runs in.

    accessibility_tree_test.py ORVANE ORVANE_SIM [--dump FILE]

Run it inside dbus-run-session; it starts a display of its own (Xvfb). The Measurements window is opened
through the memory of open windows, as at a start after it was left open. --dump writes the
tree of the main window, the screen and the Measurements window.
"""

import faulthandler
import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

ORVANE, SIM = sys.argv[1], sys.argv[2]
DUMP = sys.argv[sys.argv.index("--dump") + 1] if "--dump" in sys.argv else None
# Where it was, should a call to the bus never come back.
faulthandler.dump_traceback_later(100, exit=True)


def wait_for(what, check, seconds=20.0):
    end = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("not within %.0f s: %s" % (seconds, what))
        time.sleep(0.1)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def description(node):
    # libatspi keeps what it read once; the program changes these texts as it runs.
    node.clearCache()
    return node.description


def find(node, role, name=None):
    for n in descendants(node):
        if n.getRole() == role and (name is None or n.name == name):
            return n
    return None


def dump(node, depth=0, out=None):
    states = node.getState()
    flags = [s for s, st in (("disabled", pyatspi.STATE_ENABLED),) if not states.contains(st)]
    line = "%s%s %r" % ("  " * depth, node.getRoleName(), node.name)
    if node.description:
        line += " description=%r" % node.description
    if flags:
        line += " [" + ",".join(flags) + "]"
    out.append(line)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            dump(child, depth + 1, out)
    return out


class Program:
    """The simulator linked as port 1, and the program on it, in a folder of their own."""

    def __init__(self):
        self.children = []
        self.dir = tempfile.TemporaryDirectory()
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def start(self):
        base = self.dir.name
        config = os.path.join(base, "config", "orvane")
        os.makedirs(os.path.join(config, "ports"))
        with open(os.path.join(config, "orvane.conf"), "w") as f:
            f.write("[measurements]\nopen=true\n[spectrum]\nopen=true\n")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"),
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        # A display of its own, at a number away from those other programs start at, and a
        # few tries should another take it at the same moment; Xvfb says when it is ready.
        display = None
        for attempt in range(5):
            tries = int(os.environ.get("ORVANE_A11Y_TRIES", "1"))
            number = 200 + (os.getpid() * 7 + attempt * 131 + tries * 53) % 700
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(write_end),
                                     "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as numbers:
                display = numbers.readline().strip()
            if display:
                self.children.append(xvfb)
                break
            xvfb.wait()
        if not display:
            raise AssertionError("no display could be started (Xvfb)")
        self.env["DISPLAY"] = ":" + display
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=self.env)
        self.children.append(self.bus)
        self.sim = subprocess.Popen([SIM, "--link", os.path.join(config, "ports", "com1")],
                                    stdout=subprocess.PIPE, env=self.env)
        self.children.append(self.sim)
        if not self.sim.stdout.readline():
            raise AssertionError("the simulator gave no pty")
        self.sim.stdout.close()
        self.program = subprocess.Popen([ORVANE, "--port", "1"], cwd=base, env=self.env)
        self.children.append(self.program)

    def close(self):
        for p in reversed(self.children):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.dir.cleanup()


class ProgramEnded(Exception):
    pass


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "orvane":
            return app
    return None


class AccessibilityTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program()
        try:
            cls.find_windows()
        except ProgramEnded as ended:
            cls.program.close()
            # Now and then, with other displays coming and going, the program cannot reach the
            # display just started and ends at once. libatspi keeps its first bus for the
            # process's life, so the whole test starts again, on a new display, twice at most.
            tries = int(os.environ.get("ORVANE_A11Y_TRIES", "1"))
            if tries >= 3:
                raise AssertionError("three starts ended at once; the last: %s" % ended)
            print("%s; starting again" % ended, file=sys.stderr, flush=True)
            sys.stdout.flush()
            os.environ["ORVANE_A11Y_TRIES"] = str(tries + 1)
            os.execv(sys.executable, [sys.executable] + sys.argv)
        except BaseException:
            cls.program.close()
            raise

    @classmethod
    def find_windows(cls):
        def registered():
            code = cls.program.program.poll()
            if code is not None:
                raise ProgramEnded("the program ended with %d before it reached the bus" % code)
            return application()

        # Under a loaded machine the start and the bus's registration can take a while.
        cls.app = wait_for("the program on the accessibility bus", registered, 60)
        cls.main = wait_for("the main window", lambda: next(
            (w for w in cls.windows() if w.name.startswith("Digital Storage Scope")), None))
        cls.measurements = wait_for("the Measurements window", lambda: next(
            (w for w in cls.windows() if w.name == "Measurements"), None))
        cls.spectrum = wait_for("the Spectrum window", lambda: next(
            (w for w in cls.windows() if w.name == "Spectrum"), None))
        cls.screen = find(cls.main, pyatspi.ROLE_IMAGE, "Screen")

    @classmethod
    def tearDownClass(cls):
        if DUMP:
            lines = ["== main window"] + dump(cls.main, out=[])
            lines += ["", "== Measurements"] + dump(cls.measurements, out=[])
            lines += ["", "== Spectrum"] + dump(cls.spectrum, out=[])
            with open(DUMP, "w") as f:
                f.write("\n".join(lines) + "\n")
        cls.program.close()

    @classmethod
    def windows(cls):
        return [cls.app.getChildAtIndex(i) for i in range(cls.app.childCount)]

    def test_top_level_windows_are_frames_with_their_titles(self):
        for w in self.windows():
            if w is None or not w.getState().contains(pyatspi.STATE_SHOWING):
                continue
            self.assertEqual(w.getRoleName(), "frame", w.name)
            self.assertTrue(w.name.strip(), "a window without a title")

    def test_screen_is_an_image_whose_description_follows_the_readouts(self):
        self.assertIsNotNone(self.screen, "no image named Screen")
        readouts = wait_for("the readouts in the description",
                            lambda: "dV1=" in description(self.screen) and self.screen.description)
        self.assertEqual(readouts, "CH1: 1 V CH2: 1 V; H: 10 mS; dV1= 8 V; dV2= 8 V; dT= 0.1 S; "
                                   "F= 10 Hz")
        # A left click hides the readouts; the next frame draws that, and the description says it.
        extents = self.screen.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        click = (extents.x + extents.width // 2, extents.y + extents.height // 2, "b1c")
        pyatspi.Registry.generateMouseEvent(*click)
        wait_for("the readouts hidden after a click at %d,%d of %s (the description then: %r)"
                 % (click[0], click[1], (extents.x, extents.y, extents.width, extents.height),
                    description(self.screen)),
                 lambda: "Readouts hidden" in description(self.screen))
        pyatspi.Registry.generateMouseEvent(*click)
        wait_for("the readouts back", lambda: description(self.screen) == readouts)

    def test_every_option_group_has_a_name(self):
        named = {n.name for n in descendants(self.main) if n.getRoleName() in ("panel", "grouping")}
        for group in ("Display mode", "CH1 volts/div", "CH2 volts/div", "CH1 coupling",
                      "CH2 coupling", "Time base"):
            self.assertIn(group, named)

    def test_scroll_bars_say_their_place_in_volts_and_seconds(self):
        want = {
            "CH1 position": r"^CH1 position: 0 V 2\.12 div above centre, 2\.120 V$",
            "Cursor dV1 (upper)": r"^Cursor dV1: 4\.000 V above centre on CH1, 4\.000 V on CH2$",
            "Cursor dV2 (lower)": r"^Cursor dV2: 4\.000 V below centre on CH1, 4\.000 V on CH2$",
            "Cursor dT1 (left)": r"^Cursor dT1: 0\.000 s from the left edge$",
            "Cursor dT2 (right)": r"^Cursor dT2: 100\.0 ms from the left edge$",
        }
        for name, pattern in want.items():
            bar = find(self.main, pyatspi.ROLE_SCROLL_BAR, name)
            self.assertIsNotNone(bar, name)
            self.assertRegex(description(bar), pattern)

    def test_port_button_is_named_with_its_port_and_nothing_with_text_is_disabled(self):
        self.assertIsNotNone(find(self.main, pyatspi.ROLE_PUSH_BUTTON, "Serial port COM1"))
        for window in (self.main, self.measurements):
            for n in descendants(window):
                if n.getRole() == pyatspi.ROLE_LABEL and n.name:
                    self.assertTrue(n.getState().contains(pyatspi.STATE_ENABLED), n.name)

    def test_measurements_are_a_table_with_row_and_column_headers(self):
        table = find(self.measurements, pyatspi.ROLE_TABLE)
        self.assertIsNotNone(table, "no table in the Measurements window")
        self.assertEqual(table.name, "Measurements")
        t = table.queryTable()
        # Without a math trace there is no third column, not even a hidden one without a heading.
        self.assertEqual(t.nRows, 8)
        self.assertEqual(t.nColumns, 2)
        self.assertEqual([t.getColumnHeader(c).name for c in range(2)], ["CH1", "CH2"])
        self.assertEqual([t.getRowHeader(r).name for r in range(t.nRows)],
                         ["Peak-to-peak", "Maximum", "Minimum", "Mean", "AC RMS", "Frequency",
                          "Period", "Duty cycle"])
        # The simulator's sine and square wave: every value is there, in its unit.
        def cell(r, c):
            t.getAccessibleAt(r, c).clearCache()
            return t.getAccessibleAt(r, c).name

        wait_for("values in the table", lambda: cell(0, 0) != "\u2013" and cell(0, 1) != "\u2013")
        # The volts are always there, in V or mV (a mean near 0); frequency, period and duty need
        # a whole period. The first reply is not there yet at the first request: that empty read
        # is no frame, and the table waits for a real one.
        units = ["V", "V", "V", "V", "V", "Hz", "s", "%"]
        for r, unit in enumerate(units):
            for c in range(2):
                value = cell(r, c)
                self.assertTrue(value.endswith(unit) or (r >= 5 and value == "\u2013"),
                                (r, c, value))

    def test_measurements_tell_a_reader_when_a_value_changes(self):
        # Each frame's new values come as name changes of their cells, which a reader hears
        # without walking the table again.
        from gi.repository import GLib
        heard = []

        def listener(event):
            if event.source is not None and event.source.getRole() == pyatspi.ROLE_TABLE_CELL:
                heard.append(event.source.name)

        pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")
        try:
            end = time.monotonic() + 10
            while not heard and time.monotonic() < end:
                GLib.MainContext.default().iteration(False)
                time.sleep(0.01)
        finally:
            pyatspi.Registry.deregisterEventListener(listener,
                                                     "object:property-change:accessible-name")
        self.assertTrue(heard, "no cell of the Measurements table told of a new value")

    def test_spectrum_plot_is_an_image_with_its_peaks_and_readout_beside_it(self):
        self.assertIsNotNone(find(self.spectrum, pyatspi.ROLE_IMAGE, "Spectrum plot"))
        labels = [n.name for n in descendants(self.spectrum) if n.getRole() == pyatspi.ROLE_LABEL]
        self.assertTrue(any(t.startswith("CH1 peak ") for t in labels), labels)
        self.assertIn("Point at the plot, or give it the focus and press Left or Right, to read "
                      "the level at a frequency", labels)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
