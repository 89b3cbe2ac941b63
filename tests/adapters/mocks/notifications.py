'''A notification server for the adapter tests whose answers the test controls: Notify is answered only
when the test calls Answer on org.freedesktop.Notifications.Mock, or never. With the parameter "refuse"
true, every Notify is refused at once with the notification's body as the error message.
CloseNotification answers at once, also while answers to Notify are held.
'''

import dbus
import dbus.service

BUS_NAME = 'org.freedesktop.Notifications'
MAIN_OBJ = '/org/freedesktop/Notifications'
MAIN_IFACE = 'org.freedesktop.Notifications'
MOCK_IFACE = 'org.freedesktop.Notifications.Mock'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.next_id = 1
    mock.refuse = bool(parameters.get('refuse', False))
    mock.held = []


@dbus.service.method(MAIN_IFACE, in_signature='susssasa{sv}i', out_signature='u',
                     async_callbacks=('answer', 'fail'))
def Notify(self, _app, replaces, _icon, _summary, body, _actions, _hints, _timeout, answer, fail):
    if self.refuse:
        fail(dbus.exceptions.DBusException(body, name='org.freedesktop.DBus.Error.Failed'))
        return
    name = replaces
    if not name:
        name = self.next_id
        self.next_id += 1
    self.held.append(lambda: answer(dbus.UInt32(name)))


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def CloseNotification(self, _name):
    pass


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Answer(self):
    '''Answers the held Notify calls, in the order they came.'''
    held, self.held = self.held, []
    for send in held:
        send()
