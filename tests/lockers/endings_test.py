#!/usr/bin/python3
"""Every way Varnel ends on an X11 desktop is said in its log: the X server going away (as at logout),
SIGTERM, SIGINT and SIGHUP. The copy replaced by a newer one is in the adapter tests (OneCopyRuns).

Each row runs on a desktop of its own (desktop.py: Xvfb, private buses, stand-in BlueZ and notifications),
as the unprivileged user nobody.

    endings_test.py PROGRAM MOCKS_DIR [EndingsTest.test_ROW ...]
"""
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, wait_for  # noqa: E402

PROGRAM = MOCKS = None


class EndingsTest(unittest.TestCase):
    def ended(self, end, line):
        d = Desktop(PROGRAM, MOCKS)
        try:
            program = d.varnel()
            self.assertTrue(wait_for(lambda: 'Varnel started' in d.log()), d.read('varnel'))
            # Running a while, as at the end of a working day: the engine ticks, the bus is answered.
            self.assertTrue(wait_for(lambda: 'Scanning on' in d.log()), d.log())
            end(d, program)
            self.assertIsNotNone(wait_for(lambda: program.poll() is not None, 30), 'the program stayed')
            last = d.log().splitlines()[-1]
            self.assertTrue(last.endswith('  Varnel ends: ' + line), d.log() + d.read('varnel'))
        finally:
            d.close()

    def test_the_display_goes_away(self):
        self.ended(lambda d, _: [os.kill(pid, signal.SIGKILL) for pid in d.alive('Xvfb')],
                   'the display went away')

    def test_sigterm(self):
        self.ended(lambda _, program: program.send_signal(signal.SIGTERM), 'asked to stop (SIGTERM)')

    def test_sigint(self):
        self.ended(lambda _, program: program.send_signal(signal.SIGINT), 'asked to stop (SIGINT)')

    def test_sighup(self):
        self.ended(lambda _, program: program.send_signal(signal.SIGHUP), 'asked to stop (SIGHUP)')


if __name__ == '__main__':
    PROGRAM, MOCKS = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
