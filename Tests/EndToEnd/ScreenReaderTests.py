"""The built program read and driven through AT-SPI, as a screen reader does: names, descriptions, roles, states,
actions and the events a reader speaks from, on a small store made through the program itself.

What a reader speaks is judged by the rules of Orca 43, Debian 12's reader: it speaks a focus event
(object:state-changed:focused) on another object than the one it has, whatever the state of its source; a caret
moving in a focused text it does not have (object:text-caret-moved) moves its focus there without a word, and the
text's own focus event that follows says nothing; it reads an object's role once, when it first comes across it, and
keeps it; it speaks a focused radio button, check box or toggle button with its chosen state, a push button without
one, and a description after the name (left out where it only repeats the name, except for a radio button); a checked
change of the focused radio button after Space; and, of what appears, only notifications
(object:state-changed:showing). Name and description changes reach it without their text, so it does not speak them;
each must still be a change, for it reads them again. It keeps every state it reads until an event changes it, and its
flat review takes only what is showing and visible from the window down: two readers that keep what they read
(CachingReader) review the window at each step, and must gather what a first read gathers.

Usage: ScreenReaderTests.py PROGRAM [unittest options]"""

import json
import os
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from AssistiveSession import WAIT_BOUND, AssistiveSession  # noqa: E402
from CachingReader import READER_LISTENS, CachingReader, flat_review  # noqa: E402

PROGRAM = None
ACTIVITY = "Morning run"
RENAMED = "Evening run"
SECOND = "Swim"
DUPLICATE_NAME = "This activity name is already in use"
EMPTY_NAME = "Enter an activity name"
EXPORT_FAILED = "Image export failed. Please try again."
# A file's name that reads from the right, with a Latin word and digits inside.
RIGHT_TO_LEFT_FILE = "אימון כוח TRX 2026.png"
# Isolates and direction marks: what drawing a name inside a sentence needs, and a reader must not hear.
DIRECTION_MARKS = ("\u200e", "\u200f", "\u2066", "\u2067", "\u2068", "\u2069")
# A name with emoji, one of them with a skin tone: eleven characters to a reader (fifteen UTF-16 code units).
EMOJI_NAME = "Run \U0001F3C3\U0001F3FD now "
THUMBS_UP = "\U0001F44D"
INT_MAX = 2**31 - 1
INT_MIN = -2**31
# The boundaries a reader asks a text by (AT-SPI's, Orca's WORD_START first among them).
BOUNDARIES = ("CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START", "LINE_END")
# The methods of Qt's adaptor that take arguments, by interface, with AT-SPI's signature for them.
BUS_METHODS = [(interface, member, signature) for interface, methods in {
    "Accessible": {"GetChildAtIndex": "i"},
    "Action": {"GetDescription": "i", "GetName": "i", "GetKeyBinding": "i", "DoAction": "i"},
    "Application": {"GetLocale": "u"},
    "Component": {"Contains": "iiu", "GetAccessibleAtPoint": "iiu", "GetExtents": "u", "GetPosition": "u",
                  "SetExtents": "iiiiu", "SetPosition": "iiu", "SetSize": "ii"},
    "Text": {"GetText": "ii", "SetCaretOffset": "i", "GetTextBeforeOffset": "iu", "GetTextAtOffset": "iu",
             "GetTextAfterOffset": "iu", "GetStringAtOffset": "iu", "GetCharacterAtOffset": "i",
             "GetAttributeValue": "is", "GetAttributes": "i", "GetAttributeRun": "ib", "GetCharacterExtents": "iu",
             "GetOffsetAtPoint": "iiu", "GetSelection": "i", "AddSelection": "ii", "RemoveSelection": "i",
             "SetSelection": "iii", "GetRangeExtents": "iiu", "GetBoundedRanges": "iiiiuuu"},
    "EditableText": {"SetTextContents": "s", "InsertText": "isi", "CopyText": "ii", "CutText": "ii",
                     "DeleteText": "ii", "PasteText": "i"},
    "Table": {"GetAccessibleAt": "ii", "GetIndexAt": "ii", "GetRowAtIndex": "i", "GetColumnAtIndex": "i",
              "GetRowDescription": "i", "GetColumnDescription": "i", "GetRowExtentAt": "ii",
              "GetColumnExtentAt": "ii", "GetRowHeader": "i", "GetColumnHeader": "i", "IsRowSelected": "i",
              "IsColumnSelected": "i", "IsSelected": "ii", "AddRowSelection": "i", "AddColumnSelection": "i",
              "RemoveRowSelection": "i", "RemoveColumnSelection": "i", "GetRowColumnExtentsAtIndex": "i"},
}.items() for member, signature in methods.items()]
# A step waits at most this long for a state it needs; the program's start may take the session's longer bound.
STEP_BOUND = 20

# Set once the session runs, after its environment is in place.
pyatspi = None
GLib = None


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


# The program under test and what it announced; a wait ends as soon as the program is gone.
running = None
recorder = None


def wait_for(what, probe, bound=STEP_BOUND):
    """The probe's first true answer; the test fails when none comes within the bound, saying what it saw."""
    deadline = time.monotonic() + bound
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
            raise AssertionError("never came: " + what + seen())
        time.sleep(0.02)


def seen(count=25):
    if recorder is None:
        return ""
    lines = [str(event) for event in recorder.seen[-count:]]
    return "\nlast events seen:\n    " + "\n    ".join(lines) + "\nspoken:\n    " + "\n    ".join(
        spoken(recorder.seen, max(0, len(recorder.seen) - count)))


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


STATE_NAMES = ("showing", "sensitive", "focused", "checked", "selected")


def current_states(node):
    """The states a reader reads now, asked of the program itself (nothing cached); "defunct" once it is gone."""
    try:
        node.clearCache()
        state = node.getState()
        if state.contains(pyatspi.STATE_DEFUNCT):
            return {"defunct"}
        return {name for name in STATE_NAMES if state.contains(getattr(pyatspi, "STATE_" + name.upper()))}
    except Exception:
        return {"defunct"}


def in_tree(node):
    """Whether the element is a child of its parent, and so on up to its window: an element a view took out of the
    tree keeps its parent but is no child of it."""
    try:
        while node.parent is not None and role(node.parent) != "application":
            if node.getIndexInParent() < 0:
                return False
            node = node.parent
        return True
    except Exception:
        return False


def ancestors(node):
    found = []
    try:
        while node.parent is not None:
            node = node.parent
            found.append(node)
    except Exception:
        pass
    return found


def has_state(node, state):
    return node.getState().contains(state)


def role(node):
    return node.getRoleName()


def fresh_role(node):
    node.clearCache()
    return role(node)


def describe(node):
    return f"{role(node)} {node.name!r} ({node.description!r})"


class Event:
    """One event as a reader receives it: its source's role, with the role the reader keeps for the object (the one it
    read first: a reader never reads a role again), and, of an event a reader acts on, its source's name, description
    and the states that matter to what a reader says, read afresh as the event arrives."""

    # Events a reader acts on whatever their source.
    ACTED_ON = ("object:state-changed:focused", "object:state-changed:checked", "object:text-caret-moved",
                "object:property-change:accessible-name", "object:property-change:accessible-description")
    # Events whose source's states matter to what a reader says.
    READ_STATES = ("object:state-changed:focused", "object:state-changed:checked", "object:text-caret-moved")

    def __init__(self, event, roles):
        self.type = event.type
        self.detail = event.detail1
        # What a text change carries: the text inserted or deleted, which a reader speaks, and its length.
        changes_text = self.type.startswith("object:text-changed")
        self.data = event.any_data if changes_text else None
        self.length = event.detail2 if changes_text else None
        self.source = self.role = self.kept_role = self.name = self.description = None
        self.states = set()
        try:
            self.source = source = event.source
            # A reader acts on what shows only for a notification, and queues it for a named panel.
            shows = self.type == "object:state-changed:showing"
            acted_on = self.type.startswith(self.ACTED_ON) or (shows and role(source) == "notification")
            if acted_on or (shows and role(source) == "panel"):
                # Whatever this client kept of the object before is no answer to what it is now.
                source.clearCache()
                self.name, self.description = source.name, source.description
            self.role = role(source)
            self.kept_role = roles.setdefault(source, self.role)
            if acted_on and (self.type.startswith(self.READ_STATES) or self.type == "object:state-changed:showing"):
                self.states = current_states(source)
                if self.is_focus() and not in_tree(source):
                    self.states.add("out of the tree")
        except Exception:
            self.states = {"defunct"}

    def is_focus(self):
        return self.type == "object:state-changed:focused" and self.detail == 1

    def is_caret_move(self):
        return self.type == "object:text-caret-moved"

    def is_text_change(self):
        return self.type in ("object:property-change:accessible-name", "object:property-change:accessible-description")

    def text(self):
        return self.name if self.type == "object:property-change:accessible-name" else self.description

    def is_notification(self, name=None):
        return (self.type == "object:state-changed:showing" and self.detail == 1 and self.role == "notification"
                and (name is None or self.name == name))

    def is_reachable(self):
        return {"showing", "sensitive"} <= self.states and not {"defunct", "out of the tree"} & self.states

    def __str__(self):
        kept = f" (read first as {self.kept_role})" if self.kept_role != self.role else ""
        return f"{self.type}={self.detail} {self.role}{kept} {self.name!r} [{','.join(sorted(self.states))}]"


class Events:
    """What the program announced, in order, as a reader receives it, and the role a reader keeps for each object."""

    TYPES = ("object:state-changed", "object:property-change", "object:text-caret-moved", "focus:",
             "object:children-changed", "window:", "object:text-changed", "object:text-selection-changed",
             "object:text-attributes-changed", "object:value-changed", "object:selection-changed",
             "object:active-descendant-changed", "object:column-reordered", "object:row-reordered")

    def __init__(self):
        self.seen = []
        self.roles = {}
        for event_type in self.TYPES:
            pyatspi.Registry.registerEventListener(self._record, event_type)

    def _record(self, event):
        self.seen.append(Event(event, self.roles))

    def read(self, node):
        """The role of an element as a reader that comes across it now keeps it."""
        return self.roles.setdefault(node, role(node))

    def mark(self):
        pump()
        return len(self.seen)

    def since(self, mark):
        pump()
        return self.seen[mark:]


# Orca 43 stops handling most events while more than this many wait in its queue.
READER_QUEUE_BOUND = 50
# A month change as it was: a name change of each day, and of the days that turn later or back; no more.
MONTH_CHANGE_BOUND = 68
# Two readers that keep what they read: what each has done before its first flat review.
WALKER = "walked the calendar first"
LISTENER = "first read the window after the date inspector"
# What flat review must find of the calendar on March 2026: the month, the page switch and a day.
CALENDAR_ZONES = ("Mar 2026", "Calendar", "Activities", "View statistics", "Date, Tuesday, Mar 10, 2026, today")
# What flat review finds on one page alone.
PAGE_ONLY_ZONES = {"calendar": ("View statistics", "Date, Tuesday, Mar 10, 2026, today"),
                   "activities": ("Add activity",), "statistics": ("Back to Calendar", "Monthly")}
# And of the statistics, once the renamed activity has a partial day: the figures and the activity's panel.
STATISTICS_ZONES = ("Days recorded, 1 day", "Recording rate, 100%, recorded days 1/1",
                    "Most consistent activity, Evening run, Recording rate 100%", "Evening run", "Partial days 1")


def queued_by_reader(event):
    """Whether Orca 43 queues the event: one it listens for that its event manager does not pass over (_ignore) by
    the type, the role of its source, its detail, or its source being gone."""
    if not event.type.startswith(READER_LISTENS):
        return False
    if event.type.startswith("window:"):
        return True
    role_name = event.role
    if role_name is None or "defunct" in event.states:
        return False
    if event.type.startswith("object:property-change:accessible-name"):
        return role_name not in ("canvas", "icon", "label", "list item", "list", "section", "table row",
                                 "table cell", "menu", "menu item")
    if event.type.startswith("object:state-changed:sensitive"):
        return role_name not in ("menu item", "menu", "filler", "panel", "check menu item", "radio menu item")
    if event.type.startswith("object:state-changed:selected"):
        return event.detail != 0 or role_name != "push button"
    if event.type.startswith("object:state-changed:showing"):
        if role_name == "panel":
            return event.detail != 0 and bool(event.name)
        return role_name in ("alert", "animation", "info bar", "menu", "notification", "dialog", "status bar",
                             "tool tip")
    if event.type.startswith(("object:children-changed", "object:active-descendant-changed")):
        return role_name not in ("menu", "layered pane", "menu item")
    return True


# Orca speaks a description after the name, left out where it only repeats the name, except for these roles, whose
# speech names the element by "name or label": their description is spoken whatever it says.
DESCRIBED_WHATEVER_THE_NAME = ("radio button",)


def spoken_description(event):
    description = event.description or ""
    if not description or event.kept_role == "label":
        return ""
    if event.kept_role not in DESCRIBED_WHATEVER_THE_NAME and description.lower() in (event.name or "").lower():
        return ""
    return ", " + description


def heard_text(node):
    """The text of a text's line as Orca 43 speaks it: by the language ranges it builds from the attribute runs, read
    run after run from the start, so from the first run's start to the last one's end."""
    text = node.queryText()
    ranges = []
    offset = 0
    while offset < text.characterCount:
        _, start, end = text.getAttributeRun(offset)
        ranges.append((max(start, offset), end))
        offset = max(end, offset + 1)
    return text.getText(ranges[0][0], ranges[-1][1]) if ranges else ""


def reader_focus(events, start=0):
    """The events from `start` on that move Orca's focus, each with whether Orca speaks it: a focus event on another
    object than the one it has (Qt reports a cleared focus as a focus event of the object losing it, which Orca
    passes over), and a caret moving in a focused text it does not have, which moves its focus there without a word,
    so that the text's own focus event that follows finds it there already and says nothing either."""
    moves = []
    last = None
    for index, event in enumerate(events):
        moved = (event.is_focus() or (event.is_caret_move() and "focused" in event.states)) and \
            event.source is not None and event.source != last
        if not moved:
            continue
        last = event.source
        if index >= start:
            moves.append((event, event.is_focus()))
    return moves


def spoken(events, start=0):
    """What Orca 43 says for the events from `start` on: each focus it moves with a word (reader_focus), in the role it
    read first, with the chosen state of a radio button, check box or toggle button and the description it speaks;
    the focused radio button's new state; notifications. The events before `start` say where the focus was."""
    lines = []
    focus_moves = {id(event): speaks for event, speaks in reader_focus(events)}
    last = None
    for index, event in enumerate(events):
        if id(event) in focus_moves:
            last = event.source
            if index < start or not focus_moves[id(event)]:
                continue
            state = ""
            if event.kept_role == "radio button":
                state = ", selected" if "checked" in event.states else ", not selected"
            elif event.kept_role in ("check box", "toggle button"):
                state = ", checked" if "checked" in event.states else ", not checked"
            lines.append(f"{event.name}, {event.kept_role}{state}{spoken_description(event)}")
        elif index < start:
            continue
        elif event.type == "object:state-changed:checked" and last is not None and event.source == last:
            if event.kept_role == "radio button":
                lines.append("selected" if event.detail else "not selected")
            else:
                lines.append("checked" if event.detail else "not checked")
        elif event.is_notification():
            lines.append(f"notification, {event.name}")
    return lines


class ScreenReaderTest(unittest.TestCase):
    """One program on one store, read as a screen reader reads it; the steps run in their order and stop at the first
    that fails."""

    @classmethod
    def setUpClass(cls):
        global pyatspi, GLib, running, recorder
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
            from gi.repository import Atspi
            from gi.repository import GLib as loop
            pyatspi, GLib = reader, loop
            # The client gives up on a call after 0.8 s by default; a sanitizer build on a busy machine may answer a
            # press that opens a dialog later than that. What is heard is judged, not how soon.
            Atspi.set_timeout(WAIT_BOUND * 1000, WAIT_BOUND * 1000)
            # Qt 6.4 sends its children-changed signal with a signature the client drops, saying so each time.
            GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *_: None, None)
            cls.events = recorder = Events()
            # Readers that keep what they read, as Orca does, hear the program from its start: one walks the window
            # first, on the calendar; the other reads only the sources of what it hears until the date inspector has
            # been open.
            cls.readers = {name: CachingReader(cls.session.processes, cls.session.environment, "Quillory")
                           for name in (WALKER, LISTENER)}
            cls.program = running = cls.session.start_program(PROGRAM, configuration)
            cls.application = wait_for("the program on the accessibility bus", cls._application, WAIT_BOUND)
            cls.window = wait_for("its window", lambda: next(
                (child for child in children(cls.application) if has_state(child, pyatspi.STATE_SHOWING)), None),
                WAIT_BOUND)
            cls.spoken = {}
            cls.queued = {}
            cls.reviewed = {}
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
        try:
            cls._quit()
        finally:
            cls._tearDown()

    @classmethod
    def _quit(cls):
        """Quits as a person does, with Ctrl+Q: the program ends by itself with status 0, which in the sanitizer build
        also says that it left no leak."""
        if getattr(cls, "program", None) is None or cls.program.poll() is not None:
            return
        # Keys reach only the active window: without it, a quit would be waited on in vain. The program is then
        # stopped with the session, at once.
        if cls.session.active_window_process() != cls.program.pid:
            raise AssertionError("the program's window is not active: Ctrl+Q would reach no window")
        # A reader listens to the keys and answers for each in its own time, as Orca does; this one answers none
        # while the program ends, for nothing runs this process's loop meanwhile. Qt's bridge holds each key until the
        # reader's registry answers, or a tenth of a second has passed: the Control press is still held as the Q
        # comes, and the program must not end ahead of it, with a key in its hands.
        pyatspi.Registry.registerKeystrokeListener(lambda event: False, mask=[0, 1 << pyatspi.MODIFIER_CONTROL])
        # The keys are let go once the program has ended: a release that came on the heels of the press would be held
        # as the program ends, however it ends.
        subprocess.run(["xdotool", "keydown", "ctrl+q"], env=cls.session.environment, check=True)
        try:
            status = cls.program.wait(timeout=WAIT_BOUND)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not quit on Ctrl+Q") from None
        finally:
            subprocess.run(["xdotool", "keyup", "ctrl+q"], env=cls.session.environment, check=True)
        if status != 0:
            raise AssertionError(f"the program quit with status {status}:\n{cls.session.program_log()}")
        cls.program = None

    @classmethod
    def _tearDown(cls):
        if getattr(cls, "program", None) is not None and cls.program.poll() is not None:
            sys.stderr.write(cls.session.program_log())
        cls.session.close()

    def setUp(self):
        self.step_mark = self.events.mark()

    def tearDown(self):
        # Whatever the step did, no focus went where no one can be, no element became another kind of element
        # under a reader, which keeps the role it read first, and no notification showed that says nothing.
        self.synchronise()
        self.assert_focus_only_where_a_person_can_be(self.step_mark)
        self.assert_roles_kept(self.step_mark)
        self.assert_notifications_named(self.step_mark)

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

    def type_into(self, field, text):
        """Types each character and waits until the field has it: an emoji is typed through a key the keyboard
        lends it for the moment, which the next one would take before the first reached the program."""
        for character in text:
            before = field.queryText().getText(0, -1)
            self.type_text(character)
            wait_for(f"{character!r} typed", lambda: field.queryText().getText(0, -1) != before)

    def key_with_control(self, key):
        subprocess.run(["xdotool", "key", "ctrl+" + key], env=self.session.environment, check=True)

    def assert_text_answers(self, node):
        """Every question a reader asks of a text at its caret, end, start and middle, by every boundary, is
        answered with a range inside the text: one that never came would have frozen the program."""
        text = node.queryText()
        count = text.characterCount
        whole = text.getText(0, -1)
        for offset in (-2, -1, 0, count // 2, count):
            for boundary in BOUNDARIES:
                kind = getattr(pyatspi, "TEXT_BOUNDARY_" + boundary)
                for ask in (text.getTextAtOffset, text.getTextBeforeOffset, text.getTextAfterOffset):
                    said, start, end = ask(offset, kind)
                    self.assertTrue(0 <= start <= end <= count and said == whole[start:end],
                                    f"{describe(node)}: {ask.__name__}({offset}, {boundary}) said {said!r} "
                                    f"({start}-{end}) of {whole!r}")

    def assert_text_questions_answered_in_characters(self, field):
        """The text questions Qt's bridge would answer by walking every offset a client names, byte by byte, or never,
        asked over raw D-Bus as any client may: each answers within a few seconds (a walk to the int limit would take
        minutes, and no answer at all would time out), in characters."""
        from gi.repository import Gio
        bus = Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def ask(method, signature, arguments):
            return bus.call_sync(field.app.bus_name, field.path, "org.a11y.atspi.Text", method,
                                 GLib.Variant(signature, arguments), None, Gio.DBusCallFlags.NONE, 5000, None).unpack()

        text = field.queryText()
        count = text.characterCount
        whole = ask("GetRangeExtents", "(iiu)", (0, count, pyatspi.DESKTOP_COORDS))
        self.assertGreater(whole[2], 0)
        self.assertEqual(ask("GetRangeExtents", "(iiu)", (0, INT_MAX, pyatspi.DESKTOP_COORDS)), whole)
        self.assertEqual(ask("GetRangeExtents", "(iiu)", (INT_MIN, INT_MAX, pyatspi.DESKTOP_COORDS)), whole)
        self.assertEqual(ask("GetRangeExtents", "(iiu)", (1, 1, pyatspi.DESKTOP_COORDS)), (0, 0, 0, 0))
        # The end is the first character past the range.
        first = ask("GetRangeExtents", "(iiu)", (0, 1, pyatspi.DESKTOP_COORDS))
        self.assertEqual(first, tuple(text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)))
        self.assertEqual(ask("GetCharacterAtOffset", "(i)", (4,)), (0x1F3C3,))
        self.assertEqual(ask("GetCharacterAtOffset", "(i)", (count,)), (0,))
        self.assertEqual(ask("GetStringAtOffset", "(iu)", (5, 1)), ("\U0001F3C3\U0001F3FD ", 4, 7))
        self.assertEqual(ask("GetBoundedRanges", "(iiiiuuu)", whole + (pyatspi.DESKTOP_COORDS, 0, 0)),
                         ([(0, count, EMOJI_NAME, "")],))
        self.assertEqual(ask("GetBoundedRanges", "(iiiiuuu)", first + (pyatspi.DESKTOP_COORDS, 3, 3)),
                         ([(0, 1, EMOJI_NAME[0], "")],))

    def raw_bus(self):
        from gi.repository import Gio
        return Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def assert_requests_never_end_or_edit_the_program(self, field, button, lists):
        """Requests any program on the bus may send, over raw D-Bus: each method of Qt's adaptor with one argument
        too few, arguments of another type, a property of an interface the element lacks, a list's cells just outside
        it, at a field's, a button's, the application's and the lists' paths. Each gets an answer (an error, or no
        cell), the program goes on, and the field's text is as it was; a cell inside a list still answers."""
        from gi.repository import Gio
        bus = self.raw_bus()
        application = "/org/a11y/atspi/accessible/root"
        whole = field.queryText().getText(0, -1)

        def call(path, interface, member, signature, arguments):
            variant = GLib.Variant("(" + signature + ")", arguments) if signature else None
            try:
                return bus.call_sync(field.app.bus_name, path, interface, member, variant, None,
                                     Gio.DBusCallFlags.NONE, 5000, None).unpack()
            except GLib.Error as error:
                self.assertNotIn("NoReply", error.message, f"{interface}.{member}{arguments} at {path}")
                self.assertIsNone(running.poll(), f"{interface}.{member}{arguments} at {path} ended the program")
                return error

        values = {"i": 0, "u": 0, "s": "", "b": False}
        paths = [field.path, button.path, application] + [node.path for node in lists]
        for interface, member, signature in BUS_METHODS:
            for path in paths:
                short = signature[:-1]
                call(path, "org.a11y.atspi." + interface, member, short, tuple(values[kind] for kind in short))
        for path in paths:
            self.assertIsInstance(call(path, "org.freedesktop.DBus.Properties", "GetAll", "s",
                                       ("org.a11y.atspi.Accessible",)), GLib.Error, path)
            self.assertIsInstance(call(path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                       ("org.a11y.atspi.Text", "CaretOffset")), GLib.Error if path != field.path
                                  else tuple, path)
        # A number where text goes, text where a number goes: refused, not read as the other.
        for member, signature, arguments in (("InsertText", "sii", ("x", 5, 1)), ("SetTextContents", "i", (5,)),
                                             ("InsertText", "isu", (0, "x", 1)), ("DeleteText", "iu", (0, 1))):
            self.assertIsInstance(call(field.path, "org.a11y.atspi.EditableText", member, signature, arguments),
                                  GLib.Error, member)
        self.assertEqual(field.queryText().getText(0, -1), whole)
        # A list's cells just outside it, by row, column and cell index: no cell, and the program goes on.
        for node in lists:
            table = node.queryTable()
            rows, columns = table.nRows, table.nColumns
            self.assertGreater(rows * columns, 0, describe(node))
            outside = [(rows, 0), (0, columns), (-1, 0), (0, -1), (INT_MAX, INT_MAX), (INT_MIN, 0)]
            for row, column in outside:
                for member in ("GetAccessibleAt", "GetIndexAt", "GetRowExtentAt", "GetColumnExtentAt", "IsSelected"):
                    call(node.path, "org.a11y.atspi.Table", member, "ii", (row, column))
                for member in ("GetRowDescription", "GetRowHeader", "IsRowSelected", "GetColumnDescription",
                               "GetColumnHeader", "IsColumnSelected", "GetRowAtIndex", "GetColumnAtIndex",
                               "GetRowColumnExtentsAtIndex"):
                    call(node.path, "org.a11y.atspi.Table", member, "i", (row,))
                nothing = call(node.path, "org.a11y.atspi.Table", "GetAccessibleAt", "ii", (row, column))
                self.assertEqual(nothing[0][1], "/org/a11y/atspi/null", describe(node))
            for index in (rows * columns, INT_MAX, -1):
                self.assertEqual(call(node.path, "org.a11y.atspi.Table", "GetRowAtIndex", "i", (index,)), (-1,))
            cell = call(node.path, "org.a11y.atspi.Table", "GetAccessibleAt", "ii", (rows - 1, columns - 1))
            self.assertNotEqual(cell[0][1], "/org/a11y/atspi/null", describe(node))
        self.assertIsNone(running.poll())

    def assert_a_long_text_answers_at_once(self, field):
        """A field's extents and its ranges within a box, on a 30,000-character text (a name as long as the field
        takes), answer within the call's bound, as a short one does; a box at the int limits is no overflow."""
        from gi.repository import Gio
        bus = self.raw_bus()

        def ask(method, signature, arguments):
            return bus.call_sync(field.app.bus_name, field.path, "org.a11y.atspi.Text", method,
                                 GLib.Variant(signature, arguments), None, Gio.DBusCallFlags.NONE, 5000, None).unpack()

        long_text = ("Run lap \u05e8\u05d9\u05e6\u05d4 " * 2500)[:30000]
        field.queryEditableText().setTextContents(long_text)
        wait_for("the long text", lambda: field.queryText().characterCount == 30000)
        window = tuple(self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
        for coordinates in (pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS):
            box = ask("GetRangeExtents", "(iiu)", (0, 30000, coordinates))
            self.assertGreater(box[2], 0)
            self.assertEqual(ask("GetRangeExtents", "(iiu)", (INT_MIN, INT_MAX, coordinates)), box)
        ranges = ask("GetBoundedRanges", "(iiiiuuu)", window + (pyatspi.DESKTOP_COORDS, 0, 0))[0]
        self.assertTrue(ranges and all(0 <= start < end <= 30000 for start, end, _, _ in ranges), ranges[:3])
        for box in ((INT_MAX, INT_MAX, INT_MAX, INT_MAX), (INT_MIN, INT_MIN, INT_MAX, INT_MAX)):
            ask("GetBoundedRanges", "(iiiiuuu)", box + (pyatspi.WINDOW_COORDS, 3, 3))
        self.assertIsNone(running.poll())

    def assert_no_child_past_the_end(self, what):
        """Every element of the program's windows, asked for the child one past its last (a reader off by one),
        answers none: the scroll areas among them."""
        for node in self.shown():
            try:
                count = node.childCount
                child = node.getChildAtIndex(count)
            except Exception:  # An element that went while being read.
                continue
            self.assertIsNone(child, f"{what}: {describe(node)} has a child at {count}, past its {count} children")
        self.assertIsNone(running.poll(), f"{what}: the program ended")

    def focused(self):
        return next((node for node in self.shown() if has_state(node, pyatspi.STATE_FOCUSED)), None)

    def tab_to(self, predicate, what, backwards=False):
        """Presses Tab (or Shift+Tab) until the focus is where the predicate says, at most once round the window.
        Where the focus went each time is read from the focus events, as a reader learns it."""
        node = self.focused()
        for _ in range(200):
            if node is not None and predicate(node):
                return node
            mark = self.events.mark()
            self.key(0xFE20 if backwards else 0xFF09)  # ISO_Left_Tab, as Shift+Tab types it; Tab
            event = wait_for("focus to move on", lambda: next(
                (event for event in reversed(self.events.since(mark))
                 if event.is_focus() and "focused" in event.states and event.source != node), None))
            node = event.source
        raise AssertionError("Tab never reached " + what)

    def open_page(self, name):
        self.press(self.find("radio button", name))
        return wait_for(f"the {name} page selected",
                        lambda: has_state(self.find("radio button", name), pyatspi.STATE_CHECKED))

    def stored_activity_names(self):
        with sqlite3.connect(f"file:{self.store}?mode=ro", uri=True) as connection:
            return [row[0] for row in
                    connection.execute('SELECT "name" FROM "StoredActivityPreset" ORDER BY "sortOrder"')]

    def dump(self):
        return "\n".join(describe(node) + " " + ",".join(sorted(current_states(node))) for node in self.shown())

    def synchronise(self):
        """Every event the program sent so far, received: its answer to a question comes after them."""
        self.window.clearCache()
        self.window.getState()
        pump()

    def events_since(self, mark):
        self.synchronise()
        return self.events.since(mark)

    def spoken_since(self, mark):
        self.synchronise()
        return spoken(self.events.seen, mark)

    def assert_heard(self, mark, name):
        """A notification named `name` showed since the mark: a reader speaks it as it appears."""
        events = self.events_since(mark)
        heard = [event for event in events if event.is_notification(name)]
        self.assertTrue(heard, f"no notification {name!r} showed" + seen())
        for event in heard:
            self.assertIn("showing", event.states, str(event))

    def assert_reader_keeps_up(self, mark, what, bound=READER_QUEUE_BOUND):
        """What the program announced since the mark leaves Orca's queue within the bound, past which it drops most
        events and speaks late."""
        queued = [event for event in self.events_since(mark) if queued_by_reader(event)]
        self.__class__.queued[what] = len(queued)
        kinds = {}
        for event in queued:
            kinds[(event.type, event.role)] = kinds.get((event.type, event.role), 0) + 1
        self.assertLessEqual(len(queued), bound, f"{what}: a reader queues {len(queued)} events:\n    " + "\n    ".join(
            f"{count} {kind} {role_name}" for (kind, role_name), count in sorted(kinds.items(), key=lambda k: -k[1])))

    def assert_flat_review_gathers(self, what, page, *texts, readers=None):
        """Orca's flat review of the window, read from all that each reader kept of the program since it started (Orca
        43 reads the states it once read until an event changes them), gathers what a first read of the window gathers
        now: the page shown with these texts among its zones, and nothing of another page; with a layer up (no page),
        nothing of any page beneath."""
        absent = [text for other, only in PAGE_ONLY_ZONES.items() if other != page for text in only]
        deadline = time.monotonic() + STEP_BOUND
        for name, reader in (readers or self.readers).items():
            while True:
                self.synchronise()
                try:
                    fresh, kept, problem = flat_review(pyatspi, self.window), reader.review(), ""
                except Exception as error:  # An element that went while being read: read again.
                    fresh, kept, problem = [], None, f"\n{error}"
                texts_now = [zone_text for _, zone_text in fresh]
                missing = [text for text in texts if text not in texts_now]
                astray = [text for text in absent if text in texts_now]
                if kept == fresh and not missing and not astray and not problem:
                    self.__class__.reviewed[what] = len(fresh)
                    break
                if time.monotonic() > deadline:
                    lost = [zone for zone in fresh if zone not in (kept or [])]
                    raise AssertionError(f"{what}: the flat review of a reader that {name} gathers {len(kept or [])} "
                                         f"zones of the {len(fresh)} a first read gathers, without:\n    "
                                         + "\n    ".join(map(str, lost))
                                         + (f"\nnot on the page: {missing}" if missing else "")
                                         + (f"\nfrom elsewhere: {astray}" if astray else "") + problem)
                time.sleep(0.05)

    def assert_focus_only_where_a_person_can_be(self, mark):
        self.synchronise()
        astray = [str(event) for event, _ in reader_focus(self.events.seen, mark) if not event.is_reachable()]
        self.assertFalse(astray, "focus went to what is hidden, insensitive or gone:\n    " + "\n    ".join(astray)
                         + seen())

    def assert_roles_kept(self, mark):
        changed = [str(event) for event in self.events_since(mark)
                   if event.role is not None and event.kept_role != event.role]
        self.assertFalse(changed, "elements changed their role under a reader, which keeps the one it read first:\n"
                         "    " + "\n    ".join(changed))

    def assert_notifications_named(self, mark):
        """A notification a reader hears as it shows has a name: one without says only "notification". So does a
        notice that went before a reader could read its name: news given a name and shown at once, whose element is
        gone as the reader asks what it is."""
        named = set()
        nameless = []
        for event in self.events_since(mark):
            if event.type == "object:property-change:accessible-name":
                named.add(event.source)
            elif event.type == "object:state-changed:showing" and event.detail == 1 and (
                    (event.role == "notification" and not event.name)
                    or ("defunct" in event.states and event.source in named)):
                nameless.append(str(event))
        self.assertFalse(nameless, "notifications without a name showed:\n    " + "\n    ".join(nameless) + seen())

    def read_all(self, within):
        """Reads every element below `within`, shown or not, as a reader that comes across them does (the choices
        of a group, to tell one's place among them): it keeps each role it reads."""
        return [self.events.read(node) for node in descendants(within)]

    def assert_no_description_repeats_the_name(self, within):
        repeated = [describe(node) for node in descendants(within)
                    if node.description and node.description == node.name]
        self.assertFalse(repeated, "a reader hears the name twice:\n    " + "\n    ".join(repeated))

    def read_alert(self, what):
        """The alert once shown, and everything a reader reads in it: names, descriptions and text. Never the marks
        that set a name or path apart in the drawing."""
        alert = wait_for(what, lambda: next(
            (node for node in descendants(self.application) if role(node) == "alert"
             and has_state(node, pyatspi.STATE_SHOWING)), None))
        read = []
        for node in descendants(alert):
            read += [node.name, node.description]
            if "Text" in node.get_interfaces():
                text = node.queryText()
                read.append(text.getText(0, text.characterCount))
        marked = [text for text in read if any(mark in text for mark in DIRECTION_MARKS)]
        self.assertFalse(marked, "a reader hears marks that only the drawing needs")
        return alert, read

    def dismiss_alert(self, alert, what):
        self.press(self.find("push button", "OK", within=alert))
        wait_for(what + " gone", lambda: not any(
            role(node) == "alert" and has_state(node, pyatspi.STATE_SHOWING) for node in self.shown()))

    def texts_now(self):
        """The name and description of every element shown, as a reader that reads them now has them."""
        texts = {}
        for node in self.shown():
            node.clearCache()
            texts[(node, "object:property-change:accessible-name")] = node.name
            texts[(node, "object:property-change:accessible-description")] = node.description
        return texts

    def assert_only_changes_announced(self, events, texts_before):
        """Each name or description change announced leaves the element with another text than a reader had."""
        texts = dict(texts_before)
        repeated = []
        for event in events:
            if event.is_text_change():
                if texts.get((event.source, event.type)) == event.text():
                    repeated.append(str(event) + f" ({event.type.rsplit('-', 1)[-1]} {event.text()!r})")
                texts[(event.source, event.type)] = event.text()
        self.assertFalse(repeated, "changes announced that changed nothing:\n    " + "\n    ".join(repeated))

    def assert_opening_heard(self, mark, field, texts_before):
        """Opening an editor from the keyboard: the name field takes the focus before its caret moves (a caret moving
        in a focused text moves a reader's focus there without a word), a reader says the field, and no name,
        description or chosen state is announced that did not change for a reader."""
        events = self.events_since(mark)
        field_events = [event for event in events
                        if event.source == field and (event.is_focus() or event.is_caret_move())]
        self.assertTrue(field_events and field_events[0].is_focus(),
                        "the caret moved before the field had the focus:\n    " + "\n    ".join(map(str, field_events)))
        said = self.spoken_since(mark)
        self.assertTrue(any(line.startswith(field.name + ", text") for line in said), said)
        self.assert_only_changes_announced(events, texts_before)
        checked = [str(event) for event in events if event.type == "object:state-changed:checked"]
        self.assertFalse(checked, "chosen states announced that did not change:\n    " + "\n    ".join(checked))

    def last_focus(self, mark):
        focus = [event for event in self.events_since(mark) if event.is_focus()]
        return focus[-1] if focus else None

    def wait_for_focus(self, mark, role_name, name):
        """The focus events since the mark end on this element, which is focused and reachable as they arrive."""
        def there():
            last = self.last_focus(mark)
            return last is not None and last.role == role_name and last.name == name and "focused" in last.states
        wait_for(f"focus on {role_name} {name!r}", there)
        self.assertTrue(self.last_focus(mark).is_reachable(), str(self.last_focus(mark)))

    def new_activity_field(self):
        self.press(self.find("push button", "Add activity"))
        return self.find("text", "Activity name, New activity")

    def submit(self, field, name):
        field.queryEditableText().setTextContents(name)
        field.queryComponent().grabFocus()
        wait_for("focus in the name field", lambda: has_state(field, pyatspi.STATE_FOCUSED))
        self.key(0xFF0D)  # Return

    def toast_shows(self, message):
        return wait_for(f"the toast {message!r}", lambda: next(
            (node for node in self.shown() if role(node) == "notification" and node.name == message
             and has_state(node, pyatspi.STATE_SHOWING)), None))

    def assert_refusal_reads_as_it_is(self, panel, name):
        """A refusal naming a file whose name reads from the right, with a Latin word and digits in it: the name is
        drawn set apart in its own direction, and a reader hears the message as it is, with no mark that only the
        drawing needs."""
        refused = RIGHT_TO_LEFT_FILE
        os.mkfifo(os.path.join(self.session.folder.name, refused))
        name.queryEditableText().setTextContents(os.path.join(self.session.folder.name, refused))
        name.queryComponent().grabFocus()
        wait_for("focus in the file name", lambda: has_state(name, pyatspi.STATE_FOCUSED))
        self.key(0xFF0D)  # Return
        alert, read = self.read_alert("the refusal")
        message = f"\u201c{refused}\u201d cannot be replaced by the image: it is a FIFO, not a regular file. " \
            "Choose another name or folder."
        self.assertIn(message, read, describe(alert))
        self.dismiss_alert(alert, "the refusal")
        self.assertTrue(has_state(panel, pyatspi.STATE_SHOWING))

    # ---- The steps, in order -----------------------------------------------------------------------------------

    def test_00_focus_starts_on_the_page_shown(self):
        calendar = self.find("radio button", "Calendar")
        self.assertTrue(has_state(calendar, pyatspi.STATE_CHECKED))
        wait_for("the first focus", lambda: self.last_focus(0) is not None)
        first = [event for event in self.events_since(0) if event.is_focus()]
        self.assertEqual([(event.role, event.name) for event in first], [("radio button", "Calendar")],
                         "\n".join(map(str, first)))
        self.assert_focus_only_where_a_person_can_be(0)
        self.__class__.spoken["The window opening"] = self.spoken_since(0)
        # The first reader walks the whole window: what it reads there it keeps.
        self.assert_flat_review_gathers("The calendar", "calendar", *CALENDAR_ZONES,
                                        readers={WALKER: self.readers[WALKER]})
        # The main window is a frame, whose title a reader speaks.
        self.assertEqual((role(self.window), self.window.name), ("frame", "Quillory"))

    def test_01_go_to_activities_from_an_empty_day_lands_on_add_activity(self):
        self.press(self.find("push button", "Date, Tuesday, Mar 10, 2026, today"))
        dialog_name = "Daily records"
        self.find("dialog", dialog_name)
        self.tab_to(lambda node: node.name == "Go to Activities", "Go to Activities")
        mark = self.events.mark()
        self.key(0x20)  # Space
        self.wait_for_focus(mark, "push button", "Add activity")
        # Straight there: not by the day that opened the panel, whose page goes, nor by the page switcher.
        moves = [(event.kept_role, event.name) for event, _ in reader_focus(self.events_since(0), mark)]
        self.assertEqual(moves, [("push button", "Add activity")], seen())
        wait_for("the panel gone", lambda: self.absent("dialog", dialog_name))
        self.__class__.spoken["Go to Activities"] = self.spoken_since(mark)
        self.assert_flat_review_gathers("The activities page from the date inspector", "activities", "Add activity",
                                        "Activities")

    def test_02_an_activity_added_from_the_keyboard(self):
        self.open_page("Activities")
        self.tab_to(lambda node: node.name == "Add activity" and role(node) == "push button", "Add activity")
        texts = self.texts_now()
        mark = self.events.mark()
        self.key(0x20)  # Space
        field = self.find("text", "Activity name, New activity")
        self.wait_for_focus(mark, "text", field.name)
        self.assert_opening_heard(mark, field, texts)
        self.__class__.spoken["Adding an activity"] = self.spoken_since(mark)
        self.submit(field, ACTIVITY)
        wait_for("the activity stored", lambda: self.stored_activity_names() == [ACTIVITY])
        self.find("panel", "Edit activity, " + ACTIVITY)
        self.assert_flat_review_gathers("An activity added", "activities", ACTIVITY, "Add activity")

    def test_03_validation_messages_are_notifications_a_reader_hears(self):
        mark = self.events.mark()
        field = self.new_activity_field()
        self.submit(field, ACTIVITY)
        toast = self.toast_shows(DUPLICATE_NAME)
        self.assertEqual(toast.name, DUPLICATE_NAME)
        self.assert_heard(mark, DUPLICATE_NAME)
        self.__class__.spoken["A duplicate name"] = self.spoken_since(mark)

        # Another message while the first is still up, and the same one again: each is heard.
        mark = self.events.mark()
        self.submit(field, "")
        self.toast_shows(EMPTY_NAME)
        self.assert_heard(mark, EMPTY_NAME)
        mark = self.events.mark()
        self.key(0xFF0D)
        wait_for("the message up again", lambda: any(event.is_notification(EMPTY_NAME)
                                                     for event in self.events_since(mark)))

        # Saved once it is right, the focus goes to the new activity's row, where the person is.
        mark = self.events.mark()
        self.submit(field, SECOND)
        wait_for("the second activity stored", lambda: self.stored_activity_names() == [ACTIVITY, SECOND])
        self.wait_for_focus(mark, "panel", "Edit activity, " + SECOND)
        self.assert_flat_review_gathers("A second activity added", "activities", ACTIVITY, SECOND)

        # A new row dropped gives the focus to Add activity, which made it.
        field = self.new_activity_field()
        mark = self.events.mark()
        self.press(self.find("push button", "Delete new activity"))
        wait_for("the new row gone", lambda: self.absent("text", "Activity name, New activity"))
        self.wait_for_focus(mark, "push button", "Add activity")

    def test_04_an_activity_is_renamed_and_recoloured_from_the_keyboard_alone(self):
        row = self.find("panel", "Edit activity, " + ACTIVITY)
        self.tab_to(lambda node: node.name == row.name and role(node) == role(row), "the activity's row")
        texts = self.texts_now()
        mark = self.events.mark()
        self.key(0x20)  # Space
        field = wait_for("the name field focused", lambda: next(
            (node for node in self.shown() if role(node) == "text" and has_state(node, pyatspi.STATE_FOCUSED)), None))
        self.assertEqual(field.name, "Activity name, " + ACTIVITY)
        self.wait_for_focus(mark, "text", field.name)
        self.assert_opening_heard(mark, field, texts)
        # The name it opens with is heard whole.
        self.assertEqual(heard_text(field), ACTIVITY)
        # The colours are choices of one: a reader hears which is the activity's.
        lavender = self.find("radio button", "Choose activity color, Lavender, " + ACTIVITY)
        self.assertTrue(has_state(lavender, pyatspi.STATE_CHECKED))
        amber = self.find("radio button", "Choose activity color, Amber, " + ACTIVITY)
        self.assertFalse(has_state(amber, pyatspi.STATE_CHECKED))
        custom = self.find("radio button", "Open system color panel, " + ACTIVITY)
        self.assertFalse(has_state(custom, pyatspi.STATE_CHECKED))

        # A colour chosen from the keyboard: the focus stays on its swatch, and a reader hears it chosen.
        mint = self.find("radio button", "Choose activity color, Mint, " + ACTIVITY)
        self.tab_to(lambda node: node.name == mint.name, "the Mint swatch")
        mark = self.events.mark()
        self.key(0x20)  # Space
        wait_for("Mint chosen", lambda: has_state(mint, pyatspi.STATE_CHECKED))
        self.assertEqual([str(event) for event, _ in reader_focus(self.events_since(0), mark)], [], seen())
        self.assertEqual(self.spoken_since(mark), ["selected"], seen())
        self.__class__.spoken["Choosing a colour"] = self.spoken_since(mark)

        # Back in the name field, Return saves the new name and colour.
        self.tab_to(lambda node: node == field, "the name field", backwards=True)
        for _ in ACTIVITY:
            self.key(0xFF08)  # BackSpace
        self.type_text(RENAMED)
        wait_for("the typed name", lambda: field.queryText().getText(0, -1) == RENAMED)
        mark = self.events.mark()
        self.key(0xFF0D)
        wait_for("the new name stored", lambda: self.stored_activity_names() == [RENAMED, SECOND])
        self.wait_for_focus(mark, "panel", "Edit activity, " + RENAMED)
        self.assert_flat_review_gathers("An activity renamed and recoloured", "activities", RENAMED, SECOND)

    def test_05_a_name_is_read_edited_and_saved_in_characters(self):
        row = self.find("panel", "Edit activity, " + RENAMED)
        self.tab_to(lambda node: node.name == row.name and role(node) == role(row), "the activity's row")
        self.key(0x20)  # Space
        field = wait_for("the name field focused", lambda: next(
            (node for node in self.shown() if role(node) == "text" and has_state(node, pyatspi.STATE_FOCUSED)), None))
        text, editable = field.queryText(), field.queryEditableText()
        self.key(0xFF57)  # End
        self.assert_text_answers(field)
        # Ctrl+Left at the end of the name, as Orca 43 hears it: the caret moves to the last word, which it reads.
        mark = self.events.mark()
        self.key_with_control("Left")
        wait_for("the caret moved a word back", lambda: any(
            event.is_caret_move() and event.source == field for event in self.events.since(mark)))
        self.assertEqual(text.caretOffset, len("Evening "))
        self.assertEqual(tuple(text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_WORD_START)),
                         ("run", 8, 11))
        # The colour panel's spin boxes and its field answer as the name does.
        self.press(self.find("radio button", "Open system color panel, " + RENAMED))
        panel = wait_for("the colour panel", lambda: next(
            (window for window in children(self.application) if window != self.window
             and has_state(window, pyatspi.STATE_SHOWING)), None))
        fields = wait_for("the panel's fields", lambda: [
            node for node in descendants(panel)
            if role(node) in ("spin button", "text") and has_state(node, pyatspi.STATE_SHOWING)])
        self.assertEqual(sorted(node.name for node in fields),
                         sorted(["Hue:", "Sat:", "Val:", "Red:", "Green:", "Blue:", "HTML:"]))
        for node in fields:
            self.assert_text_answers(node)
        # A value set from outside replaces a spin box's whole text: told as AT-SPI tells a replacement, what went,
        # then what came.
        hue = next(node for node in fields if node.name == "Hue:")
        before = hue.queryText().getText(0, -1)
        after = str((int(before) + 1) % 360)
        mark = self.events.mark()
        hue.queryValue().currentValue = float(after)
        wait_for("the new hue", lambda: hue.queryText().getText(0, -1) == after)
        wait_for("the insertion told", lambda: any(event.type == "object:text-changed:insert" and event.source == hue
                                                   for event in self.events.since(mark)))
        changes = [(event.type, event.detail, event.length, event.data) for event in self.events_since(mark)
                   if event.type.startswith("object:text-changed") and event.source == hue]
        self.assertEqual(changes, [("object:text-changed:delete", 0, len(before), before),
                                   ("object:text-changed:insert", 0, len(after), after)], seen())
        self.key(0xFF1B)  # Escape
        wait_for("the panel closed", lambda: not has_state(panel, pyatspi.STATE_SHOWING))
        wait_for("the focus back in the name", lambda: has_state(field, pyatspi.STATE_FOCUSED))

        # A name with emoji, typed: counted in characters, read whole by "where am I" and flat review, and the caret
        # after End at its count.
        self.key(0xFF57)  # End
        for _ in RENAMED:
            self.key(0xFF08)  # BackSpace
        wait_for("the field emptied", lambda: text.characterCount == 0)
        self.type_into(field, EMOJI_NAME)
        self.assertEqual(text.characterCount, 11)
        self.assertEqual(text.getText(0, text.characterCount), EMOJI_NAME)
        self.assertEqual(heard_text(field), EMOJI_NAME)
        self.key(0xFF57)  # End
        wait_for("the caret at the end", lambda: text.caretOffset == 11)
        self.assert_text_answers(field)
        self.assertEqual(tuple(text.getTextAtOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START)),
                         ("\U0001F3C3\U0001F3FD ", 4, 7))
        # An emoji typed and BackSpace over it: each change carries the emoji itself, which a reader speaks, as the
        # one character it is.
        mark = self.events.mark()
        self.type_into(field, THUMBS_UP)
        inserted = wait_for("the insertion told", lambda: [
            event for event in self.events.since(mark)
            if event.type == "object:text-changed:insert" and event.source == field])
        self.assertEqual([(event.detail, event.length, event.data) for event in inserted], [(11, 1, THUMBS_UP)],
                         seen())
        mark = self.events.mark()
        self.key(0xFF08)  # BackSpace
        deleted = wait_for("the deletion told", lambda: [
            event for event in self.events.since(mark)
            if event.type == "object:text-changed:delete" and event.source == field])
        self.assertEqual([(event.detail, event.length, event.data) for event in deleted], [(11, 1, THUMBS_UP)],
                         seen())

        # Writes outside the text edit nothing, and no odd offset ends the program.
        for write in (lambda: editable.deleteText(-1, 0), lambda: editable.deleteText(INT_MIN, INT_MAX),
                      lambda: editable.insertText(12, "X", 1), lambda: editable.insertText(INT_MAX, "x", 1),
                      lambda: editable.cutText(-2, 0), lambda: text.setSelection(0, INT_MIN, 1)):
            write()
        text.getText(INT_MIN, 1)
        text.getCharacterExtents(INT_MAX, pyatspi.DESKTOP_COORDS)
        self.assertEqual(text.getText(0, -1), EMOJI_NAME)
        self.assertIsNone(running.poll())
        self.assert_text_questions_answered_in_characters(field)

        # An insertion's length counts bytes of UTF-8, as AT-SPI defines it: the whole characters within it, nothing
        # read past the text given.
        editable.setTextContents("")
        wait_for("the field emptied", lambda: text.characterCount == 0)
        editable.insertText(0, "\u00e9" + THUMBS_UP, 6)
        editable.insertText(2, "\u00e9" + THUMBS_UP, 5)
        self.assertEqual(text.getText(0, -1), "\u00e9" + THUMBS_UP + "\u00e9")

        # A client's caret after an emoji, and a letter typed there: the name is saved as the field shows it. The
        # whole text replaced is told as AT-SPI tells a replacement: what went, then what came, in characters.
        mark = self.events.mark()
        editable.setTextContents(THUMBS_UP + "x")
        wait_for("the new text", lambda: text.getText(0, -1) == THUMBS_UP + "x")
        wait_for("the insertion told", lambda: any(event.type == "object:text-changed:insert" and event.source == field
                                                   for event in self.events.since(mark)))
        changes = [(event.type, event.detail, event.length, event.data) for event in self.events_since(mark)
                   if event.type.startswith("object:text-changed") and event.source == field]
        self.assertEqual(changes, [("object:text-changed:delete", 0, 3, "\u00e9" + THUMBS_UP + "\u00e9"),
                                   ("object:text-changed:insert", 0, 2, THUMBS_UP + "x")], seen())
        text.setCaretOffset(1)
        self.type_into(field, "a")
        self.assertEqual(text.getText(0, -1), THUMBS_UP + "ax")
        self.key(0xFF0D)  # Return
        wait_for("the name stored", lambda: self.stored_activity_names() == [THUMBS_UP + "ax", SECOND])
        self.assert_no_child_past_the_end("The activities")
        # Back to the name the steps after know.
        row = self.find("panel", "Edit activity, " + THUMBS_UP + "ax")
        self.press(row)
        field = self.find("text", "Activity name, " + THUMBS_UP + "ax")
        self.submit(field, RENAMED)
        wait_for("the name back", lambda: self.stored_activity_names() == [RENAMED, SECOND])
        self.find("panel", "Edit activity, " + RENAMED)

    def test_06_hidden_elements_are_out_of_reach(self):
        # The colour choices of a row that is not edited are inert: no element.
        self.assertFalse([node for node in self.shown() if node.name.startswith("Choose activity color")],
                         self.dump())
        self.assertTrue(self.absent("label", "ACTIVITIES & RECORDING"))

    def test_07_a_deleted_activity_gives_the_focus_to_its_neighbour(self):
        mark = self.events.mark()
        self.press(self.find("push button", "Delete activity, " + SECOND))
        confirmation = wait_for("the confirmation", lambda: next(
            (node for node in self.shown() if role(node) == "dialog" and has_state(node, pyatspi.STATE_SHOWING)),
            None))
        self.wait_for_focus(mark, "push button", "Cancel")
        self.assert_reader_keeps_up(mark, "Opening the deletion confirmation")
        self.assert_flat_review_gathers("The deletion confirmation", None, "Cancel", "Delete activity")
        mark = self.events.mark()
        self.press(self.find("push button", "Delete activity", within=confirmation))
        wait_for("the activity deleted", lambda: self.stored_activity_names() == [RENAMED])
        self.wait_for_focus(mark, "panel", "Edit activity, " + RENAMED)
        self.assert_reader_keeps_up(mark, "Closing the deletion confirmation")
        self.assert_flat_review_gathers("An activity deleted", "activities", RENAMED, "Add activity")

    def test_08_the_date_inspector_is_a_named_dialog_whose_choices_are_heard(self):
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
        self.wait_for_focus(mark, "push button", "Close daily records")
        self.assert_reader_keeps_up(mark, "Opening the date inspector")
        self.__class__.spoken["Opening the date inspector"] = self.spoken_since(mark)
        self.assert_flat_review_gathers("The date inspector", None, "Close daily records")
        self.assert_no_child_past_the_end("The date inspector")

        complete = self.find("radio button", "Complete, " + RENAMED, within=dialog)
        partial = self.find("radio button", "Partial, " + RENAMED, within=dialog)
        clear = self.find("radio button", "Clear record, " + RENAMED, within=dialog)
        self.assertTrue(has_state(clear, pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(complete, pyatspi.STATE_CHECKED))
        texts = self.texts_now()
        mark = self.events.mark()
        self.press(complete)
        wait_for("Complete checked", lambda: has_state(complete, pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(partial, pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(clear, pyatspi.STATE_CHECKED))
        events = wait_for("the checked state announced", lambda: [
            event for event in self.events.since(mark)
            if event.type == "object:state-changed:checked" and event.name == complete.name and event.detail == 1])
        self.assertTrue(events)
        progress = self.find("label", RENAMED + ", completion progress", within=dialog)
        self.assertTrue(progress.description.startswith("Complete, 100%"), describe(progress))
        names = [event for event in self.events.since(mark)
                 if event.type == "object:property-change:accessible-name"]
        self.assertLess(len(names), 10, [str(event) for event in names])
        # A level's chosen state is no part of its description: nothing to announce there.
        self.assert_only_changes_announced(self.events_since(mark), texts)

        # From the keyboard: Space on a level says its new state, as a reader speaks it for the focused choice.
        mark = self.events.mark()
        self.tab_to(lambda node: node.name == partial.name, "the partial level")
        pressed = self.events.mark()
        self.key(0x20)  # Space
        wait_for("Partial checked", lambda: has_state(partial, pyatspi.STATE_CHECKED))
        checked = [event for event in self.events_since(pressed) if event.type == "object:state-changed:checked"
                   and event.name == partial.name and event.detail == 1]
        self.assertTrue(checked, seen())
        self.assertEqual(checked[0].role, "radio button")
        self.assertIn("focused", checked[0].states)
        recording = self.spoken_since(mark)
        self.assertEqual(recording[-1], "selected", seen())
        # A level's help repeats its label: a reader hears the name once.
        self.assertIn(f"{partial.name}, radio button, not selected", recording, seen())
        self.assert_no_description_repeats_the_name(dialog)
        self.__class__.spoken["Recording a day"] = recording

        mark = self.events.mark()
        self.key(0xFF1B)  # Escape
        wait_for("the dialog closed", lambda: self.absent("dialog", "Daily records"))
        day = self.find("push button", "Date, Tuesday, Mar 10, 2026, today")
        self.assertIn(RENAMED, day.description)
        self.wait_for_focus(mark, "push button", day.name)
        self.assert_reader_keeps_up(mark, "Closing the date inspector")
        self.assert_flat_review_gathers("The calendar after a day is recorded", "calendar", *CALENDAR_ZONES)

    def test_09_a_month_change_is_heard_where_the_focus_stays(self):
        for control, month in (("Next month", "Apr 2026"), ("Previous month", "Mar 2026"), ("Next month", "Apr 2026"),
                               ("Today", "Mar 2026")):
            mark = self.events.mark()
            self.press(self.find("push button", control))
            self.find("heading", month)
            self.assert_heard(mark, month)
            self.assert_reader_keeps_up(mark, f"{control}, to {month}", MONTH_CHANGE_BOUND)
            if control == "Next month" and "The next month" not in self.spoken:
                self.__class__.spoken["The next month"] = self.spoken_since(mark)

    def test_10_a_day_keeps_the_role_a_reader_read_first(self):
        # A reader reads an element's role once, when it first comes across it, and keeps it: the cells of the grid,
        # which show a later day in one month and an openable one in another, are buttons in every month, a later
        # day's unavailable.
        self.tab_to(lambda node: node.name == "Next month", "Next month")
        self.key(0x20)  # Space
        self.find("heading", "Apr 2026")
        days = [node for node in self.shown() if node.name.startswith("Date, ")]
        self.assertEqual({(fresh_role(node), self.events.read(node)) for node in days},
                         {("push button", "push button")}, self.dump())
        later = self.find("push button", "Date, Friday, Apr 10, 2026")
        self.assertFalse(has_state(later, pyatspi.STATE_SENSITIVE))
        self.assertFalse(has_state(later, pyatspi.STATE_FOCUSABLE))
        self.tab_to(lambda node: node.name == "Today", "Today")
        self.key(0x20)  # Space
        self.find("heading", "Mar 2026")
        mark = self.events.mark()
        self.tab_to(lambda node: node.name == "Date, Tuesday, Mar 10, 2026, today", "today's day", backwards=True)
        said = self.spoken_since(mark)
        self.assertTrue(said and said[-1].startswith("Date, Tuesday, Mar 10, 2026, today, push button"), seen())
        self.__class__.spoken["Back to today's day"] = said

    def test_11_settings_and_the_clearing_confirmation_are_dialogs(self):
        mark = self.events.mark()
        self.press(self.find("push button", "Open settings"))
        settings = self.find("dialog", "Settings")
        close = self.find("push button", "Close settings", within=settings)
        self.wait_for_focus(mark, "push button", "Close settings")
        self.assert_reader_keeps_up(mark, "Opening settings")
        # Its help repeats its name: a reader hears the name once.
        self.assertEqual(close.description, "")
        self.assert_flat_review_gathers("Settings", None, "Close settings", "Clear records only")
        clear = self.find("push button", "Clear records only", within=settings)
        mark = self.events.mark()
        self.press(clear)
        confirmation = wait_for("the confirmation", lambda: next(
            (node for node in self.shown() if role(node) == "dialog" and node.name != "Settings"
             and has_state(node, pyatspi.STATE_SHOWING)), None))
        self.assertTrue(confirmation.description, describe(confirmation))
        self.wait_for_focus(mark, "push button", "Cancel")
        self.assert_reader_keeps_up(mark, "Opening the clearing confirmation")
        # The settings beneath are out of reach while it asks.
        self.assertTrue(self.absent("dialog", "Settings"))
        self.assert_flat_review_gathers("The clearing confirmation", None, "Cancel")
        self.assert_no_child_past_the_end("The clearing confirmation")
        mark = self.events.mark()
        self.press(self.find("push button", "Cancel", within=confirmation))
        settings = self.find("dialog", "Settings")
        self.wait_for_focus(mark, "push button", "Clear records only")
        self.assert_reader_keeps_up(mark, "Closing the clearing confirmation")
        self.assert_flat_review_gathers("Settings after the confirmation", None, "Close settings", "Clear records only")
        mark = self.events.mark()
        self.key(0xFF1B)  # Escape
        wait_for("settings closed", lambda: self.absent("dialog", "Settings"))
        # Focus goes back to the control that opened the layer.
        wait_for("focus back on Open settings", lambda: self.focused() is not None
                 and self.focused().name == "Open settings")
        self.wait_for_focus(mark, "push button", "Open settings")
        self.assert_reader_keeps_up(mark, "Closing settings")
        self.assert_flat_review_gathers("The calendar after settings", "calendar", *CALENDAR_ZONES)

    def test_12_the_image_preview_is_a_named_dialog_whose_failure_is_heard(self):
        mark = self.events.mark()
        self.press(self.find("push button", "Share month image"))
        preview = self.find("dialog", "Your month in view")
        self.assertFalse([node for node in descendants(preview) if node.name == "SHAREABLE MONTH"])
        save = self.find("push button", "Save image", within=preview)
        wait_for("the focus in the preview", lambda: self.last_focus(mark) is not None
                 and in_tree(self.last_focus(mark).source) and preview in ancestors(self.last_focus(mark).source))
        self.assert_reader_keeps_up(mark, "Opening the image preview")
        self.assert_flat_review_gathers("The image preview", None, "Save image", "Close image preview")
        self.assert_no_child_past_the_end("The image preview")
        mark = self.events.mark()
        self.press(save)
        panel = wait_for("the save panel", lambda: next(
            (window for window in children(self.application) if window is not None and window != self.window
             and has_state(window, pyatspi.STATE_SHOWING)), None))
        name = wait_for("the panel's file name", lambda: next(
            (node for node in descendants(panel) if role(node) == "text"
             and has_state(node, pyatspi.STATE_EDITABLE) and has_state(node, pyatspi.STATE_SHOWING)), None))
        # The name it offers is heard whole.
        offered = name.queryText().getText(0, -1)
        self.assertTrue(offered.endswith(".png"), offered)
        self.assertEqual(heard_text(name), offered)
        self.assert_text_answers(name)
        self.assertEqual(tuple(name.queryText().getTextAtOffset(-1, pyatspi.TEXT_BOUNDARY_WORD_START))[0], "png")
        lists = [node for node in descendants(panel) if "Table" in node.get_interfaces()
                 and has_state(node, pyatspi.STATE_SHOWING)]
        self.assertTrue(lists, self.dump())
        self.assert_requests_never_end_or_edit_the_program(
            name, self.find("push button", "Close image preview", within=preview), lists)
        self.assert_a_long_text_answers_at_once(name)
        self.assert_refusal_reads_as_it_is(panel, name)
        # A folder that takes no file, not even the superuser's.
        name.queryEditableText().setTextContents("/proc/quillory-month.png")
        name.queryComponent().grabFocus()
        wait_for("focus in the file name", lambda: has_state(name, pyatspi.STATE_FOCUSED))
        self.assert_reader_keeps_up(mark, "Opening the save panel")
        mark = self.events.mark()
        self.key(0xFF0D)  # Return
        self.toast_shows(EXPORT_FAILED)
        self.assert_heard(mark, EXPORT_FAILED)
        self.assert_reader_keeps_up(mark, "Closing the save panel")
        mark = self.events.mark()
        self.press(self.find("push button", "Close image preview", within=preview))
        wait_for("the preview closed", lambda: self.absent("dialog", "Your month in view"))
        wait_for("focus back on Share month image", lambda: self.focused() is not None
                 and self.focused().name == "Share month image")
        self.wait_for_focus(mark, "push button", "Share month image")
        self.assert_reader_keeps_up(mark, "Closing the image preview")
        self.assert_flat_review_gathers("The calendar after the image preview", "calendar", *CALENDAR_ZONES)

    def test_13_statistics_selects_its_range_and_month(self):
        self.press(self.find("push button", "View statistics"))
        monthly = self.find("radio button", "Monthly")
        self.assert_flat_review_gathers("The statistics page", "statistics", *STATISTICS_ZONES, "Mar 2026")
        self.assert_no_child_past_the_end("The statistics page")
        self.assertTrue(has_state(monthly, pyatspi.STATE_SELECTED))
        self.assertTrue(has_state(monthly, pyatspi.STATE_CHECKED))
        selector = self.find("push button", "Choose statistics month")
        # The month shown is its value; its help only repeats its name.
        self.assertEqual(selector.description, "Mar 2026")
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
        wait_for("focus back on the selector", lambda: self.focused() == selector)
        self.assert_flat_review_gathers("The statistics page after its picker", "statistics", *STATISTICS_ZONES)
        self.press(selector)
        march = self.find("radio button", "Mar 2026")
        self.assertTrue(has_state(march, pyatspi.STATE_SELECTED))
        self.assertTrue(has_state(march, pyatspi.STATE_CHECKED))
        self.assertEqual(march.description, "Select Mar 2026")

        # The picker's years: the arrows keep the focus, and the new year is heard.
        mark = self.events.mark()
        self.press(self.find("push button", "Next year"))
        self.find("radio button", "Mar 2027")
        self.assert_heard(mark, "2027")
        mark = self.events.mark()
        self.press(self.find("push button", "Previous year"))
        self.find("radio button", "Mar 2026")
        # The year of the chosen month shows with its month.
        self.assert_heard(mark, "Mar 2026")

        # A reader that comes across the picker's cells reads each as a choice from the first, the years not shown
        # yet among them: it reads a role once.
        picker = wait_for("the picker", lambda: next(
            (node for node in self.shown() if node.name == "Statistics month picker"), None))
        self.read_all(picker)
        # Choosing a year: the focus goes from the year straight to a month of it, nowhere on its way.
        self.press(self.find("push button", "Choose year"))
        year = self.find("radio button", "2027")
        years = [node for node in descendants(picker)
                 if node.name.isdigit() and has_state(node, pyatspi.STATE_SHOWING)]
        self.assertEqual(len(years), 20, self.dump())
        self.assertEqual({(node.name, self.events.read(node)) for node in years},
                         {(node.name, "radio button") for node in years}, self.dump())
        self.wait_for_focus(self.step_mark, "radio button", "2026")
        mark = self.events.mark()
        self.press(year)
        self.wait_for_focus(mark, "radio button", "Jan 2027")
        focus = [(event.role, event.name) for event in self.events_since(mark) if event.is_focus()]
        self.assertEqual(focus, [("radio button", "Jan 2027")], seen())
        self.__class__.spoken["Choosing a year"] = self.spoken_since(mark)

        self.press(self.find("push button", "Previous year"))
        mark = self.events.mark()
        self.press(self.find("radio button", "Feb 2026"))
        wait_for("the picked month", lambda: any(
            node == selector and node.description == "Feb 2026" for node in self.shown()))
        # The choice closed the picker: the range shown is news once, and the picker's new header none, for a reader
        # would hear a year for a picker that is gone.
        notices = [event.name for event in self.events_since(mark) if event.is_notification()]
        self.assertEqual(notices, ["Feb 2026"], seen())

        # The range: a reader hears the new one as the mode changes, and no description announced that stays.
        all_time = self.find("radio button", "All time")
        texts = self.texts_now()
        mark = self.events.mark()
        self.press(all_time)
        wait_for("All time selected", lambda: has_state(all_time, pyatspi.STATE_SELECTED))
        self.assert_only_changes_announced(self.events_since(mark), texts)
        self.assertTrue(has_state(all_time, pyatspi.STATE_CHECKED))
        self.assertFalse(has_state(monthly, pyatspi.STATE_SELECTED))
        wait_for("the selection announced", lambda: any(
            event.type == "object:state-changed:checked" and event.name == "All time" and event.detail == 1
            for event in self.events.since(mark)))
        self.assert_heard(mark, "Entire tracking history")
        self.assert_flat_review_gathers("The statistics of all time", "statistics", *STATISTICS_ZONES,
                                        "Entire tracking history")
        mark = self.events.mark()
        self.press(monthly)
        self.assert_heard(mark, "Feb 2026")

    def test_14_a_page_change_brings_the_focus_onto_the_page_shown(self):
        self.press(self.find("push button", "Back to Calendar"))
        wait_for("the calendar again", lambda: not any(
            role(node) == "radio button" and node.name == "Monthly" and has_state(node, pyatspi.STATE_SHOWING)
            for node in self.shown()))
        self.assert_flat_review_gathers("The calendar after statistics", "calendar", *CALENDAR_ZONES)
        # From the keyboard: the focus goes from the switch of the page leaving to the page shown, nowhere between.
        calendar = self.find("radio button", "Calendar")
        self.tab_to(lambda node: node.name == "Activities" and role(node) == "radio button", "the page switch")
        mark = self.events.mark()
        self.key(0x20)  # Space
        self.find("panel", "Edit activity, " + RENAMED)
        self.wait_for_focus(mark, "radio button", "Activities")
        self.assertTrue(has_state(self.focused(), pyatspi.STATE_CHECKED))
        # The page gone is out of the tree, where no reader comes across it.
        self.assertFalse(in_tree(calendar))
        self.__class__.spoken["A page change"] = self.spoken_since(mark)
        self.assert_flat_review_gathers("The activities page after statistics", "activities", RENAMED, "Add activity")
        self.open_page("Calendar")
        self.assert_flat_review_gathers("The calendar at last", "calendar", *CALENDAR_ZONES)

    def test_15_a_store_moved_while_open_is_heard_where_it_went(self):
        # The store file moved to a folder named in Hebrew: the alert that refuses the change says where it is now.
        moved = os.path.join(os.path.dirname(os.path.dirname(self.store)), "\u05d2\u05d9\u05d1\u05d5\u05d9",
                             "Morrowleaf.store")
        os.makedirs(os.path.dirname(moved))
        os.rename(self.store, moved)
        try:
            self.press(self.find("push button", "Date, Tuesday, Mar 10, 2026, today"))
            dialog = self.find("dialog", "Daily records")
            self.press(self.find("radio button", "Complete, " + RENAMED, within=dialog))
            alert, read = self.read_alert("the alert")
            self.assertEqual(alert.name, "Unable to save")
            message = next((text for text in read if text.startswith("Quillory's data file was moved to ")), "")
            self.assertIn(f"moved to {moved} while Quillory was open", message, describe(alert))
            self.assertIn(f"Move the file back to {self.store}, then try the change again.", message, describe(alert))
            self.assertIn(f"it will make a new, empty data file at {self.store};", message, describe(alert))
            self.dismiss_alert(alert, "the alert")
        finally:
            os.rename(moved, self.store)
        self.key(0xFF1B)  # Escape
        wait_for("the dialog closed", lambda: self.absent("dialog", "Daily records"))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2, failfast=True).result
    for title, count in getattr(ScreenReaderTest, "queued", {}).items():
        print(f"{title}: a reader queues {count} events")
    for title, count in getattr(ScreenReaderTest, "reviewed", {}).items():
        print(f"{title}: flat review gathers {count} zones")
    for title, lines in getattr(ScreenReaderTest, "spoken", {}).items():
        print(f"{title}, a reader says:")
        for line in lines:
            print("    " + line)
    sys.exit(0 if result.wasSuccessful() else 1)
