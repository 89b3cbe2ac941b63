#!/usr/bin/python3
"""Reads one application's windows as a screen reader does, over AT-SPI, and prints them as JSON: for each
window its title and every object in it (role, name, states, text, depth). With BUTTON, presses the push
button of that name through its action instead, as a screen reader does, and prints whether it found it.

    tree.py APPLICATION_NAME [BUTTON]
"""
import json
import sys

import pyatspi


def walk(accessible, depth, found):
    found.append((accessible, depth))
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, found)


def describe(accessible, depth):
    entry = {'role': accessible.getRoleName(), 'name': accessible.name or '', 'depth': depth,
             'states': sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())}
    try:
        text = accessible.queryText()
        entry['text'] = text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    return entry


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    windows = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != sys.argv[1]:
            continue
        for w in range(app.childCount):
            found = []
            walk(app.getChildAtIndex(w), 0, found)
            windows.append(found)
    if len(sys.argv) > 2:
        button = next((a for found in windows for a, _ in found
                       if a.getRoleName() == 'push button' and a.name == sys.argv[2]), None)
        if button is not None:
            action = button.queryAction()
            action.doAction(next(i for i in range(action.nActions) if action.getName(i) == 'Press'))
        json.dump(button is not None, sys.stdout)
        return
    json.dump([{'title': found[0][0].name, 'objects': [describe(a, d) for a, d in found]} for found in windows],
              sys.stdout, indent=1)


if __name__ == '__main__':
    main()
