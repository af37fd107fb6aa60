"""A screen reader's memory of the program, kept as Orca 43 keeps it, in a process of its own beside the screen-reader
test; and the rule by which Orca's flat review gathers a window, which the test applies to a first read of its own.

Orca reads an object's states from the AT-SPI client library's cache. The library caches what is read inside its main
loop, for an application whose cache mask is set (Orca sets it on every application it meets), and changes a cached
state only when an event says so: state-changed:X sets X and nothing else, a focus event drops its source's states.
Orca never clears that cache (but for an empty filler, as flat review meets one), and reads the source of each event
it listens for as the event arrives. So an object it once read as not visible stays so for as long as the program runs,
unless the program says otherwise, which Qt's bridge never does: it announces showing, never visible.

Run as a program (by the test, through CachingReader), this file reads commands on standard input inside the client
library's main loop: "review" answers, on one line of JSON, the zones flat review gathers of the program's window from
what this process has kept; "quit" ends it.

Usage: CachingReader.py APPLICATION_NAME"""

import json
import os
import subprocess
import sys

# The events Orca 43 listens for (its default script's listeners): the others never reach its queue. It reads the
# source of each as it arrives.
READER_LISTENS = (
    "focus:", "window:activate", "window:deactivate", "window:create", "window:destroy",
    "object:property-change:accessible-name", "object:property-change:accessible-description",
    "object:property-change:accessible-value", "object:text-caret-moved", "object:text-changed:delete",
    "object:text-changed:insert", "object:active-descendant-changed", "object:children-changed:add",
    "object:children-changed:remove", "object:state-changed:active", "object:state-changed:busy",
    "object:state-changed:focused", "object:state-changed:showing", "object:state-changed:checked",
    "object:state-changed:pressed", "object:state-changed:indeterminate", "object:state-changed:expanded",
    "object:state-changed:selected", "object:state-changed:sensitive", "object:text-attributes-changed",
    "object:text-selection-changed", "object:selection-changed", "object:value-changed",
    "object:column-reordered", "object:row-reordered")


def flat_review(pyatspi, window):
    """The zones, as (role, text) pairs, that Orca 43's flat review gathers of a window (its getOnScreenObjects and
    getZonesFromAccessible): an object counts only where it and every ancestor from the window down are showing and
    visible, lie in their parent's bounds and have a size or children; a push button, toggle button or combo box is
    one zone whatever it holds; a text gives its text, another object its name or else its role, and a container with
    neither name nor description gives nothing of its own."""
    leaves = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_COMBO_BOX)
    containers = (pyatspi.ROLE_CANVAS, pyatspi.ROLE_FILLER, pyatspi.ROLE_IMAGE, pyatspi.ROLE_LINK,
                  pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_PANEL, pyatspi.ROLE_SECTION, pyatspi.ROLE_SCROLL_PANE,
                  pyatspi.ROLE_VIEWPORT)

    def extents(node):
        return tuple(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))

    def text_of(node):
        try:
            text = node.queryText()
        except NotImplementedError:
            return ""
        string = text.getText(0, -1) if text.characterCount else ""
        return string if any(character.isalnum() for character in string) else ""

    def bounds_hold_children(node):
        if node is None or node.getRole() == pyatspi.ROLE_APPLICATION:
            return node is not None
        box = extents(node)
        return bool(box[2] and box[3]) and node.getRole() not in (pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB)

    def on_screen(node, bounds):
        state = node.getState()
        if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)):
            return False
        x, y, width, height = box = extents(node)
        if x > 10000 or y > 10000 or (x < 0 and y < 0 and box != (-1, -1, -1, -1)):
            return False
        if not (width or height):
            return node.childCount > 0 and node.getRole() != pyatspi.ROLE_MENU
        if bounds is None or not bounds_hold_children(node.parent):
            return True
        ax, ay, aw, ah = bounds
        overlaps = x < ax + aw and ax < x + width and y < ay + ah and ay < y + height
        return overlaps or box == (-1, -1, -1, -1)

    def objects(root, bounds):
        if not on_screen(root, bounds):
            return []
        role = root.getRole()
        if role in leaves:
            return [root]
        if role == pyatspi.ROLE_FILLER and not root.childCount:
            # Orca's own: an empty filler is read again.
            root.clearCache()
        found = [root] if text_of(root) else []
        box = extents(root)
        for index in range(root.childCount):
            child = root.getChildAtIndex(index)
            if child is not None:
                found.extend(objects(child, box))
        if found:
            return found
        named = root.name or root.description
        if role == pyatspi.ROLE_LABEL and not named:
            return []
        if role in containers and not named:
            return []
        return [root]

    zones = []
    for node in objects(window, None):
        role = node.getRoleName()
        text = text_of(node) or node.name
        if not text and node.getRole() not in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LABEL):
            text = role
        if text:
            zones.append((role, text))
    return zones


class CachingReader:
    """The reader process, started before the program so that it hears the program from its start."""

    def __init__(self, processes, environment, application_name):
        self._process = processes.start([sys.executable, os.path.abspath(__file__), application_name],
                                        env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def review(self):
        """Flat review's zones of the program's window, from what the reader kept; None before it has the window."""
        self._process.stdin.write(b"review\n")
        self._process.stdin.flush()
        line = self._process.stdout.readline()
        if not line:
            raise AssertionError(f"the caching reader ended ({self._process.poll()})")
        answer = json.loads(line)
        if isinstance(answer, dict):
            raise AssertionError("the caching reader could not review the window: " + answer["error"])
        return None if answer is None else [tuple(zone) for zone in answer]


def _serve(application_name):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi

    # The client gives up on a call after 0.8 s by default; a sanitizer build may answer later.
    Atspi.set_timeout(60000, 60000)
    GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *_: None, None)
    masked = set()

    def application():
        for candidate in pyatspi.Registry.getDesktop(0):
            if candidate is not None and candidate.name == application_name:
                return candidate
        return None

    def mask(app):
        # What Orca's default script sets on the application it is made for: all but names and descriptions.
        if app is not None and app not in masked:
            app.setCacheMask(pyatspi.cache.DEFAULT ^ pyatspi.cache.NAME ^ pyatspi.cache.DESCRIPTION)
            masked.add(app)

    def heard(event):
        # Orca's event manager reads the source's state and role of every event it does not pass over by its type,
        # and the state, role and name of a child added or removed.
        try:
            mask(event.host_application)
            if event.type.startswith("window:"):
                return
            event.source.getState()
            event.source.getRole()
            if event.type.startswith("object:children-changed") and event.any_data is not None:
                event.any_data.getState()
                event.any_data.getRole()
                event.any_data.name
        except Exception:
            pass

    for event_type in READER_LISTENS:
        pyatspi.Registry.registerEventListener(heard, event_type)

    def window_of(app):
        for child in app:
            if child is not None and child.getRole() == pyatspi.ROLE_FRAME and \
                    child.getState().contains(pyatspi.STATE_SHOWING):
                return child
        return None

    def review():
        app = application()
        if app is None:
            return None
        mask(app)
        window = window_of(app)
        if window is None:
            return None
        # A call answered by the program comes after every event it sent before: those are heard first.
        window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return flat_review(pyatspi, window)

    def command(channel, condition):
        line = sys.stdin.readline().strip()
        if condition & GLib.IO_HUP or not line or line == "quit":
            Atspi.event_quit()
            return False
        try:
            answer = review()
        except Exception as error:
            answer = {"error": str(error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP, command)
    Atspi.event_main()


if __name__ == "__main__":
    _serve(sys.argv[1])
