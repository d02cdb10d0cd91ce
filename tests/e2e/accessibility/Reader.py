"""What a screen reader finds in the program and does with it, through the accessibility bus
(AT-SPI), for AccessibilityUnderX.sh. Each command prints what it found and exits with 1 and the
reason when the window is not as a reader needs it.

    Reader.py tree                   the main window's buttons, values and note grid
    Reader.py press NAME             presses the button of that name through its action
    Reader.py tempo-after-press NAME VALUE
                                     presses the button, then waits for the tempo to read VALUE
    Reader.py settings               opens the MIDI settings through its button and reads the
                                     dialog's fields
"""
import re
import sys
import time

import pyatspi

# The main window's title, whatever song it names and whether it has unsaved changes:
# "Vortiplex 1.0", "Vortiplex 1.0*", "beat.Vortiplex* - Vortiplex 1.0".
MAIN_TITLE = re.compile(r"(.+ - )?Vortiplex 1\.0\*?")
SETTINGS_TITLE = re.compile(re.escape("Alter MIDI input / output settings"))
BUTTONS = ["New song", "Open song", "Save song", "MIDI settings", "Help", "Program down",
           "Program up", "Tempo down", "Tempo up", "A bar less", "A bar more"] + \
          ["Velocity %d" % k for k in range(1, 11)] + \
          ["Previous loop", "Next loop", "Play", "Stop"]
SETTINGS_FIELDS = ["Output device", "Output channel", "Input device", "Input channel",
                   "First control note", "JACK transport"]
WAIT_SECONDS = 10


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def program():
    # A loaded machine may take a while to bring the program onto the bus.
    deadline = time.time() + WAIT_SECONDS
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "vortiplex":
                return app
        time.sleep(0.1)
    fail("the program is not on the accessibility bus")


def window(title):
    deadline = time.time() + WAIT_SECONDS
    while time.time() < deadline:
        for frame in program():
            if frame is not None and title.fullmatch(frame.name):
                return frame
        time.sleep(0.1)
    fail("no window titled %r" % title.pattern)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name, role=None):
    for node in walk(root):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    fail("nothing named %r (role %r) in %r" % (name, role, root.name))


def press(name):
    button = find(window(MAIN_TITLE), name, pyatspi.ROLE_PUSH_BUTTON)
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("%r has no press action, only %r" % (name, names))
    action.doAction(names.index("Press"))
    print("pressed %s" % name)


def tree():
    main = window(MAIN_TITLE)
    if main.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
        fail("the main window is a %s" % main.getRoleName())
    for name in BUTTONS:
        button = find(main, name, pyatspi.ROLE_PUSH_BUTTON)
        states = button.getState()
        if states.contains(pyatspi.STATE_PRESSED):
            fail("%r shows pressed at rest" % name)
    chosen = find(main, "Velocity 6").getState()
    if not chosen.contains(pyatspi.STATE_CHECKED):
        fail("the chosen velocity is not told as checked")
    tempo = find(main, "Tempo")
    if tempo.description != "240 beats a minute":
        fail("the tempo reads %r" % tempo.description)
    if tempo.queryValue().currentValue != 240:
        fail("the tempo's value is %r" % tempo.queryValue().currentValue)
    loop = find(main, "Current loop")
    if loop.description != "Loop 1 of 1, 1 bar":
        fail("the loop reads %r" % loop.description)
    grid = find(main, "Notes")
    if grid.getRole() not in (pyatspi.ROLE_IMAGE, pyatspi.ROLE_CANVAS):
        fail("the note grid is a %s" % grid.getRoleName())
    if "Loop 1 of 1" not in grid.description:
        fail("the note grid says %r" % grid.description)
    for name in ("Notes shown", "Steps shown"):
        find(main, name, pyatspi.ROLE_SCROLL_BAR)
    print("%d buttons, tempo %r, loop %r, grid %r" % (len(BUTTONS), tempo.description,
                                                       loop.description, grid.description))


def tempo_after_press(name, value):
    press(name)
    tempo = find(window(MAIN_TITLE), "Tempo")
    wanted = "%s beats a minute" % value
    deadline = time.time() + WAIT_SECONDS
    while time.time() < deadline:
        if tempo.description == wanted and tempo.queryValue().currentValue == int(value):
            print("the tempo reads %r" % tempo.description)
            return
        time.sleep(0.1)
    fail("the tempo reads %r, value %r" % (tempo.description, tempo.queryValue().currentValue))


def settings():
    press("MIDI settings")
    dialog = window(SETTINGS_TITLE)
    for name in SETTINGS_FIELDS:
        field = find(dialog, name)
        print("%s: %s" % (name, field.getRoleName()))


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "tree":
        tree()
    elif command == "press" and len(argv) == 3:
        press(argv[2])
    elif command == "tempo-after-press" and len(argv) == 4:
        tempo_after_press(argv[2], argv[3])
    elif command == "settings":
        settings()
    else:
        fail("usage: Reader.py tree | press NAME | tempo-after-press NAME VALUE | settings")


if __name__ == "__main__":
    main(sys.argv)
