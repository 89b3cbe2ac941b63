'''The user's systemd manager for the adapter tests: python-dbusmock's systemd template plus the unit-file
methods. Unit files are known from the parameter "units" (name to state) and from the folder
"unit_dir", read again on Reload, as the real manager does. "fail" makes every change fail with that
message.
'''

import os

import dbus

# The base template's methods and names.
from dbusmock.templates.systemd import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import
from dbusmock.templates import systemd as base

NO_SUCH_UNIT = 'org.freedesktop.systemd1.NoSuchUnit'


def load(mock, parameters):
    base.load(mock, parameters)
    mock.unit_files = dict(parameters.get('units', {}))
    mock.unit_dir = parameters.get('unit_dir', '')
    mock.failure = parameters.get('fail', '')


def _known(self, name):
    if name not in self.unit_files:
        raise dbus.exceptions.DBusException(f'Unit file {name} does not exist.', name=NO_SUCH_UNIT)


def _refuse(self):
    if self.failure:
        raise dbus.exceptions.DBusException(self.failure, name='org.freedesktop.DBus.Error.AccessDenied')


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='s')
def GetUnitFileState(self, name):
    _known(self, str(name))
    return self.unit_files[str(name)]


@dbus.service.method(MAIN_IFACE, in_signature='asbb', out_signature='ba(sss)')
def EnableUnitFiles(self, files, _runtime, _force):
    _refuse(self)
    for name in files:
        _known(self, str(name))
        self.unit_files[str(name)] = 'enabled'
    return (True, [])


@dbus.service.method(MAIN_IFACE, in_signature='asb', out_signature='a(sss)')
def DisableUnitFiles(self, files, _runtime):
    _refuse(self)
    for name in files:
        _known(self, str(name))
        self.unit_files[str(name)] = 'disabled'
    return []


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='')
def Reload(self):
    if self.unit_dir and os.path.isdir(self.unit_dir):
        for name in os.listdir(self.unit_dir):
            if name.endswith('.service'):
                self.unit_files.setdefault(name, 'disabled')
