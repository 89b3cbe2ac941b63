#!/usr/bin/python3
"""Varnel on a Wayland tiling desktop: sway on its headless backend, waybar as the StatusNotifier tray
host, the program on QT_QPA_PLATFORM=wayland. Its icon registers with the tray and shows in the bar; the
panel and the settings open over the session bus as floating windows of their own size; the panel closes
when another window takes the focus; a lock through the stand-in logind and the unlock show the
welcome back as a notification that leaves the keyboard where it was; the program ends, saying why, when the
compositor goes.

sway refuses to run as root, so the desktop, its buses, the stand-in services and the program all run as
the unprivileged user nobody, from copies of the program in a folder of the test's own. The test itself
(root) reads sway's tree over its IPC socket and calls the buses as nobody, the one user they admit.

    sway_test.py PROGRAM MOCKS_DIR SETTINGS
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'lockers'))
from desktop import end_processes  # noqa: E402

PROGRAM = MOCKS = SETTINGS = None
USER = 65534  # nobody
LIMIT = 60  # seconds for anything to show on a loaded machine
AS_USER = ['setpriv', f'--reuid={USER}', f'--regid={USER}', '--clear-groups', '--']


def wait_for(condition, limit=LIMIT):
    """Polls until `condition` gives something true; returns it, or None after `limit` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


class Desktop:
    """sway with waybar on private session and system buses, a stand-in logind and BlueZ, all as nobody."""

    def __init__(self):
        self.processes = []
        self.outputs = []
        self.session = self.system = None
        self.root = tempfile.mkdtemp(prefix='varnel-wayland-')
        os.chmod(self.root, 0o755)
        self.run = os.path.join(self.root, 'run')
        self.home = os.path.join(self.root, 'home')
        os.makedirs(self.run, mode=0o700)
        for folder in ('.config/sway', '.config/waybar', 'config/tolvane.varnel'):
            os.makedirs(os.path.join(self.home, folder))
        with open(os.path.join(self.home, '.config/sway/config'), 'w') as f:
            f.write('output HEADLESS-1 resolution 1280x800 bg #336699 solid_color\n'
                    'default_border pixel 2\n'
                    'bar {\n    swaybar_command waybar\n}\n')
        with open(os.path.join(self.home, '.config/waybar/config'), 'w') as f:
            json.dump({'layer': 'top', 'position': 'top', 'height': 30, 'modules-right': ['tray'],
                       'tray': {'icon-size': 22, 'spacing': 6}}, f)
        with open(os.path.join(self.home, '.config/waybar/style.css'), 'w') as f:
            f.write('window#waybar { background: #202020; }\n')
        # The program and its views' library side by side, where nobody can read them.
        bin_dir = os.path.join(self.root, 'bin')
        os.makedirs(bin_dir)
        program_dir = os.path.dirname(PROGRAM)
        self.program = os.path.join(bin_dir, 'varnel')
        shutil.copy(PROGRAM, self.program)
        shutil.copy(os.path.join(program_dir, 'libvarnel_quick.so'), bin_dir)
        build_number = os.path.join(program_dir, '..', 'share', 'varnel', 'build')
        if os.path.exists(build_number):
            os.makedirs(os.path.join(self.root, 'share', 'varnel'))
            shutil.copy(build_number, os.path.join(self.root, 'share', 'varnel', 'build'))
        for path in (self.run, self.home):
            subprocess.run(['chown', '-R', f'{USER}:{USER}', path], check=True)

        self.session = self.start_bus('session')
        self.system = self.start_bus('system')
        self.start_mock(['--template', 'logind'], 'org.freedesktop.login1')
        self.start_mock(['--template', os.path.join(MOCKS, 'bluez.py')], 'org.bluez')
        self.start_mock(['--template', 'notification_daemon'], 'org.freedesktop.Notifications', self.session)
        self.call(self.system, 'org.freedesktop.login1', '/org/freedesktop/login1',
                  'org.freedesktop.DBus.Mock.AddSession', 'string:c1', 'string:seat0', f'uint32:{USER}',
                  'string:nobody', 'boolean:true')
        self.call(self.system, 'org.bluez', '/org/bluez', 'org.bluez.Mock.AddAdapter', 'string:hci0',
                  'string:Desk')

        env = self.environment()
        env.update(WLR_BACKENDS='headless', WLR_RENDERER='pixman', WLR_LIBINPUT_NO_DEVICES='1')
        self.sway = self.start(['sway'], env, os.path.join(self.run, 'sway.log'))
        self.ipc = wait_for(lambda: next((os.path.join(self.run, n) for n in os.listdir(self.run)
                                          if n.startswith('sway-ipc.')), None))
        if not self.ipc or not wait_for(lambda: os.path.exists(os.path.join(self.run, 'wayland-1'))):
            raise RuntimeError('sway did not come up:\n' + self.read('sway.log'))
        if not wait_for(lambda: 'org.kde.StatusNotifierWatcher' in self.call(
                self.session, 'org.freedesktop.DBus', '/org/freedesktop/DBus',
                'org.freedesktop.DBus.ListNames')):
            raise RuntimeError('waybar did not offer a tray:\n' + self.read('sway.log'))

    def close(self):
        # With what they started: waybar, the bar's helpers.
        end_processes(self.processes, self.run)
        for log in self.outputs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def read(self, name):
        try:
            with open(os.path.join(self.run, name), errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def environment(self):
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': self.home, 'XDG_RUNTIME_DIR': self.run,
               'LANG': 'C.UTF-8'}
        if self.session:
            env['DBUS_SESSION_BUS_ADDRESS'] = self.session
        return env

    def start(self, argv, env, output):
        log = open(output, 'w')
        self.outputs.append(log)
        process = subprocess.Popen(AS_USER + argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def start_bus(self, name):
        address = 'unix:path=' + os.path.join(self.run, name + '-bus')
        self.start(['dbus-daemon', '--session', '--nofork', '--address=' + address], self.environment(),
                   os.path.join(self.run, name + '-bus.log'))
        if not wait_for(lambda: os.path.exists(address[len('unix:path='):])):
            raise RuntimeError(f'no {name} bus')
        return address

    def start_mock(self, arguments, name, bus=None):
        bus = bus or self.system
        env = self.environment()
        env['DBUS_SESSION_BUS_ADDRESS'] = bus
        self.start(['/usr/bin/python3', '-m', 'dbusmock', '--session'] + arguments, env,
                   os.path.join(self.run, name + '.log'))
        if not wait_for(lambda: name in self.call(bus, 'org.freedesktop.DBus', '/org/freedesktop/DBus',
                                                  'org.freedesktop.DBus.ListNames')):
            raise RuntimeError(f'no {name}:\n' + self.read(name + '.log'))

    def call(self, bus, destination, path, method, *arguments):
        done = subprocess.run(AS_USER + ['dbus-send', '--bus=' + bus, '--print-reply', '--dest=' + destination, path,
                               method] + list(arguments), capture_output=True, text=True, timeout=30)
        return done.stdout

    def varnel(self, *arguments):
        env = self.environment()
        env.update(WAYLAND_DISPLAY='wayland-1', QT_QPA_PLATFORM='wayland', DBUS_SYSTEM_BUS_ADDRESS=self.system,
                   XDG_CONFIG_HOME=os.path.join(self.home, 'config'),
                   XDG_STATE_HOME=os.path.join(self.home, 'state'), XDG_SESSION_ID='c1')
        return self.start([self.program] + list(arguments), env, os.path.join(self.run, 'varnel.out'))

    def log(self):
        try:
            with open(os.path.join(self.home, 'state', 'varnel', 'Varnel.log')) as f:
                return f.read()
        except OSError:
            return ''

    def windows(self):
        """The program's windows in sway's tree: name, size and place, whether it floats and has the focus."""
        done = subprocess.run(['swaymsg', '-s', self.ipc, '-t', 'get_tree'], capture_output=True, text=True)
        found = []

        def walk(node, floating):
            if node.get('app_id') == 'tolvane.varnel':
                found.append({'name': node.get('name'), 'rect': node['rect'], 'floating': floating,
                              'focused': node.get('focused')})
            for child in node.get('nodes', []):
                walk(child, floating)
            for child in node.get('floating_nodes', []):
                walk(child, True)

        if done.returncode == 0:
            walk(json.loads(done.stdout), False)
        return found

    def window(self, name):
        return next((w for w in self.windows() if w['name'] == name), None)

    def bar(self):
        """The bar's pixels along the top, as grim draws the screen."""
        shot = os.path.join(self.run, 'shot.png')
        env = self.environment()
        env['WAYLAND_DISPLAY'] = 'wayland-1'
        subprocess.run(AS_USER + ['grim', '-g',
                        '0,0 1280x30', shot], env=env, check=True, timeout=30)
        return subprocess.run(['convert', shot, 'rgb:-'], capture_output=True, check=True).stdout


class SwayTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        with open(SETTINGS) as f:
            demo = f.read()
        settings = os.path.join(self.desktop.home, 'config', 'tolvane.varnel', 'settings.v1')
        with open(settings, 'w') as f:
            f.write(demo)
        subprocess.run(['chown', '-R', f'{USER}:{USER}', self.desktop.home], check=True)

    def test_icon_panel_settings_bubble_and_the_end(self):
        d = self.desktop
        empty_bar = d.bar()
        program = d.varnel()
        watcher = ('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties.Get',
                   'string:org.kde.StatusNotifierWatcher', 'string:RegisteredStatusNotifierItems')
        self.assertTrue(wait_for(lambda: 'StatusNotifierItem' in d.call(d.session, *watcher)),
                        'the icon did not register with the tray\n' + d.read('varnel.out'))
        self.assertTrue(wait_for(lambda: d.bar() != empty_bar), 'the bar shows no icon')
        # The item names the program as a tray host lists it.
        item = re.search(r'string "([^"/]+)(/[^"]+)"', d.call(d.session, *watcher))
        self.assertTrue(item, d.call(d.session, *watcher))
        for name, value in (('Title', 'Varnel'), ('Id', 'Varnel')):
            said = d.call(d.session, item.group(1), item.group(2), 'org.freedesktop.DBus.Properties.Get',
                          'string:org.kde.StatusNotifierItem', 'string:' + name)
            self.assertIn(f'string "{value}"', said, name)
        # (The icon is not clicked: sway's headless backend has no pointer to give the seat, and Debian 12
        # packages no virtual-pointer tool.)

        # The panel, asked for over the bus: a floating window of its own size, never tiled.
        app = ('tolvane.varnel', '/tolvane/varnel')
        d.call(d.session, *app, 'tolvane.varnel.App.OpenPanel')
        panel = wait_for(lambda: d.window('Varnel'))
        self.assertTrue(panel, 'no panel\n' + d.read('varnel.out'))
        self.assertTrue(panel['floating'], panel)
        self.assertEqual(panel['rect']['width'], 320)
        self.assertLess(panel['rect']['height'], 700)

        # Another window takes the focus: the settings, floating at their fixed size. The panel closes.
        d.call(d.session, *app, 'tolvane.varnel.App.OpenSettings')
        settings = wait_for(lambda: d.window('Varnel Settings'))
        self.assertTrue(settings, 'no settings window')
        self.assertTrue(settings['floating'], settings)
        self.assertLess(settings['rect']['width'], 600)
        self.assertTrue(wait_for(lambda: d.window('Varnel') is None), 'the panel stayed open')

        # Bluetooth goes off: the program locks through the stand-in logind; the desktop's locker shows
        # and goes; the welcome back comes as a notification, and the keyboard stays where it was (sway
        # gives it to every new window, so there is no bubble window on Wayland).
        focused = [w['name'] for w in d.windows() if w['focused']]
        d.call(d.system, 'org.bluez', '/org/bluez/hci0', 'org.freedesktop.DBus.Properties.Set',
               'string:org.bluez.Adapter1', 'string:Powered', 'variant:boolean:false')
        session = ('org.freedesktop.login1', '/org/freedesktop/login1/session/c1')
        calls = ('org.freedesktop.DBus.Mock.GetMethodCalls', 'string:Lock')
        self.assertTrue(wait_for(lambda: 'uint64' in d.call(d.system, *session, *calls)),
                        'no lock asked\n' + d.log())
        d.call(d.system, *session, 'org.freedesktop.login1.Session.SetLockedHint', 'boolean:true')
        self.assertTrue(wait_for(lambda: 'Screen locked' in d.log() or 'Locked' in d.log()), d.log())
        d.call(d.system, *session, 'org.freedesktop.login1.Session.SetLockedHint', 'boolean:false')
        notified = ('org.freedesktop.Notifications', '/org/freedesktop/Notifications',
                    'org.freedesktop.DBus.Mock.GetMethodCalls', 'string:Notify')
        self.assertTrue(wait_for(lambda: 'Welcome back' in d.call(d.session, *notified)),
                        'no welcome back\n' + d.log())
        time.sleep(1)
        self.assertEqual([w['name'] for w in d.windows() if w['focused']], focused, d.windows())
        self.assertFalse([w for w in d.windows() if w['name'] == 'Varnel' and w['rect']['width'] < 320])

        # The compositor goes: the program ends at once, and its log says why.
        d.sway.terminate()
        d.sway.wait(30)
        self.assertIsNotNone(wait_for(lambda: program.poll() is not None, 30), 'the program stayed')
        self.assertIn('Varnel ends: the display went away', d.log(), d.read('varnel.out'))


if __name__ == '__main__':
    PROGRAM, MOCKS, SETTINGS = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
