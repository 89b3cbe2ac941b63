#!/usr/bin/python3
"""Varnel's lock on two real desktops: GNOME Shell 43 (Wayland, headless) and KDE Plasma 5.27's screen locker
(ksmserver with kscreenlocker, X11 on Xvfb), on a machine that has both installed, so GNOME Shell's
activatable org.gnome.ScreenSaver helper is on the session bus under Plasma too.

Each desktop runs as the unprivileged user nobody on private buses with stand-in system services (desktop.py:
logind with nobody's session, BlueZ with the user's phone, a notification service; a stand-in GDM for GNOME
Shell, which builds its lock screen only when GDM answers). The program watches the phone, which then walks
away. Each desktop runs twice: with its locker in nobody's logind session (it locks on the session's Lock and
sets LockedHint), and with a locker that finds no session there (only its screen saver's Lock locks it, and
only the screen saver's ActiveChanged tells).

Each row says which locker it was, which way of asking locked the screen (the last request the desktop had
before "Screen locked", and the ways that were not confirmed before it), whether the desktop itself says the
screen is locked (LockedHint set by a desktop process, its screen saver's GetActive, a screenshot of the lock
screen), and what Varnel said: "Screen locked" so many seconds after its "LOCK:" line, or "Lock failed", and
any critical notification.

    desktops_test.py PROGRAM MOCKS_DIR OUT_DIR

Prints a Markdown table (also OUT_DIR/desktops.md, with each row's screenshot, the program's log and the
buses' traffic beside it) and exits 1 when a row's lock was not confirmed, the desktop did not say the screen
was locked, or Varnel sent a critical notification.
"""
import os
import re
import shutil
import signal
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as harness  # noqa: E402
from desktop import LOGIN1, SESSION, wait_for  # noqa: E402

VERDICT = 60  # seconds from "LOCK:" to "Screen locked" or "Lock failed": every way's 5 s and then some
WALK = 150  # seconds from the program's start to "LOCK:"
SAVERS = {'org.freedesktop.ScreenSaver': 'screen saver', 'org.gnome.ScreenSaver': 'GNOME screen saver',
          'org.mate.ScreenSaver': 'MATE screen saver'}


def screen_saver_active(world, name, path, interface):
    """A screen saver's GetActive on the desktop's session bus, or None when it does not answer."""
    try:
        return bool(world.object(world.session, name, path).GetActive(dbus_interface=interface, timeout=10))
    except dbus.DBusException:
        return None


class World(harness.Desktop):
    """desktop.py's desktop as a real session has it: the session bus also activates what the machine has
    installed, every process carries the desktop
    session's variables (XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE, ...; no DISPLAY for a Wayland session), and
    both buses' traffic is recorded: who asked whom for what, and when."""

    def __init__(self, program, mocks, session_vars, x11):
        self.session_vars = dict(session_vars)
        self.x11 = x11
        super().__init__(program, mocks, logind=True, installed_services=True)
        try:
            for address, name in ((self.system, 'system-traffic'), (self.session, 'session-traffic')):
                self.start(['dbus-monitor', '--profile', '--address', address], name)
            self.start(['dbus-monitor', '--address', self.session,
                        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"], 'notify')
            time.sleep(0.5)  # the monitors attach
        except Exception:
            self.close()
            raise

    def environment(self, **extra):
        env = super().environment()
        if not self.x11:
            env.pop('DISPLAY', None)
        env.update(getattr(self, 'session_vars', {}))
        env.update(extra)
        return env

    def process_of(self, address, name):
        """The process id behind a bus name, or None (gone)."""
        try:
            return int(self.object(address, 'org.freedesktop.DBus', '/org/freedesktop/DBus')
                       .GetConnectionUnixProcessID(name, dbus_interface='org.freedesktop.DBus', timeout=5))
        except dbus.DBusException:
            return None

    def traffic(self, which):
        """One bus's calls and signals: (time, 'mc' or 'sig', sender, destination, path, interface, member)."""
        rows = []
        for line in self.read(which + '-traffic').splitlines():
            fields = line.split('\t')
            if len(fields) >= 8 and fields[0] in ('mc', 'sig'):
                rows.append((float(fields[1]),) + tuple(fields[0:1] + fields[3:8]))
        return rows

    def notices(self):
        """Every Notify on the session bus, whoever serves it: [(time, summary, urgency)]."""
        found = []
        for block in re.split(r'\n(?=method call )', self.read('notify')):
            head = re.match(r'method call time=([\d.]+)', block)
            if not head or 'member=Notify' not in block:
                continue
            strings = re.findall(r'^\s*string "(.*)"$', block, re.M)
            urgency = re.search(r'string "urgency"\s*\n\s*variant\s+byte (\d+)', block)
            found.append((float(head.group(1)), strings[2] if len(strings) > 2 else '?',
                          int(urgency.group(1)) if urgency else 1))
        return found

    def keep(self, folder):
        """Copies what this desktop recorded: the program's log, every process's output, the buses' traffic."""
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name in os.listdir(self.run):
            path = os.path.join(self.run, name)
            if os.path.isfile(path) and not name.endswith('-bus'):
                shutil.copy(path, folder)
        with open(os.path.join(folder, 'Varnel.log'), 'w') as f:
            f.write(self.log())


class GnomeShell:
    """GNOME Shell 43 as a headless Wayland compositor with one virtual monitor, in nobody's logind session.
    It builds its lock screen only when GDM answers on the system bus: a stand-in gives GDM's Version and
    takes RegisterSession."""
    locker = 'GNOME Shell 43 (Wayland, headless)'
    x11 = False
    follows_logind = True
    session_vars = {'XDG_SESSION_ID': 'c1', 'XDG_SESSION_TYPE': 'wayland', 'XDG_CURRENT_DESKTOP': 'GNOME',
                    'XDG_SESSION_DESKTOP': 'gnome', 'WAYLAND_DISPLAY': 'wayland-0'}

    def __init__(self, world):
        self.world = world
        self.unstuck = 0

    def start(self):
        w = self.world
        w.start_mock(w.system, ['org.gnome.DisplayManager', '/org/gnome/DisplayManager/Manager',
                                'org.gnome.DisplayManager.Manager'], 'org.gnome.DisplayManager')
        gdm = w.object(w.system, 'org.gnome.DisplayManager', '/org/gnome/DisplayManager/Manager')
        gdm.AddProperty('org.gnome.DisplayManager.Manager', 'Version', '43.0', dbus_interface=harness.MOCK)
        gdm.AddMethod('org.gnome.DisplayManager.Manager', 'RegisterSession', 'a{sv}', '', '',
                      dbus_interface=harness.MOCK)
        env = w.environment()
        del env['WAYLAND_DISPLAY']  # its own to make, not one to join
        if not self.follows_logind:
            # Without XDG_SESSION_ID the shell asks logind for the user's display session, and there is none.
            del env['XDG_SESSION_ID']
        self.shell = w.start(['gnome-shell', '--wayland', '--headless', '--no-x11', '--virtual-monitor', '1280x800',
                              '--wayland-display', 'wayland-0'], 'desktop', env)

        def started():
            self.free_stuck_fork()
            return 'GNOME Shell started at' in w.read('desktop') and \
                'org.gnome.Shell.ScreenShield' in w.names(w.session)
        if not wait_for(started, step=0.5):
            raise RuntimeError('GNOME Shell did not start:\n' + w.read('desktop')[-3000:])

    def free_stuck_fork(self):
        """GNOME Shell 43 starts ibus-daemon (when no systemd user unit runs it) through a fork whose child
        first runs JavaScript; that child can deadlock on a GLib type lock another thread held at the fork,
        and the shell then waits for it forever. A child still running the shell's own program after a few
        seconds is such a fork: ended, the shell goes on without ibus (not installed here anyway)."""
        shell = self.shell.pid
        try:
            program = os.readlink(f'/proc/{shell}/exe')
        except OSError:
            return
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open(f'/proc/{pid}/stat') as f:
                    stat = f.read()
                if int(stat[stat.rindex(')') + 2:].split()[1]) != shell or os.readlink(f'/proc/{pid}/exe') != program:
                    continue
                if time.time() - os.stat(f'/proc/{pid}').st_mtime > 3:
                    os.kill(int(pid), signal.SIGKILL)
                    self.unstuck += 1
            except (OSError, ValueError):
                pass

    def says_locked(self):
        """The shell's screen shield (org.gnome.ScreenSaver's GetActive, asked of the shell itself, so as not to
        start the activatable helper)."""
        return screen_saver_active(self.world, 'org.gnome.Shell.ScreenShield', '/org/gnome/ScreenSaver',
                                   'org.gnome.ScreenSaver')

    def screenshot(self, path):
        """Wakes the blanked screen with a nudge of the pointer (mutter's remote-desktop service), then asks
        the shell's screenshot service in the role of gnome-screenshot, one of the few names it serves."""
        w = self.world
        script = os.path.join(w.root, 'shot.py')
        with open(script, 'w') as f:
            f.write(GNOME_SHOT)
        out = os.path.join(w.run, 'shot.png')
        status, _, err = w.run_as_user(['/usr/bin/python3', script, out], timeout=60)
        if status != 0 or not os.path.exists(out):
            return 'no screenshot: ' + (err.strip().splitlines() or ['?'])[-1]
        shutil.copy(out, path)
        return None


GNOME_SHOT = '''import sys, time
import dbus
bus = dbus.SessionBus()
remote = bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop')
session = bus.get_object('org.gnome.Mutter.RemoteDesktop',
                         remote.CreateSession(dbus_interface='org.gnome.Mutter.RemoteDesktop'))
rd = 'org.gnome.Mutter.RemoteDesktop.Session'
session.Start(dbus_interface=rd)
for step in (5, -5):
    session.NotifyPointerMotionRelative(dbus.Double(step), dbus.Double(step), dbus_interface=rd)
    time.sleep(0.1)
session.Stop(dbus_interface=rd)
time.sleep(1.5)
bus.request_name('org.gnome.Screenshot', dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
shell = bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot')
ok, _ = shell.Screenshot(False, False, sys.argv[1], dbus_interface='org.gnome.Shell.Screenshot', timeout=30)
sys.exit(0 if ok else 1)
'''


class GnomeShellWithoutLogind(GnomeShell):
    """The same shell when it finds no logind session: GNOME's screen saver (the activatable helper, which
    hands the request to the shell) locks it, and the screen saver's ActiveChanged tells."""
    locker = 'GNOME Shell 43 (Wayland, headless), shell not following logind'
    follows_logind = False


class PlasmaLocker:
    """KDE Plasma 5.27's session manager, ksmserver, whose kscreenlocker serves org.freedesktop.ScreenSaver
    and follows logind's Lock for the session logind gives it for "auto", on the harness's Xvfb. (Plasma's
    own notification server is not there: the harness's stand-in takes the notifications.)"""
    locker = 'KDE Plasma 5.27 ksmserver/kscreenlocker (X11, Xvfb)'
    x11 = True
    follows_logind = True
    session_vars = {'XDG_SESSION_ID': 'c1', 'XDG_SESSION_TYPE': 'x11', 'XDG_CURRENT_DESKTOP': 'KDE',
                    'XDG_SESSION_DESKTOP': 'KDE', 'KDE_FULL_SESSION': 'true', 'KDE_SESSION_VERSION': '5'}

    def __init__(self, world):
        self.world = world
        self.unstuck = 0

    def start(self):
        w = self.world
        if not self.follows_logind:
            # Started where logind knows no session for it (startx from a console without pam_systemd, say):
            # logind answers "auto" with an error, and the locker follows no session.
            w.object(w.system, LOGIN1, '/org/freedesktop/login1').AddMethod(
                'org.freedesktop.login1.Manager', 'GetSession', 's', 'o',
                'if args[0] in ("", "auto", "self"): raise dbus.exceptions.DBusException('
                '"Caller does not belong to any known session", name="org.freedesktop.login1.NoSessionForPID")\n'
                'ret = "/org/freedesktop/login1/session/" + args[0]', dbus_interface=harness.MOCK)
        w.start(['ksmserver'], 'desktop')
        if not wait_for(lambda: 'org.freedesktop.ScreenSaver' in w.names(w.session)):
            raise RuntimeError('ksmserver offered no screen saver:\n' + w.read('desktop')[-3000:])
        # The locker asks logind for its session as it starts, and reads the session once found.
        logind = lambda: w.read(LOGIN1 + '.system')  # noqa: E731 (dbusmock's record of what it was asked)
        wait_for(lambda: 'GetSession "auto"' in logind())
        if self.follows_logind:
            wait_for(lambda: 'GetAll ' + SESSION in logind())

    def says_locked(self):
        return screen_saver_active(self.world, 'org.freedesktop.ScreenSaver', '/ScreenSaver',
                                   'org.freedesktop.ScreenSaver')

    def screenshot(self, path):
        status = os.spawnvp(os.P_WAIT, 'import', ['import', '-display', self.world.display, '-window', 'root', path])
        return None if status == 0 else f'no screenshot (import: {status})'


class PlasmaLockerWithoutLogind(PlasmaLocker):
    """The same locker when logind knows no session for it: only the screen saver's Lock locks it, and only
    its ActiveChanged tells."""
    locker = 'KDE Plasma 5.27 ksmserver/kscreenlocker (X11, Xvfb), locker not following logind'
    follows_logind = False


DESKTOPS = (GnomeShell, GnomeShellWithoutLogind, PlasmaLocker, PlasmaLockerWithoutLogind)


class Row:
    def __init__(self, locker):
        self.locker = locker
        self.way = '—'
        self.truly = '—'
        self.varnel = '—'
        self.ok = False
        self.notes = []

    def cells(self):
        return '| ' + ' | '.join(c.replace('|', '\\|') for c in (self.locker, self.way, self.truly, self.varnel)) + ' |'


def walk_away(world, program):
    """Starts the phone's walk; returns when Varnel has confirmed the lock or given up on it: when the test
    first saw each log line, the "LOCK:" line and the outcome line (None when they did not come)."""
    world.walk_away()
    seen = {}
    lock = outcome = None
    end = time.monotonic() + WALK
    while time.monotonic() < end and program.poll() is None:
        now = time.time()
        lines = world.log().splitlines()
        for line in lines:
            seen.setdefault(line, now)
        lock = next((line for line in lines if 'LOCK: ' in line), None)
        if lock:
            after = lines[lines.index(lock):]
            outcome = next((line for line in after if line.endswith('  Screen locked') or 'Lock failed' in line), None)
            if outcome or now - seen[lock] > VERDICT:
                break
        time.sleep(0.1)
    time.sleep(3)  # a notification that follows the outcome
    world.stop_walking.set()
    return seen, lock, outcome


def requests(world, t_lock, program):
    """The lock requests the desktop had from "LOCK:" on, by way: [(time, way)]. The program's own calls are
    told from those of the commands it runs (loginctl, xdg-screensaver) by their process; a call to the
    shell that GNOME's helper passes on is not counted again."""
    mine = {(which, sender) for which, address in (('system', world.system), ('session', world.session))
            for sender in {r[2] for r in world.traffic(which)}
            if sender.startswith(':') and world.process_of(address, sender) == program.pid}
    found = []
    for t, kind, sender, dest, path, interface, member in world.traffic('system'):
        if kind == 'mc' and t >= t_lock - 1 and interface == 'org.freedesktop.login1.Session' and member == 'Lock':
            found.append((t, 'logind' if ('system', sender) in mine else 'loginctl'))
        elif kind == 'mc' and t >= t_lock - 1 and member in ('LockSession', 'LockSessions'):
            found.append((t, 'loginctl'))
    for t, kind, sender, dest, path, interface, member in world.traffic('session'):
        if kind == 'mc' and t >= t_lock - 1 and member == 'Lock' and dest in SAVERS:
            found.append((t, SAVERS[dest] if ('session', sender) in mine else 'xdg-screensaver'))
    return sorted(found), mine


def brief(words, most=80):
    """The first sentence of an answer, cut to `most` characters."""
    first = re.split(r'(?<=\.) |; ', words)[0]
    return first if len(first) <= most else first[:most - 1] + '…'


def check(world, desktop, row, seen, lock, outcome, program, shot):
    log = world.log().splitlines()
    if not lock:
        row.varnel = 'no "LOCK:" (the phone did not walk away)'
        row.notes.append('log: ' + ' / '.join(line[21:] for line in log[-8:]))
        return
    t_lock = seen[lock]

    def since(t):  # the test sees the log every 0.1 s: what came with "LOCK:" may show a hair before it
        return f'+{max(0.0, t - t_lock):.1f} s'
    after = log[log.index(lock):]
    # "Lock not confirmed in 5 s (WAY)" or "Lock not confirmed (WAY: what it answered)"
    failures = [m for m in (re.search(r'Lock not confirmed( in 5 s)? \((.*?)(?:: (.*))?\)$', line)
                            for line in after if 'Lock not confirmed' in line) if m]
    failed = [f'{m.group(2)} ({"5 s" if m.group(1) else "refused: " + brief(m.group(3) or "")})' for m in failures]
    asked, mine = requests(world, t_lock, program)

    # The desktop's own word: LockedHint set by one of its processes, its screen saver, its screen.
    setters = []
    for t, kind, sender, dest, path, interface, member in world.traffic('system'):
        if kind == 'mc' and member == 'SetLockedHint' and t >= t_lock - 1 and ('system', sender) not in mine:
            pid = world.process_of(world.system, sender)
            try:
                with open(f'/proc/{pid}/comm') as f:
                    setters.append((t, f.read().strip()))
            except (OSError, TypeError):
                setters.append((t, 'a process now gone'))
    hint = world.locked_hint()
    active = desktop.says_locked()
    # The screenshot wakes a blanked screen: a screen saver that was only blanking ends there, a locked one
    # stays active behind its lock screen.
    shot_error = desktop.screenshot(shot)
    still = desktop.says_locked()
    words = [f'LockedHint set by {setters[0][1]} at {since(setters[0][0])}' if hint and setters
             else 'LockedHint set, not by the desktop' if hint else 'LockedHint not set',
             {True: 'screen saver active', False: 'screen saver NOT active', None: 'screen saver did not answer'}[active]
             + ('' if not active else ', and still after the screenshot' if still else ', NOT after the screenshot'),
             shot_error or f'lock screen: {os.path.basename(shot)}']
    truly = bool(hint and setters) or bool(active and still)
    row.truly = ('yes — ' if truly else 'NO — ') + '; '.join(words)

    # What Varnel said.
    confirmed = outcome is not None and outcome.endswith('Screen locked')
    said = [f'"Screen locked" at {since(seen[outcome])} after "LOCK:"' if confirmed
            else f'"Lock failed" at {since(seen[outcome])}' if outcome
            else f'neither "Screen locked" nor "Lock failed" within {VERDICT} s']
    if failed:
        said.append('not confirmed before: ' + ', '.join(failed))
    critical = [n for n in world.notices() if n[2] == 2 and n[0] >= t_lock - 1]
    said += [f'critical notification "{summary}" at {since(t)}' for t, summary, _ in critical]
    row.varnel = '; '.join(said)

    # The way used: the last request before "Screen locked".
    if confirmed:
        before = [way for t, way in asked if t <= seen[outcome] + 0.05]
        row.way = before[-1] if before else '? (no request seen on the buses)'
    elif asked:
        row.way = 'none confirmed (asked: ' + ', '.join(dict.fromkeys(way for _, way in asked)) + ')'
    row.ok = confirmed and truly and not critical
    if desktop.unstuck:
        row.notes.append("the shell's stuck ibus-daemon fork was ended at start-up")


def run(kind, program, mocks, out_dir):
    row = Row(kind.locker)
    world = None
    try:
        world = World(program, mocks, kind.session_vars, kind.x11)
        desktop = kind(world)
        desktop.start()
        varnel = world.varnel()
        seen, lock, outcome = walk_away(world, varnel)
        check(world, desktop, row, seen, lock, outcome, varnel, os.path.join(out_dir, kind.__name__ + '.png'))
        if varnel.poll() is not None:
            row.notes.append(f'the program ended ({varnel.returncode}): ' + world.read('varnel')[-1500:])
    except Exception as error:  # a desktop that does not come up is a row that failed, not the end of the run
        row.varnel = 'not run: ' + (str(error).splitlines() or [repr(error)])[0]
        row.notes.append(str(error)[-2000:])
    finally:
        if world:
            world.keep(os.path.join(out_dir, kind.__name__))
            world.close()
    return row


def main():
    program, mocks, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    rows = []
    for kind in DESKTOPS:
        began = time.monotonic()
        row = run(kind, program, mocks, out_dir)
        rows.append(row)
        print(f'{row.locker}: {"passed" if row.ok else "FAILED"} in {time.monotonic() - began:.0f} s'
              + ''.join('\n    ' + note for note in row.notes), file=sys.stderr, flush=True)
    table = '\n'.join(['| locker | way used | screen truly locked | Varnel |', '|---|---|---|---|']
                      + [row.cells() for row in rows]) + '\n'
    with open(os.path.join(out_dir, 'desktops.md'), 'w') as f:
        f.write(table)
    print(table)
    passed = sum(row.ok for row in rows)
    print(f'desktops: {passed} passed, {len(rows) - passed} failed')
    sys.exit(0 if passed == len(rows) else 1)


if __name__ == '__main__':
    main()
