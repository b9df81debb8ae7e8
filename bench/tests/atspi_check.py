"""Reads the real OmniumTest through AT-SPI as a screen reader does: finds its frame, reads the
fields, labels and buttons, types a constructor into Edit2, presses a button by its action,
and reads the fields and the report that follow. Prints the tree as it is read; fails where a
field's text reads '' or a part is missing.

Run on an X display with a D-Bus session: python3 atspi_check.py path/to/OmniumTest
"""
import os
import subprocess
import sys
import time

import pyatspi


def wait_for(what, find, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    sys.exit(f"atspi_check: {what} not found within {seconds} s")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "OmniumTest":
            return app
    return None


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def text_of(node, length=None):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    count = text.characterCount
    return text.getText(0, count if length is None else min(count, length)), count


def by_name(frame, role, name):
    for node, _ in walk(frame):
        if node.getRoleName() == role and node.name == name:
            return node
    sys.exit(f"atspi_check: no {role} named {name!r}")


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        sys.exit(f"atspi_check: {button.name!r} has no press action, only {names}")
    action.doAction(names.index("Press"))


def show_tree(frame):
    for node, depth in walk(frame):
        read = text_of(node, 40)
        shown = "" if read is None else f" text[{read[1]}]={read[0]!r}"
        print(f"{'  ' * depth}{node.getRoleName()} {node.name!r}{shown}")


def main():
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([sys.argv[1]], env=environment)
    try:
        app = wait_for("the application OmniumTest", application)
        frame = wait_for("its frame", lambda: next(
            (w for w in app if w is not None and w.getRoleName() == "frame"), None))
        if frame.name != "Omnium - test":
            sys.exit(f"atspi_check: the frame is named {frame.name!r}")

        fields = {
            "Numbers range": None,
            "Given set constructor": None,
            "Corrected, proceeded constructor": None,
            "Reconstructed set constructor": None,
            "Given set in the omnium format": None,
        }
        for name in fields:
            fields[name] = by_name(frame, "text", name)
        capacity = by_name(frame, "label", "Capacity of the current set")
        capacity_text = text_of(capacity)
        if not capacity_text or "sets members" not in capacity_text[0]:
            sys.exit(f"atspi_check: the capacity label reads {capacity_text!r}")

        # Typed by assistive technology, then the button pressed by its action.
        fields["Given set constructor"].queryEditableText().insertText(0, "0,9, 66", 7)
        press(by_name(frame, "push button", "Reconstruct  set from a given constructor"))
        expected = {
            "Given set constructor": "0,9, 66",
            "Corrected, proceeded constructor": "0,9,66",
            "Reconstructed set constructor": "[0,9,66]",
        }
        for name, text in expected.items():
            try:
                wait_for(f"{name!r} reading {text!r}", lambda: text_of(fields[name])[0] == text)
            except SystemExit:
                sys.exit(f"atspi_check: {name!r} reads {text_of(fields[name])!r}, not {text!r}")
            count = text_of(fields[name])[1]
            if count != len(text):
                sys.exit(f"atspi_check: {name!r} counts {count} characters")
        omnium = text_of(fields["Given set in the omnium format"])
        if not omnium or not omnium[0]:
            sys.exit(f"atspi_check: the omnium format field reads {omnium!r}")

        report = by_name(frame, "text", "Tests results")
        read = wait_for("the report's entry", lambda: "On the basis of a set constructor" in (
            text_of(report) or ("", 0))[0] and text_of(report))
        if not read[0].startswith("Tests results"):
            sys.exit(f"atspi_check: the report reads {read[0][:80]!r}")
        show_tree(frame)
        print("atspi_check: the fields, the labels, a button and the report read as shown")
    finally:
        program.terminate()
        program.wait(timeout=10)


if __name__ == "__main__":
    main()
