"""A virtual X11 desktop for running Varnel against real screen lockers, all as the unprivileged user nobody.

    from desktop import Desktop, wait_for

    d = Desktop(program, mocks, logind=True)   # Xvfb, private buses, stand-in BlueZ, notifications, logind
    try:
        d.start(['xscreensaver', '-no-splash'], 'xscreensaver')       # a locker, output in d.read('xscreensaver')
        d.varnel()                                                    # the program, watching the phone
        d.walk_away()                                                 # the phone near, then gone
        wait_for(lambda: 'Screen locked' in d.log())
    finally:
        d.close()                                                     # everything it started, gone

What there is:
- an Xvfb display of its own (`d.display`, a free number from 200 on, never :0);
- a session bus and a system bus (`d.session`, `d.system`: addresses) run by dbus-daemon with a config of
  this desktop's own, whose only service folder is `d.services` (session) or an empty one (system): nothing
  installed on the machine can be activated unless a test puts a service file there (`activatable`), or
  asks for a session bus as a desktop has it (`installed_services=True`);
- on the system bus, python-dbusmock's BlueZ with an adapter hci0 and the LE phone "Work iPhone"
  (AA:BB:CC:DD:EE:01, the program's device 23F9AC43-4B3A-5E09-A77C-D30F73D3E60F);
- on the session bus, dbusmock's notification daemon (`notifications`, `critical`);
- with `logind=True`, dbusmock's logind with nobody's session c1 (`SESSION`): its `Lock` emits the session's
  Lock signal and nothing else (LockedHint stays as it is unless someone calls SetLockedHint), the manager's
  `LockSession` does the same for c1 as logind does, `GetSessionByPID` and `GetSession("self"/"auto")` answer
  c1 whoever asks;
- a home folder (`d.home`) and a runtime folder (`d.run`, where every process's output is kept as NAME.log).

What a test does with it:
- `start(argv, name)` starts a process as nobody (output: `read(name)`); `run_as_user(argv)` runs one to its end
  (status, stdout, stderr); `alive(program)` lists this desktop's processes of that program;
- `start_mock(bus, arguments, name)` starts a python-dbusmock service; `calls(bus, name, path, method)` and
  `logged(bus, name)` tell what it was asked; `object(bus, name, path)` and `names(bus)` reach the buses;
- `activatable(name, program)` makes a session service activatable, `activated(name)` counts its starts;
- `locked_hint()`, `notifications(title)`, `critical(title)`: what the stand-in logind and notification
  service hold;
- `varnel()` starts the program, `log()` is its log, `walk_away()` takes the phone away.

Everything runs as nobody (lockers such as xscreensaver refuse root, and nobody can read the program's copy in
this desktop's folder); the test itself stays root and talks to the buses directly (their config admits it).
`close()` ends every process started here and every process left with this desktop's runtime folder in its
environment (what the lockers started themselves), then removes the folder.
"""
import json
import os
import random
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import dbus
import dbus.bus

USER = 65534  # nobody
LIMIT = 60  # seconds for anything to show up on a loaded machine
AS_USER = ['setpriv', f'--reuid={USER}', f'--regid={USER}', '--clear-groups', '--']
PHONE = 'AA:BB:CC:DD:EE:01'
PHONE_ID = '23F9AC43-4B3A-5E09-A77C-D30F73D3E60F'  # the version-5 UUID of the address, as the program knows it
LOGIN1 = 'org.freedesktop.login1'
SESSION = '/org/freedesktop/login1/session/c1'
NOTIFICATIONS = ('org.freedesktop.Notifications', '/org/freedesktop/Notifications')
DESK = '11111111-2222-4333-8444-555555555501'  # the one location, Desk
MOCK = 'org.freedesktop.DBus.Mock'

BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{type}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''


def wait_for(condition, limit=LIMIT, step=0.2):
    """Polls until `condition` gives something true; returns it, or None after `limit` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def processes_of(run):
    """The ids of the processes whose environment names `run` as their runtime folder: whatever a desktop
    started, and what those started in turn."""
    mark = ('XDG_RUNTIME_DIR=' + run).encode()
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/environ', 'rb') as f:
                if mark in f.read().split(b'\0'):
                    yield int(pid)
        except OSError:
            pass


def end_processes(processes, run):
    """Ends `processes` (last started first; killed when they take more than 10 s), then every process left
    with `run` as its runtime folder."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    for pid in processes_of(run):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class Desktop:
    """Xvfb, private session and system buses, stand-in BlueZ and notifications (and logind), as nobody."""

    def __init__(self, program, mocks, logind=False, threshold=-70, delay=5, installed_services=False):
        program, mocks = os.path.abspath(program), os.path.abspath(mocks)
        self.processes = []
        self.outputs = []
        self.walker = None
        self.connections = {}
        self.stop_walking = threading.Event()
        self.session = self.system = self.display = None
        self.logind = logind
        self.installed_services = installed_services
        self.root = tempfile.mkdtemp(prefix='varnel-lockers-')
        os.chmod(self.root, 0o755)
        self.run = os.path.join(self.root, 'run')
        self.home = os.path.join(self.root, 'home')
        self.services = os.path.join(self.root, 'services')
        os.makedirs(self.run, mode=0o700)
        for folder in ('config/tolvane.varnel', 'state'):
            os.makedirs(os.path.join(self.home, folder))
        os.makedirs(self.services)
        os.makedirs(os.path.join(self.root, 'system-services'))
        # The program and its views' library side by side, where nobody can read them.
        bin_dir = os.path.join(self.root, 'bin')
        os.makedirs(bin_dir)
        self.program = os.path.join(bin_dir, 'varnel')
        shutil.copy(program, self.program)
        shutil.copy(os.path.join(os.path.dirname(program), 'libvarnel_quick.so'), bin_dir)
        self.store_settings(threshold, delay)
        for path in (self.run, self.home):
            subprocess.run(['chown', '-R', f'{USER}:{USER}', path], check=True)
        try:
            self.start_display()
            self.system = self.start_bus('system', os.path.join(self.root, 'system-services'))
            self.session = self.start_bus('session', self.services)
            self.start_mock(self.system, ['--template', os.path.join(mocks, 'bluez.py')], 'org.bluez')
            bluez = self.object(self.system, 'org.bluez', '/')
            bluez.AddAdapter('hci0', 'desk', dbus_interface='org.bluez.Mock')
            self.phone = str(bluez.AddLEDevice('hci0', PHONE, 'Work iPhone', dbus_interface='org.bluez.Mock'))
            self.start_mock(self.session, ['--template', 'notification_daemon'], NOTIFICATIONS[0])
            if logind:
                self.start_logind()
        except Exception:
            self.close()
            raise

    # --- what runs ---

    def environment(self, **extra):
        """The environment of a process of this desktop's user: its home, display, buses and runtime folder."""
        env = {'PATH': '/usr/bin:/bin', 'HOME': self.home, 'USER': 'nobody', 'LOGNAME': 'nobody',
               'XDG_RUNTIME_DIR': self.run, 'LANG': 'C.UTF-8'}
        if self.display:
            env['DISPLAY'] = self.display
        if self.session:
            env['DBUS_SESSION_BUS_ADDRESS'] = self.session
        if self.system:
            env['DBUS_SYSTEM_BUS_ADDRESS'] = self.system
        env.update(extra)
        return env

    def start(self, argv, name, env=None, **popen):
        """Starts `argv` as nobody in a session of its own; its output goes to NAME.log in the runtime folder."""
        log = open(os.path.join(self.run, name + '.log'), 'w')
        self.outputs.append(log)
        process = subprocess.Popen(AS_USER + argv, env=env or self.environment(), stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True, cwd=self.home, **popen)
        self.processes.append(process)
        return process

    def run_as_user(self, argv, timeout=30, env=None):
        """Runs `argv` as nobody to its end: (exit status, standard output, standard error)."""
        done = subprocess.run(AS_USER + argv, env=env or self.environment(), capture_output=True, text=True,
                              timeout=timeout, cwd=self.home)
        return done.returncode, done.stdout, done.stderr

    def read(self, name):
        """What the process started as NAME has printed so far."""
        try:
            with open(os.path.join(self.run, name + '.log'), errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def alive(self, process_name):
        """The process ids of this desktop's processes whose program is called `process_name`."""
        found = []
        for pid in processes_of(self.run):
            try:
                with open(f'/proc/{pid}/comm') as f:
                    if f.read().strip() == process_name[:15]:
                        found.append(pid)
            except OSError:
                pass
        return found

    def close(self):
        self.stop_walking.set()
        if self.walker:
            self.walker.join(10)
        # With what they started: the lockers' helpers, activated services.
        end_processes(self.processes, self.run)
        for connection in self.connections.values():
            connection.close()
        for log in self.outputs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    # --- the display and the buses ---

    def start_display(self):
        """Xvfb on a free display number that other jobs are unlikely to take at the same time, and never :0,
        which X programs started without DISPLAY (xdg-screensaver, say) fall back to. Xvfb writes the number
        to a pipe once it takes clients; -noreset keeps it from starting over when its last client leaves."""
        for _ in range(10):
            number = random.randrange(200, 900)
            if os.path.exists(f'/tmp/.X{number}-lock') or os.path.exists(f'/tmp/.X11-unix/X{number}'):
                continue
            read, write = os.pipe()
            xvfb = self.start(['Xvfb', f':{number}', '-displayfd', str(write), '-screen', '0', '1280x800x24',
                               '-nolisten', 'tcp', '-noreset'], 'xvfb', pass_fds=(write,))
            os.close(write)
            said = b''
            end = time.monotonic() + LIMIT
            while not said.endswith(b'\n') and time.monotonic() < end:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                said += chunk
            os.close(read)
            if said.strip().isdigit():
                self.display = ':' + said.decode().strip()
                return
            xvfb.wait(10)  # the number was taken after all: another
        raise RuntimeError('Xvfb did not start:\n' + self.read('xvfb'))

    def start_bus(self, name, services):
        socket = os.path.join(self.run, name + '-bus')
        config = os.path.join(self.root, name + '-bus.conf')
        with open(config, 'w') as f:
            config_text = BUS_CONFIG.format(type=name, socket=socket, services=services)
            if name == 'session' and self.installed_services:
                # As a desktop's session bus: what the machine has installed is activatable too.
                config_text = config_text.replace('</servicedir>', '</servicedir>\n  <standard_session_servicedirs/>')
            f.write(config_text)
        # Services it activates get this environment and the bus's own address.
        self.start(['dbus-daemon', '--config-file=' + config, '--nofork'], name + '-bus')
        if not wait_for(lambda: os.path.exists(socket)):
            raise RuntimeError(f'no {name} bus:\n' + self.read(name + '-bus'))
        return 'unix:path=' + socket

    def bus(self, address):
        """The test's own connection to one of the buses (one per bus, for the test's main thread)."""
        if address not in self.connections:
            self.connections[address] = dbus.bus.BusConnection(address)
        return self.connections[address]

    def object(self, address, name, path):
        return self.bus(address).get_object(name, path, introspect=False)

    def names(self, address):
        try:
            return [str(n) for n in self.bus(address).list_names()]
        except dbus.DBusException:
            return []

    def activatable(self, name, program):
        """Makes `name` activatable on the session bus by the executable `program` (its full text); each
        activation leaves a line in the file `activated(name)` reads."""
        script = os.path.join(self.root, 'activate-' + name)
        marker = os.path.join(self.run, 'activated-' + name)
        with open(script, 'w') as f:
            f.write(f'#!/bin/sh\necho activated >> {marker}\nexec /usr/bin/python3 - <<"END"\n{program}\nEND\n')
        os.chmod(script, 0o755)
        with open(os.path.join(self.services, name + '.service'), 'w') as f:
            f.write(f'[D-BUS Service]\nName={name}\nExec={script}\n')

    def activated(self, name):
        """How many times `name` was activated."""
        try:
            with open(os.path.join(self.run, 'activated-' + name)) as f:
                return len(f.read().split())
        except OSError:
            return 0

    # --- stand-in services ---

    def start_mock(self, address, arguments, name):
        """python-dbusmock on one of the buses (`arguments` as for `python3 -m dbusmock`)."""
        env = self.environment(DBUS_SESSION_BUS_ADDRESS=address)
        log = name + ('.system' if address == self.system else '.session')
        process = self.start(['/usr/bin/python3', '-m', 'dbusmock', '--session'] + arguments, log, env)
        if not wait_for(lambda: name in self.names(address)):
            raise RuntimeError(f'no {name}:\n' + self.read(log))
        return process

    def start_logind(self):
        self.start_mock(self.system, ['--template', 'logind'], LOGIN1)
        manager = self.object(self.system, LOGIN1, '/org/freedesktop/login1')
        manager.AddSession('c1', 'seat0', dbus.UInt32(USER), 'nobody', True, dbus_interface=MOCK)
        for method, signature, code in (
                # Whoever asks is in c1 (xss-lock and mate-screensaver look their session up by process).
                ('GetSessionByPID', 'u', f'ret = "{SESSION}"'),
                ('GetSession', 's', 'ret = "/org/freedesktop/login1/session/" + '
                                    '("c1" if args[0] in ("", "self", "auto") else args[0])'),
                # As logind does: the session is told to lock (loginctl lock-session asks for "" or c1).
                ('LockSession', 's', f'objects["{SESSION}"].EmitSignal("org.freedesktop.login1.Session", '
                                     '"Lock", "", [])')):
            manager.AddMethod('org.freedesktop.login1.Manager', method, signature,
                              'o' if method.startswith('Get') else '', code, dbus_interface=MOCK)

    def calls(self, address, name, path, method):
        """The calls of `method` a dbusmock object has had: [(time, [arguments])]."""
        try:
            return [(float(t), list(args)) for t, args in
                    self.object(address, name, path).GetMethodCalls(method, dbus_interface=MOCK)]
        except dbus.DBusException:
            return []

    def logged(self, address, name):
        """The calls a dbusmock service started by `start_mock` has logged, in order: [(time, 'Method args')]."""
        calls = []
        for line in self.read(name + ('.system' if address == self.system else '.session')).splitlines():
            when, _, call = line.partition(' ')
            try:
                calls.append((float(when), call))
            except ValueError:
                pass
        return calls

    def locked_hint(self):
        return bool(self.object(self.system, LOGIN1, SESSION).Get(
            'org.freedesktop.login1.Session', 'LockedHint', dbus_interface=dbus.PROPERTIES_IFACE))

    def notifications(self, title):
        """The Notify calls with this title: [arguments]."""
        return [args for _, args in self.calls(self.session, *NOTIFICATIONS, 'Notify') if str(args[3]) == title]

    def critical(self, title):
        """The notifications with this title sent as critical (urgency 2)."""
        return [args for args in self.notifications(title) if int(args[6].get('urgency', 1)) == 2]

    # --- the program and the phone ---

    def store_settings(self, threshold, delay):
        """The settings a previous run stored: the phone watched, at `threshold` dBm and `delay` s."""
        settings = {'enabled': True,
                    'devices': [{'id': PHONE_ID, 'name': 'Work iPhone', 'kind': 'phone', 'paused': False}],
                    'modes': [{'id': DESK, 'name': 'Desk', 'threshold': threshold, 'delay': delay,
                               'builtIn': True}],
                    'selectedMode': DESK, 'lockDay': '2026-01-05', 'lockCount': 0, 'locationsVersion': 2}
        with open(os.path.join(self.home, 'config', 'tolvane.varnel', 'settings.v1'), 'w') as f:
            json.dump(settings, f)

    def varnel(self, *arguments):
        """Starts the program on this desktop (XDG_SESSION_ID=c1 when there is a logind)."""
        env = self.environment(XDG_CONFIG_HOME=os.path.join(self.home, 'config'),
                               XDG_STATE_HOME=os.path.join(self.home, 'state'))
        if self.logind:
            env['XDG_SESSION_ID'] = 'c1'
        return self.start([self.program] + list(arguments), 'varnel', env)

    def log(self):
        """The program's log."""
        try:
            with open(os.path.join(self.home, 'state', 'varnel', 'Varnel.log'), errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def walk_away(self, near=-55, far=-95, after=6.0):
        """The phone advertises twice a second once the program scans: `near` until it has been connected for
        `after` seconds, then `far`."""
        def advertise():
            bus = dbus.bus.BusConnection(self.system)  # a connection of this thread's own
            bluez = bus.get_object('org.bluez', '/', introspect=False)
            connected = None
            while not self.stop_walking.wait(0.5):
                log = self.log()
                if 'Scanning on' not in log:
                    continue
                if connected is None and 'Connected Work iPhone' in log:
                    connected = time.monotonic()
                rssi = far if connected is not None and time.monotonic() - connected > after else near
                try:
                    bluez.Advertise(self.phone, dbus.Int16(rssi), dbus.UInt16(0x004C), dbus.ByteArray(b'\x10\x05'),
                                    dbus_interface='org.bluez.Mock')
                except dbus.DBusException:
                    pass
            bus.close()
        self.walker = threading.Thread(target=advertise, daemon=True)
        self.walker.start()
