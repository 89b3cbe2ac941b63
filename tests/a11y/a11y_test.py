#!/usr/bin/python3
"""The program as a screen reader meets it: on a virtual X11 desktop whose session bus has the accessibility
bus (at-spi2-core), the panel (opened over the session bus), the settings and the learn window (reached with
the keyboard from the panel's "Learn My Range…") are read over AT-SPI with pyatspi. Every control has a name
and its role, switches and segments say whether they are checked, and the texts that carry information are
there to be read.

    a11y_test.py PROGRAM MOCKS_DIR
"""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'lockers'))
from desktop import Desktop, wait_for  # noqa: E402

PROGRAM = MOCKS = None
TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'tree.py')
CONTROLS = {'push button', 'check box', 'radio button', 'combo box', 'toggle button', 'menu item'}
APP = ('tolvane.varnel', '/tolvane/varnel')


class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        # As a desktop's session bus: at-spi2-core's org.a11y.Bus is activatable, and up before the program.
        self.d = Desktop(PROGRAM, MOCKS, installed_services=True)
        self.addCleanup(self.d.close)
        self.d.object(self.d.session, 'org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
        # What a screen reader asks of Qt; the stand-in desktop has no settings service to say it.
        env = self.d.environment(XDG_CONFIG_HOME=os.path.join(self.d.home, 'config'),
                                 XDG_STATE_HOME=os.path.join(self.d.home, 'state'),
                                 QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
        self.d.start([self.d.program], 'varnel', env)
        self.assertTrue(wait_for(lambda: APP[0] in self.d.names(self.d.session)), self.d.read('varnel'))

    def windows(self):
        status, out, err = self.d.run_as_user(['/usr/bin/python3', TREE, 'Varnel'], timeout=60)
        return {w['title']: w['objects'] for w in json.loads(out)} if status == 0 else {}

    def window(self, title, ready):
        """The window of that title once `ready` holds of its objects."""
        found = wait_for(lambda: (lambda w: w if title in w and ready(w[title]) else None)(self.windows()))
        self.assertTrue(found, f'no {title}\n' + self.d.read('varnel'))
        return [o for o in found[title] if 'showing' in o['states']]

    def check_controls(self, objects):
        controls = [o for o in objects if o['role'] in CONTROLS]
        self.assertTrue(controls)
        for o in controls:
            self.assertTrue(o['name'].strip(), o)
            self.assertIn('focusable', o['states'], o)
        return {o['name']: o for o in controls}

    def test_every_control_is_named_and_every_text_is_there(self):
        d = self.d
        d.object(d.session, *APP).OpenPanel(dbus_interface='tolvane.varnel.App')
        panel = self.window('Varnel', lambda objects: any(o['name'] == 'Pause Work iPhone' for o in objects))
        controls = self.check_controls(panel)
        for name in ('Low power', 'Protection', 'Pause Work iPhone', 'Edit Work iPhone', 'Add Device',
                     'Location: Desk', 'Smaller range', 'Larger range', 'Lock sooner', 'Lock later',
                     'Learn My Range…', 'Pause', 'Settings'):
            self.assertIn(name, controls)
        self.assertEqual(controls['Protection']['role'], 'check box')
        self.assertIn('checked', controls['Protection']['states'])
        self.assertNotIn('checked', controls['Low power']['states'])
        texts = {o['name'] for o in panel if o['role'] == 'label'}
        for text in ('Work iPhone', '– dBm', 'Lock range: -70 dBm', 'Lock after: 5s'):
            self.assertIn(text, texts)
        self.assertTrue(texts & {'Searching…', 'Devices away', 'Protected'}, texts)

        d.object(d.session, *APP).OpenSettings(dbus_interface='tolvane.varnel.App')
        settings = self.window('Varnel Settings', lambda objects: len(objects) > 3)
        controls = self.check_controls(settings)
        for name, checked in (('Start at login', False), ('Lock if Bluetooth turns off', True),
                              ('Warn before locking', False), ('Off', False), ('On', False), ('Auto', True)):
            self.assertEqual('checked' in controls[name]['states'], checked, controls[name])
        self.assertIn('Low power checks every', controls)
        self.assertTrue(any(o['name'].startswith('Version ') for o in settings), settings)

        # The learn window, from the panel's button by the keyboard: Tab until the screen reader hears that
        # button focused, then Space.
        d.object(d.session, *APP).OpenPanel(dbus_interface='tolvane.varnel.App')
        for _ in range(20):
            d.run_as_user(['xdotool', 'key', 'Tab'])
            time.sleep(0.3)
            if any(o['name'] == 'Learn My Range…' and 'focused' in o['states'] for o in self.windows()['Varnel']):
                break
        d.run_as_user(['xdotool', 'key', 'space'])
        learn = self.window('Learn My Range', lambda objects: len(objects) > 3)
        controls = self.check_controls(learn)
        self.assertEqual(set(controls), {'Cancel', 'Start Walking'})
        texts = {o['name'] for o in learn if o['role'] == 'label'}
        self.assertIn('Learn My Range', texts)
        self.assertIn('for Desk', texts)
        self.assertTrue(any('Walk to every spot' in t for t in texts), texts)


if __name__ == '__main__':
    PROGRAM, MOCKS = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
