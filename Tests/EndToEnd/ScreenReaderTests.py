"""The built program read and driven through AT-SPI, as a screen reader does: names, descriptions, roles, states,
actions and the events a reader speaks from, on a small store made through the program itself.

Usage: ScreenReaderTests.py PROGRAM [unittest options]"""

import json
import os
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from AssistiveSession import WAIT_BOUND, AssistiveSession  # noqa: E402

PROGRAM = None
ACTIVITY = "Morning run"
RENAMED = "Evening run"

# Set once the session runs, after its environment is in place.
pyatspi = None
GLib = None


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


# The program under test; a wait ends as soon as it is gone.
running = None


def wait_for(what, probe):
    """The probe's first true answer; the test fails when none comes within the bound."""
    deadline = time.monotonic() + WAIT_BOUND
    while True:
        pump()
        if running is not None and running.poll() is not None:
            raise AssertionError(f"the program ended ({running.returncode}) while waiting for: {what}")
        try:
            answer = probe()
        except Exception:  # An element that went while being read: ask again.
            answer = None
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise AssertionError("never came: " + what)
        time.sleep(0.02)


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:
        return []


def descendants(node):
    found = []
    stack = [node]
    while stack:
        current = stack.pop()
        found.append(current)
        stack.extend(reversed(children(current)))
    return found


def states(node):
    return {pyatspi.stateToString(state) if hasattr(pyatspi, "stateToString") else str(state)
            for state in node.getState().getStates()}


def has_state(node, state):
    return node.getState().contains(state)


def role(node):
    return node.getRoleName()


def describe(node):
    return f"{role(node)} {node.name!r} ({node.description!r})"


class Events:
    """What the program announced, in order, as a reader receives it."""

    TYPES = ("object:state-changed", "object:property-change", "focus:", "object:children-changed", "window:")

    def __init__(self):
        self.seen = []
        for event_type in self.TYPES:
            pyatspi.Registry.registerEventListener(self._record, event_type)

    def _record(self, event):
        try:
            source = event.source
            self.seen.append((event.type, role(source), source.name, source.description, event.detail1))
        except Exception:
            self.seen.append((event.type, None, None, None, event.detail1))

    def mark(self):
        pump()
        return len(self.seen)

    def since(self, mark):
        pump()
        return self.seen[mark:]


class ScreenReaderTest(unittest.TestCase):
    """One program on one store, read as a screen reader reads it; the steps run in their order."""

    @classmethod
    def setUpClass(cls):
        global pyatspi, GLib, running
        cls.session = AssistiveSession().__enter__()
        try:
            store = os.path.join(cls.session.folder.name, "Store", "Morrowleaf.store")
            cls.store = store
            configuration = os.path.join(cls.session.folder.name, "configuration.json")
            with open(configuration, "w") as file:
                json.dump({
                    "today": {"year": 2026, "month": 3, "day": 10, "isLeapMonth": False},
                    "localeIdentifier": "en_US",
                    "calendarIdentifier": "gregorian",
                    "firstWeekday": 1,
                    "timeZoneIdentifier": "UTC",
                    "storeURL": "file://" + store,
                    "outputDirectory": "file://" + os.path.join(cls.session.folder.name, "Output"),
                    "reduceMotionOverride": True,
                }, file)
            import pyatspi as reader
            from gi.repository import GLib as loop
            pyatspi, GLib = reader, loop
            # Qt 6.4 sends its children-changed signal with a signature the client drops, saying so each time.
            GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *_: None, None)
            cls.events = Events()
            cls.program = running = cls.session.start_program(PROGRAM, configuration)
            cls.application = wait_for("the program on the accessibility bus", cls._application)
            cls.window = wait_for("its window", lambda: next(
                (child for child in children(cls.application) if has_state(child, pyatspi.STATE_SHOWING)), None))
        except BaseException:
            cls._tearDown()
            raise

    @classmethod
    def _application(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        for application in children(desktop):
            if application.name == "Quillory" and children(application):
                return application
        return None

    @classmethod
    def tearDownClass(cls):
        cls._tearDown()

    @classmethod
    def _tearDown(cls):
        if getattr(cls, "program", None) is not None and cls.program.poll() is not None:
            sys.stderr.write(cls.session.program_log())
        cls.session.close()

    # ---- Reading and driving -----------------------------------------------------------------------------------

    def shown(self):
        """Every element of the program's windows a reader can reach."""
        return descendants(self.application)

    def find(self, role_name, name, within=None):
        return wait_for(f"{role_name} {name!r}", lambda: next(
            (node for node in descendants(within or self.application)
             if role(node) == role_name and node.name == name and has_state(node, pyatspi.STATE_SHOWING)), None))

    def absent(self, role_name, name):
        return not any(role(node) == role_name and node.name == name for node in self.shown())

    def press(self, node):
        """Presses once the element offers its press (a control offers none while disabled)."""
        def offered():
            actions = node.queryAction()
            names = [actions.getName(index).title() for index in range(actions.nActions)]
            return (actions, names.index("Press")) if "Press" in names else None
        actions, index = wait_for("the press of " + describe(node), offered)
        actions.doAction(index)

    def key(self, keysym):
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)

    def type_text(self, text):
        pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)

    def focused(self):
        return next((node for node in self.shown() if has_state(node, pyatspi.STATE_FOCUSED)), None)

    def tab_to(self, predicate, what):
        """Presses Tab until the focus is where the predicate says, at most once round the window."""
        for _ in range(200):
            node = self.focused()
            if node is not None and predicate(node):
                return node
            before = node.name if node is not None else None
            self.key(0xFF09)  # Tab
            wait_for("focus to move on", lambda: self.focused() is not None and self.focused().name != before
                     or self.focused() is not None and predicate(self.focused()))
        raise AssertionError("Tab never reached " + what)

    def open_page(self, name):
        self.press(self.find("push button", name))
        return wait_for(f"the {name} page selected",
                        lambda: has_state(self.find("push button", name), pyatspi.STATE_SELECTED))

    def stored_activity_names(self):
        with sqlite3.connect(f"file:{self.store}?mode=ro", uri=True) as connection:
            return [row[0] for row in connection.execute('SELECT "name" FROM "StoredActivityPreset"')]

    def dump(self):
        return "\n".join(describe(node) + " " + ",".join(sorted(states(node))) for node in self.shown())

    # ---- The steps, in order -----------------------------------------------------------------------------------

    def test_01_an_activity_added_through_its_row(self):
        self.open_page("Activities")
        self.press(self.find("push button", "Add activity"))
        field = self.find("text", "Activity name, New activity")
        field.queryEditableText().setTextContents(ACTIVITY)
        field.queryComponent().grabFocus()
        wait_for("focus in the name field", lambda: has_state(field, pyatspi.STATE_FOCUSED))
        self.key(0xFF0D)  # Return
        wait_for("the activity stored", lambda: self.stored_activity_names() == [ACTIVITY])
        self.find("panel", "Edit activity, " + ACTIVITY)

    def test_02_a_validation_toast_is_an_alert_that_announces_itself(self):
        mark = self.events.mark()
        self.press(self.find("push button", "Add activity"))
        field = self.find("text", "Activity name, New activity")
        field.queryEditableText().setTextContents(ACTIVITY)
        field.queryComponent().grabFocus()
        wait_for("focus in the name field", lambda: has_state(field, pyatspi.STATE_FOCUSED))
        self.key(0xFF0D)
        toast = wait_for("the validation toast", lambda: next(
            (node for node in self.shown() if role(node) == "alert" and has_state(node, pyatspi.STATE_SHOWING)), None))
        self.assertTrue(toast.name)
        wait_for("the toast announced", lambda: any(
            event[0] == "object:state-changed:showing" and event[1] == "alert" and event[4] == 1
            for event in self.events.since(mark)))
        self.press(self.find("push button", "Delete new activity"))
        wait_for("the new row gone", lambda: self.absent("text", "Activity name, New activity"))

    def test_03_an_activity_is_renamed_from_the_keyboard_alone(self):
        row = self.find("panel", "Edit activity, " + ACTIVITY)
        self.tab_to(lambda node: node.name == row.name and role(node) == role(row), "the activity's row")
        self.key(0x20)  # Space
        field = wait_for("the name field focused", lambda: next(
            (node for node in self.shown() if role(node) == "text" and has_state(node, pyatspi.STATE_FOCUSED)), None))
        self.assertEqual(field.name, "Activity name, " + ACTIVITY)
        for _ in ACTIVITY:
            self.key(0xFF08)  # BackSpace
        self.type_text(RENAMED)
        wait_for("the typed name", lambda: field.queryText().getText(0, -1) == RENAMED)
        self.key(0xFF0D)
        wait_for("the new name stored", lambda: self.stored_activity_names() == [RENAMED])
        self.find("panel", "Edit activity, " + RENAMED)

    def test_04_hidden_elements_are_out_of_reach(self):
        # The colour choices of a row that is not edited are inert: no element.
        self.assertFalse([node for node in self.shown() if node.name.startswith("Choose activity color")],
                         self.dump())
        self.assertTrue(self.absent("label", "ACTIVITIES & RECORDING"))

    def test_05_the_date_inspector_is_a_named_dialog_whose_choices_are_checked(self):
        self.open_page("Calendar")
        day = self.find("push button", "Date, Tuesday, Mar 10, 2026, today")
        self.assertEqual(day.description, "")
        mark = self.events.mark()
        self.press(day)
        dialog = self.find("dialog", "Daily records")
        self.assertEqual(dialog.description, "Tuesday, Mar 10, 2026")
        self.assertTrue(self.absent("label", "DAILY RECORD"))
        close = wait_for("focus inside the dialog", lambda: next(
            (node for node in descendants(dialog) if has_state(node, pyatspi.STATE_FOCUSED)), None))
        self.assertEqual(close.name, "Close daily records")
        self.__class__.opening = self.events.since(mark)

        complete = self.find("push button", "Complete, " + RENAMED, within=dialog)
        partial = self.find("push button", "Partial, " + RENAMED, within=dialog)
        self.assertFalse(has_state(complete, pyatspi.STATE_CHECKED))
        mark = self.events.mark()
        self.press(complete)
        wait_for("Complete checked", lambda: has_state(complete, pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(partial, pyatspi.STATE_CHECKED))
        events = wait_for("the checked state announced", lambda: [
            event for event in self.events.since(mark)
            if event[0] == "object:state-changed:checked" and event[2] == complete.name and event[4] == 1])
        self.assertTrue(events)
        progress = self.find("label", RENAMED + ", completion progress", within=dialog)
        self.assertTrue(progress.description.startswith("Complete, 100%"), describe(progress))
        self.__class__.recording = self.events.since(mark)
        names = [event for event in self.events.since(mark) if event[0] == "object:property-change:accessible-name"]
        self.assertLess(len(names), 10, names)

        self.key(0xFF1B)  # Escape
        wait_for("the dialog closed", lambda: self.absent("dialog", "Daily records"))
        day = self.find("push button", "Date, Tuesday, Mar 10, 2026, today")
        self.assertIn(RENAMED, day.description)

    def test_06_settings_and_the_clearing_confirmation_are_dialogs(self):
        self.press(self.find("push button", "Open settings"))
        settings = self.find("dialog", "Settings")
        close = self.find("push button", "Close settings", within=settings)
        self.assertEqual(close.description, "Close settings")
        self.press(self.find("push button", "Clear records only", within=settings))
        confirmation = wait_for("the confirmation", lambda: next(
            (node for node in self.shown() if role(node) == "dialog" and node.name != "Settings"
             and has_state(node, pyatspi.STATE_SHOWING)), None))
        self.assertTrue(confirmation.description, describe(confirmation))
        # The settings beneath are out of reach while it asks.
        self.assertTrue(self.absent("dialog", "Settings"))
        self.press(self.find("push button", "Cancel", within=confirmation))
        settings = self.find("dialog", "Settings")
        self.key(0xFF1B)  # Escape
        wait_for("settings closed", lambda: self.absent("dialog", "Settings"))
        # Focus goes back to the control that opened the layer.
        wait_for("focus back on Open settings", lambda: self.focused() is not None
                 and self.focused().name == "Open settings")

    def test_07_the_image_preview_is_a_named_dialog(self):
        self.press(self.find("push button", "Share month image"))
        preview = self.find("dialog", "Your month in view")
        self.assertFalse([node for node in descendants(preview) if node.name == "SHAREABLE MONTH"])
        self.press(self.find("push button", "Close image preview", within=preview))
        wait_for("the preview closed", lambda: self.absent("dialog", "Your month in view"))
        wait_for("focus back on Share month image", lambda: self.focused() is not None
                 and self.focused().name == "Share month image")

    def test_08_statistics_selects_its_range_and_month(self):
        self.press(self.find("push button", "View statistics"))
        monthly = self.find("push button", "Monthly")
        self.assertTrue(has_state(monthly, pyatspi.STATE_SELECTED))
        selector = next(node for node in self.shown() if node.description.endswith("Choose statistics month"))
        self.assertEqual(selector.description, "Mar 2026. Choose statistics month")
        self.press(selector)
        # The picker takes the focus while open, and Escape gives it back to the selector.
        def inside_picker(node):
            while node is not None:
                if node.name == "Statistics month picker":
                    return True
                node = node.parent
            return False
        wait_for("focus inside the picker", lambda: inside_picker(self.focused()))
        self.key(0xFF1B)  # Escape
        wait_for("focus back on the selector", lambda: self.focused() is not None
                 and self.focused().description.endswith("Choose statistics month"))
        self.press(selector)
        march = self.find("push button", "Mar 2026")
        self.assertTrue(has_state(march, pyatspi.STATE_SELECTED))
        self.assertEqual(march.description, "Select Mar 2026")
        self.press(self.find("push button", "Feb 2026"))
        wait_for("the picked month", lambda: any(
            node.description.startswith("Feb 2026. ") for node in self.shown()))
        mark = self.events.mark()
        all_time = self.find("push button", "All time")
        self.press(all_time)
        wait_for("All time selected", lambda: has_state(all_time, pyatspi.STATE_SELECTED))
        self.assertFalse(has_state(monthly, pyatspi.STATE_SELECTED))
        wait_for("the selection announced", lambda: any(
            event[0] == "object:state-changed:checked" and event[2] == "All time" and event[4] == 1
            for event in self.events.since(mark)))


def spoken(events):
    """What a reader says for these events: focus and alerts with their dialog, checked changes."""
    lines = []
    for event_type, role_name, name, description, detail in events:
        if event_type.startswith("object:state-changed:focused") and detail == 1:
            lines.append(f"{name}, {role_name}" + (f", {description}" if description and description != name else ""))
        elif event_type == "object:state-changed:checked":
            lines.append(f"{name}, {'checked' if detail else 'not checked'}")
        elif event_type == "object:state-changed:showing" and detail == 1 and role_name in ("alert", "notification", "dialog"):
            lines.append(f"{name}, {role_name}" + (f", {description}" if description else ""))
    return lines


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    for title, name in (("Opening the date inspector", "opening"), ("Recording a day", "recording")):
        events = getattr(ScreenReaderTest, name, None)
        if events is not None:
            print(f"{title}:")
            for line in spoken(events):
                print("    " + line)
    sys.exit(0 if result.wasSuccessful() else 1)
