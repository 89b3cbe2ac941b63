#!/usr/bin/python3
"""Varnel's lock on X11 desktops with real screen lockers: the phone walks away, the program asks the desktop
to lock, and each row checks that the lock it reports is the lock the locker itself reports.

Rows with a real locker (xscreensaver, alone and with logind, whose Lock signal its xscreensaver-systemd
follows; mate-screensaver, alone and with logind; xss-lock running xsecurelock on logind's Lock) must end in
"Screen locked" with no "Lock failed" and no critical "Your screen is not locked", and the locker must say
the screen is locked. Two rows use stand-ins: a freedesktop screen saver on a machine where GNOME Shell's
org.gnome.ScreenSaver helper is activatable but GNOME does not run (the helper takes the name and ends without
answering; the program must not start it just by starting), and a GNOME screen saver that reports the lock
and then dies, which must be noticed ("Lock lost (GNOME screen saver gone)") and followed by a new request.

Everything runs as the unprivileged user nobody on a desktop of its own (desktop.py).

    lockers_test.py PROGRAM MOCKS_DIR [LockersTest.test_ROW ...]
"""
import collections
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import LOGIN1, USER, Desktop, wait_for  # noqa: E402

PROGRAM = MOCKS = None
NOT_LOCKED = 'Your screen is not locked'
VERDICT = 150  # seconds from the program's start to "Screen locked" or "Lock failed", walk-away included
MANAGER = '/org/freedesktop/login1'


def inhibited(d, why):
    """Whether a locker took a sleep inhibitor from the stand-in logind for `why`, and so is connected to the
    private system bus."""
    return any(str(args[2]) == why for _, args in d.calls(d.system, LOGIN1, MANAGER, 'Inhibit'))


# --- the lockers: how each starts, and whether it says the screen is locked (yes or no, and its words) ---

def start_locker(d, argv, started, inhibitor):
    """Starts the locker `argv` as nobody; it is up once `started()` holds (when given) and, with a logind, once
    it has taken a sleep inhibitor for `inhibitor`: it is on the private system bus and hears the session's
    Lock."""
    d.start(argv, 'locker')
    if started and not wait_for(started):
        raise RuntimeError(f'{argv[0]} did not start:\n' + d.read('locker'))
    if d.logind and not wait_for(lambda: inhibited(d, inhibitor)):
        raise RuntimeError(f'{argv[0]} is not on the system bus:\n' + d.read('locker'))


def command_says(d, argv, locked):
    """Whether the locker's own command `argv` prints `locked`, and all it printed."""
    status, out, err = d.run_as_user(argv)
    return locked in out, f'{" ".join(argv)}: {status} {out.strip()} {err.strip()}'


def start_xscreensaver(d):
    config = os.path.join(d.home, '.xscreensaver')
    with open(config, 'w') as f:
        f.write('lock: True\nfade: False\nunfade: False\nmode: blank\n')
    os.chown(config, USER, USER)
    # The inhibitor is xscreensaver-systemd's, which xscreensaver starts.
    start_locker(d, ['xscreensaver', '-no-splash'],
                 lambda: d.run_as_user(['xscreensaver-command', '-time'])[0] == 0, 'lock screen on suspend')


def xscreensaver_says(d):
    return command_says(d, ['xscreensaver-command', '-time'], 'screen locked')


def start_mate_screensaver(d):
    start_locker(d, ['mate-screensaver', '--no-daemon'], lambda: 'org.mate.ScreenSaver' in d.names(d.session),
                 'Lock screen before sleep')


def mate_screensaver_says(d):
    return command_says(d, ['mate-screensaver-command', '-q'], 'The screensaver is active')


def start_xss_lock(d):
    start_locker(d, ['xss-lock', '--', 'xsecurelock'], None, 'Lock screen first')


def xsecurelock_says(d):
    # xsecurelock covers the screen with its window "obscurer" (class xsecurelock) while it runs.
    windows = subprocess.run(['xwininfo', '-display', d.display, '-root', '-children'], capture_output=True,
                             text=True).stdout
    running, covering, hint = bool(d.alive('xsecurelock')), '"xsecurelock")' in windows, d.locked_hint()
    return running and covering and hint, f'xsecurelock running {running}, its window {covering}, LockedHint {hint}'


Locker = collections.namedtuple('Locker', 'logind start says')
LOCKERS = {
    'xscreensaver': Locker(False, start_xscreensaver, xscreensaver_says),
    'xscreensaver_with_logind': Locker(True, start_xscreensaver, xscreensaver_says),
    'mate_screensaver': Locker(False, start_mate_screensaver, mate_screensaver_says),
    'mate_screensaver_with_logind': Locker(True, start_mate_screensaver, mate_screensaver_says),
    'xss_lock_xsecurelock': Locker(True, start_xss_lock, xsecurelock_says),
}

# GNOME Shell's org.gnome.ScreenSaver helper outside GNOME: it takes the name and ends without answering.
GNOME_HELPER = '''import dbus
dbus.SessionBus().request_name("org.gnome.ScreenSaver")
'''


def stand_in_saver(d, name, exits_after_lock=None):
    """A screen saver `name` on the session bus (dbusmock), its object at the path of its name
    (/org/gnome/ScreenSaver): GetActive, and Lock that makes it active and says so with ActiveChanged(true);
    with `exits_after_lock`, its process then ends that many seconds later. Returns the process."""
    path = '/' + name.replace('.', '/')
    process = d.start_mock(d.session, [name, path, name], name)
    lock = f'self.active = True; self.EmitSignal("{name}", "ActiveChanged", "b", [True])'
    if exits_after_lock:
        lock += f'; from gi.repository import GLib; GLib.timeout_add({int(exits_after_lock * 1000)}, os._exit, 0)'
    saver = d.object(d.session, name, path)
    saver.AddMethod(name, 'GetActive', '', 'b', 'ret = getattr(self, "active", False)',
                    dbus_interface='org.freedesktop.DBus.Mock')
    saver.AddMethod(name, 'Lock', '', '', lock, dbus_interface='org.freedesktop.DBus.Mock')
    return process


class LockersTest(unittest.TestCase):
    maxDiff = None

    def desktop(self, logind):
        d = Desktop(PROGRAM, MOCKS, logind=logind)
        self.addCleanup(d.close)
        return d

    @staticmethod
    def report(d, *outputs):
        """The program's log and what the program and the locker printed, for a failure's message."""
        text = '\n--- Varnel.log\n' + d.log()
        for name in ('varnel',) + outputs:
            text += f'\n--- {name}\n' + d.read(name)[-4000:]
        return text

    def walk_away_until_verdict(self, d):
        d.varnel()
        d.walk_away()
        wait_for(lambda: 'Screen locked' in d.log() or 'Lock failed' in d.log(), VERDICT)
        time.sleep(6)  # one way's time more: nothing may follow the verdict
        return d.log()

    def check_real_locker(self, locker):
        d = self.desktop(locker.logind)
        locker.start(d)
        log = self.walk_away_until_verdict(d)
        says, words = locker.says(d)
        self.assertIn('LOCK: Work iPhone away', log, words + self.report(d, 'locker'))
        self.assertEqual({'locker says locked': says, 'Screen locked': 'Screen locked' in log,
                          'Lock failed': 'Lock failed' in log, 'critical notifications': len(d.critical(NOT_LOCKED))},
                         {'locker says locked': True, 'Screen locked': True, 'Lock failed': False,
                          'critical notifications': 0},
                         words + self.report(d, 'locker'))

    def test_screen_saver_beside_an_activatable_gnome_helper(self):
        d = self.desktop(logind=False)
        d.activatable('org.gnome.ScreenSaver', GNOME_HELPER)
        stand_in_saver(d, 'org.freedesktop.ScreenSaver')
        d.varnel()
        # Start-up is over once the program scans and has read the session's lock state (3 s at most).
        self.assertTrue(wait_for(lambda: 'Scanning on' in d.log()), self.report(d))
        time.sleep(4)
        at_start = d.activated('org.gnome.ScreenSaver')
        log = self.walk_away_until_verdict(d)
        self.assertIn('LOCK: Work iPhone away', log, self.report(d))
        lock_calls = len(d.calls(d.session, 'org.freedesktop.ScreenSaver', '/org/freedesktop/ScreenSaver', 'Lock'))
        self.assertEqual({'GNOME helper started by the start-up': at_start, 'screen saver Lock calls': lock_calls,
                          'Screen locked': 'Screen locked' in log, 'Lock failed': 'Lock failed' in log,
                          'critical notifications': len(d.critical(NOT_LOCKED))},
                         {'GNOME helper started by the start-up': 0, 'screen saver Lock calls': 1,
                          'Screen locked': True, 'Lock failed': False, 'critical notifications': 0},
                         self.report(d, 'org.freedesktop.ScreenSaver.session'))

    def test_a_locker_that_reports_the_lock_and_dies(self):
        # logind takes Lock and locks nothing; the GNOME screen saver says active and its process ends 1 s later.
        d = self.desktop(logind=True)
        saver = stand_in_saver(d, 'org.gnome.ScreenSaver', exits_after_lock=1)
        d.varnel()
        d.walk_away()
        self.assertTrue(wait_for(lambda: saver.poll() is not None, VERDICT),
                        'the screen saver was never asked to lock' + self.report(d))
        # Whatever comes of it: the program's next verdict, or long enough to ask every way once more.
        wait_for(lambda: 'Lock failed' in d.log(), 45)
        log = d.log()
        after_loss = log[log.find('Lock lost'):] if 'Lock lost' in log else ''
        saver_locked = next(t for t, call in d.logged(d.session, 'org.gnome.ScreenSaver') if call == 'Lock')
        logind_after = [t for t, call in d.logged(d.system, LOGIN1) if call == 'Lock' and t > saver_locked]
        self.assertEqual({'Screen locked': 'Screen locked' in log,
                          'Lock lost (GNOME screen saver gone)': 'Lock lost (GNOME screen saver gone)' in log,
                          'logind asked again after the loss': bool(logind_after and after_loss),
                          'Lock failed after the loss': 'Lock failed: not confirmed by any way' in after_loss,
                          'critical notifications': len(d.critical(NOT_LOCKED))},
                         {'Screen locked': True, 'Lock lost (GNOME screen saver gone)': True,
                          'logind asked again after the loss': True, 'Lock failed after the loss': True,
                          'critical notifications': 1},
                         self.report(d, 'org.gnome.ScreenSaver.session'))

for _row, _locker in LOCKERS.items():
    setattr(LockersTest, 'test_' + _row, lambda self, locker=_locker: self.check_real_locker(locker))


if __name__ == '__main__':
    PROGRAM, MOCKS = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
