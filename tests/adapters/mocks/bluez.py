'''bluetoothd for the adapter tests: python-dbusmock's bluez5 template, plus LE devices that advertise
with manufacturer data, links whose properties follow Connect and Disconnect, a GATT Device Information
service with a model number, and faults on request. Everything is driven through org.bluez.Mock.
'''

# The base template's methods (AddAdapter, RemoveAdapter, AddDevice, ...) and names.
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import
from dbusmock.templates import bluez5 as base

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
