#!/usr/bin/env python3
"""The session's clean-up stops every process it holds: one it adopted that ends while the clean-up looks at it counts
as stopped, and whatever fails for one process, the others are stopped before the failure is raised. The adopted
process is ended at the chosen moment through the helper's own `open`, not by timing."""

import errno
import io
import os
import signal
import subprocess
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import AssistiveSession as session  # noqa: E402

REAL_OPEN = open


def end(process):
    if process.poll() is None:
        process.kill()
    process.wait()


class StopAll(unittest.TestCase):
    def hold(self):
        """Processes holding one it started and, stopped before it, one it adopted."""
        self.processes = session.Processes()
        self.started = self.processes.start(["sleep", "600"])
        self.addCleanup(end, self.started)
        # Adopted as the launcher's bus daemon is; its own reaper here is this test.
        self.adopted = subprocess.Popen(["sleep", "600"])
        self.addCleanup(end, self.adopted)
        self.processes.adopt([self.adopted.pid])

    def opening(self, moment):
        """The helper's `open`, which ends and reaps the adopted process at `moment` of the first look at it."""
        adopted = self.adopted
        stat = f"/proc/{adopted.pid}/stat"

        def fake_open(path, *arguments, **options):
            if path != stat or adopted.returncode is not None:
                return REAL_OPEN(path, *arguments, **options)
            if moment == "fails":
                raise OSError(errno.EIO, "Input/output error", path)
            file = REAL_OPEN(path, *arguments, **options)
            if moment == "between open and read":
                end(adopted)
                return file
            with file:
                content = file.read()
            end(adopted)
            return io.StringIO(content)

        return mock.patch.object(session, "open", fake_open, create=True)

    def test_a_process_gone_while_it_is_stopped_counts_as_stopped(self):
        for moment in ("between open and read", "between read and signal"):
            with self.subTest(moment):
                self.hold()
                with self.opening(moment):
                    self.processes.stop_all()
                self.assertIsNotNone(self.adopted.returncode)
                self.assertEqual(self.started.returncode, -signal.SIGTERM)

    def test_a_failure_for_one_process_is_raised_once_the_others_are_stopped(self):
        self.hold()
        with self.opening("fails"), self.assertRaises(OSError) as raised:
            self.processes.stop_all()
        self.assertEqual(raised.exception.errno, errno.EIO)
        self.assertEqual(self.started.returncode, -signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
