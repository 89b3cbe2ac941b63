#!/usr/bin/python3
"""Every way Varnel ends on an X11 desktop is said in its log: the X server going away (as at logout),
SIGTERM, SIGINT and SIGHUP. The copy replaced by a newer one is in the adapter tests (OneCopyRuns).

And the session bus restarted under a running copy: it starts again in place and is on the new bus (its
service name, its tray icon) within seconds; a second start that gets no answer from the running copy says
so on standard error and in a notification, and ends with status 1.

Each row runs on a desktop of its own (desktop.py: Xvfb, private buses, stand-in BlueZ and notifications),
as the unprivileged user nobody.

    endings_test.py PROGRAM MOCKS_DIR [EndingsTest.test_ROW ...]
"""
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import NOTIFICATIONS, Desktop, wait_for  # noqa: E402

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



class SessionBusTest(unittest.TestCase):
    def setUp(self):
        self.d = Desktop(PROGRAM, MOCKS)
        self.program = self.d.varnel()
        self.assertTrue(wait_for(lambda: 'tolvane.varnel' in self.d.names(self.d.session)), self.d.read('varnel'))

    def tearDown(self):
        self.d.close()

    def session_bus(self):
        """The session bus's dbus-daemon."""
        for pid in self.d.alive('dbus-daemon'):
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                if b'session-bus.conf' in f.read():
                    return pid
        return None

    def test_the_session_bus_comes_back(self):
        d = self.d
        os.kill(self.session_bus(), signal.SIGTERM)
        self.assertTrue(wait_for(lambda: 'Session bus lost' in d.log()), d.log())
        # A new bus at the same address, with the desktop's notification service on it.
        d.connections.pop(d.session, None)
        self.assertEqual(d.start_bus('session', d.services), d.session)
        d.start_mock(d.session, ['--template', 'notification_daemon'], NOTIFICATIONS[0])
        self.assertTrue(wait_for(lambda: 'tolvane.varnel' in d.names(d.session), 30), d.log() + d.read('varnel'))
        self.assertIsNone(self.program.poll(), 'the same process goes on')
        self.assertIn('Starting again: the session bus is back', d.log())
        # Started again from the menu, a copy finds the running one on the new bus and hands over to it.
        status, _, err = d.run_as_user([d.program], env=self.program_environment())
        self.assertEqual(status, 0, err)

    def program_environment(self):
        d = self.d
        return d.environment(XDG_CONFIG_HOME=os.path.join(d.home, 'config'),
                             XDG_STATE_HOME=os.path.join(d.home, 'state'))

    def test_a_second_start_without_an_answer_says_so(self):
        d = self.d
        os.kill(self.program.pid, signal.SIGSTOP)
        try:
            status, _, err = d.run_as_user([d.program], env=self.program_environment())
        finally:
            os.kill(self.program.pid, signal.SIGCONT)
        self.assertEqual(status, 1, err)
        self.assertIn('Varnel is already running but does not answer', err)
        self.assertTrue(wait_for(lambda: d.notifications('Varnel does not answer')), err)


if __name__ == '__main__':
    PROGRAM, MOCKS = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
