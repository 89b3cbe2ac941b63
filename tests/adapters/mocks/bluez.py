'''bluetoothd for the adapter tests: python-dbusmock's bluez5 template, plus LE devices that advertise
with manufacturer data, links whose properties follow Connect and Disconnect, a GATT Device Information
service with a model number, and faults on request; for the benchmarks, a crowd of phones that advertise
and rotate their addresses. Everything is driven through org.bluez.Mock.
'''

# The base template's methods (AddAdapter, RemoveAdapter, AddDevice, ...) and names.
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import
from dbusmock.templates import bluez5 as base

import random
import time

from gi.repository import GLib

GATT_SERVICE_IFACE = 'org.bluez.GattService1'
GATT_CHARACTERISTIC_IFACE = 'org.bluez.GattCharacteristic1'
DEVICE_INFORMATION = '0000180a-0000-1000-8000-00805f9b34fb'
MODEL_NUMBER = '00002a24-0000-1000-8000-00805f9b34fb'


def load(mock, parameters):
    base.load(mock, parameters)


def _emit(obj, interface, changed):
    obj.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as', [interface, changed, []])


def _update(device, changed):
    for name, value in changed.items():
        device.props[DEVICE_IFACE][name] = value
    _emit(device, DEVICE_IFACE, changed)


def _manager():
    return mockobject.objects['/']


def _link_up(device):
    _update(device, {'Connected': dbus.Boolean(True)})
    # BlueZ resolves the services after the link is up, in a change of its own.
    if device.gatt:
        _update(device, {'ServicesResolved': dbus.Boolean(True)})


def _link_down(device):
    _update(device, {'Connected': dbus.Boolean(False), 'ServicesResolved': dbus.Boolean(False)})


@dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='')
def LEConnect(device):
    if device.connect_error:
        message, device.connect_error = device.connect_error, None
        raise dbus.exceptions.DBusException(message, name='org.bluez.Error.Failed')
    if device.props[DEVICE_IFACE]['Connected']:
        raise dbus.exceptions.DBusException('Already Connected', name='org.bluez.Error.AlreadyConnected')
    _link_up(device)


@dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='')
def LEDisconnect(device):
    if not device.props[DEVICE_IFACE]['Connected']:
        raise dbus.exceptions.DBusException('Not Connected', name='org.bluez.Error.NotConnected')
    _link_down(device)


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sss', out_signature='s')
def AddLEDevice(self, adapter_name, address, name):
    '''A device BlueZ knows but has not heard yet (no RSSI). An empty name leaves Name out.'''
    adapter_path = '/org/bluez/' + adapter_name
    path = adapter_path + '/dev_' + address.replace(':', '_').upper()
    properties = {
        'Address': dbus.String(address),
        'AddressType': dbus.String('random'),
        'Adapter': dbus.ObjectPath(adapter_path),
        'Paired': dbus.Boolean(True),
        'Connected': dbus.Boolean(False),
        'ServicesResolved': dbus.Boolean(False),
        'UUIDs': dbus.Array([], signature='s'),
    }
    if name:
        properties['Name'] = dbus.String(name)
        properties['Alias'] = dbus.String(name)
    self.AddObject(path, DEVICE_IFACE, properties, [
        ('Connect', '', '', LEConnect),
        ('Disconnect', '', '', LEDisconnect),
    ])
    device = mockobject.objects[path]
    device.connect_error = None
    device.gatt = False
    _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                          [dbus.ObjectPath(path), {DEVICE_IFACE: properties}])
    return path


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='snqay', out_signature='')
def Advertise(_self, path, rssi, company, data):
    '''One advertisement: RSSI and manufacturer data change together, as with DuplicateData.'''
    device = mockobject.objects[path]
    _update(device, {
        'RSSI': dbus.Int16(rssi),
        'ManufacturerData': dbus.Dictionary({dbus.UInt16(company): dbus.Array(data, signature='y')},
                                            signature='qv'),
    })


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='svqay', out_signature='')
def AdvertiseRssiAs(_self, path, rssi, company, data):
    '''Advertise with the RSSI in whatever D-Bus type it came in; BlueZ itself only sends int16.'''
    device = mockobject.objects[path]
    _update(device, {
        'RSSI': rssi,
        'ManufacturerData': dbus.Dictionary({dbus.UInt16(company): dbus.Array(data, signature='y')},
                                            signature='qv'),
    })


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sqay', out_signature='')
def ChangeData(_self, path, company, data):
    '''New manufacturer data without an RSSI, as bluetoothd sends it when no discovery filter asks for
    every advertisement.'''
    device = mockobject.objects[path]
    _update(device, {
        'ManufacturerData': dbus.Dictionary({dbus.UInt16(company): dbus.Array(data, signature='y')},
                                            signature='qv'),
    })


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='ss', out_signature='')
def FailNextConnect(_self, path, message):
    mockobject.objects[path].connect_error = message


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='s', out_signature='')
def DropLink(_self, path):
    '''The device ends the link from its side.'''
    _link_down(mockobject.objects[path])


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='ss', out_signature='')
def AddModelService(self, path, model):
    '''The Device Information service with a Model Number String that reads `model`.'''
    service = path + '/service000a'
    characteristic = service + '/char000b'
    service_properties = {
        'UUID': dbus.String(DEVICE_INFORMATION),
        'Device': dbus.ObjectPath(path),
        'Primary': dbus.Boolean(True),
    }
    self.AddObject(service, GATT_SERVICE_IFACE, service_properties, [])
    characteristic_properties = {
        'UUID': dbus.String(MODEL_NUMBER),
        'Service': dbus.ObjectPath(service),
        'Flags': dbus.Array(['read'], signature='s'),
    }
    value = repr(list(model.encode('utf-8')))
    self.AddObject(characteristic, GATT_CHARACTERISTIC_IFACE, characteristic_properties, [
        ('ReadValue', 'a{sv}', 'ay', f'ret = dbus.Array({value}, signature="y")'),
    ])
    for object_path, interface, properties in ((service, GATT_SERVICE_IFACE, service_properties),
                                               (characteristic, GATT_CHARACTERISTIC_IFACE,
                                                characteristic_properties)):
        _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                              [dbus.ObjectPath(object_path), {interface: properties}])
    mockobject.objects[path].gatt = True


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='s', out_signature='')
def SendMalformed(_self, path):
    '''Signals no BlueZ sends: wrong property types, wrong signatures, unknown objects.'''
    device = mockobject.objects[path]
    _emit(device, DEVICE_IFACE, {
        'RSSI': dbus.String('-40'),
        'ManufacturerData': dbus.Dictionary({dbus.UInt16(0x4C): dbus.String('not bytes')}, signature='qv'),
        'Connected': dbus.String('yes'),
    })
    device.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 's', [DEVICE_IFACE])
    _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 's', ['/org/bluez/hci0/dev_bogus'])
    _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
                          [dbus.ObjectPath('/org/bluez/hci9/dev_none'), ['org.bluez.Device1']])
    _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath('/org/bluez/hci0/dev_no_address'),
        {DEVICE_IFACE: {'Address': dbus.Int32(7), 'RSSI': dbus.Int16(-50)}}])


class _Crowd:
    '''Phones passing by, driven by a timer of the mock's own main loop so that no call per advertisement
    crosses the bus.'''

    def __init__(self, adapter_name, count, ads_per_second, seed):
        self.adapter_path = '/org/bluez/' + adapter_name
        self.random = random.Random(seed)
        self.devices = [self.add() for _ in range(count)]
        self.ads_per_second = ads_per_second
        self.rotations_per_second = 0.0
        self.next_ad = 0
        self.next_rotation = 0
        self.ads_due = 0.0
        self.rotations_due = 0.0
        self.ads = 0
        self.rotations = 0
        self.last = time.monotonic()
        self.timer = GLib.timeout_add(self.STEP_MS, self.step)

    STEP_MS = 50
    NAMES = ('iPhone', 'iPad', 'Apple Watch', 'AirPods Pro', 'MacBook Air')

    def address(self):
        # A resolvable private address: the two top bits are 01.
        first = 0x40 | self.random.randrange(0x40)
        return ':'.join(f'{b:02X}' for b in [first] + [self.random.randrange(256) for _ in range(5)])

    def add(self):
        address = self.address()
        path = self.adapter_path + '/dev_' + address.replace(':', '_')
        while path in mockobject.objects:
            address = self.address()
            path = self.adapter_path + '/dev_' + address.replace(':', '_')
        name = self.random.choice(self.NAMES)
        properties = {
            'Address': dbus.String(address),
            'AddressType': dbus.String('random'),
            'Adapter': dbus.ObjectPath(self.adapter_path),
            'Paired': dbus.Boolean(False),
            'Connected': dbus.Boolean(False),
            'ServicesResolved': dbus.Boolean(False),
            'UUIDs': dbus.Array([], signature='s'),
            'Name': dbus.String(name),
            'Alias': dbus.String(name),
            'RSSI': dbus.Int16(self.rssi()),
            'ManufacturerData': self.data(),
        }
        _manager().AddObject(path, DEVICE_IFACE, properties, [])
        _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                              [dbus.ObjectPath(path), {DEVICE_IFACE: properties}])
        return path

    def remove(self, path):
        _manager().RemoveObject(path)
        _manager().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
                              [dbus.ObjectPath(path), dbus.Array([DEVICE_IFACE], signature='s')])

    def rssi(self):
        return -95 + self.random.randrange(50)

    def data(self):
        payload = [0x10, 0x05, self.random.randrange(256), self.random.randrange(256)]
        return dbus.Dictionary({dbus.UInt16(0x004C): dbus.Array(payload, signature='y')}, signature='qv')

    def advertise(self, path):
        device = mockobject.objects[path]
        changed = {'RSSI': dbus.Int16(self.rssi()), 'ManufacturerData': self.data()}
        # Now and then the name a phone advertises changes (a shortened name, then the full one).
        if self.random.randrange(20) == 0:
            changed['Name'] = dbus.String(self.random.choice(self.NAMES))
        _update(device, changed)
        self.ads += 1

    def step(self):
        # Paced by the clock, not by the timer's count: a late turn catches up.
        now = time.monotonic()
        elapsed, self.last = now - self.last, now
        self.ads_due += elapsed * self.ads_per_second * len(self.devices)
        self.rotations_due += elapsed * self.rotations_per_second
        while self.rotations_due >= 1:
            self.rotations_due -= 1
            i = self.next_rotation % len(self.devices)
            self.next_rotation += 1
            self.remove(self.devices[i])
            self.devices[i] = self.add()
            self.rotations += 1
        while self.ads_due >= 1:
            self.ads_due -= 1
            self.advertise(self.devices[self.next_ad % len(self.devices)])
            self.next_ad += 1
        return True


_crowd = []


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sudu', out_signature='')
def StartCrowd(_self, adapter_name, count, ads_per_second, seed):
    '''`count` phones near the adapter, each advertising `ads_per_second` times a second (RSSI and
    manufacturer data, now and then a name).'''
    _crowd.append(_Crowd(adapter_name, count, ads_per_second, seed))


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='d', out_signature='')
def RotateCrowd(_self, rotations_per_second):
    '''From now on, that many times a second one phone of the crowd, each in turn, takes a new random
    address: BlueZ forgets the old device and finds a new one.'''
    _crowd[-1].rotations_per_second = rotations_per_second


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='', out_signature='tt')
def CrowdCounts(_self):
    '''Advertisements sent and addresses rotated so far.'''
    return (_crowd[-1].ads, _crowd[-1].rotations) if _crowd else (0, 0)
