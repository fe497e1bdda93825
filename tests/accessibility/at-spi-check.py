#!/usr/bin/python3
"""Drives the real Quorvendale window through the AT-SPI bus, as a screen reader
does: logs in with the keyboard's own means (text set through the accessible text
interface, buttons pressed through their accessible action), opens every screen from
the menus and checks that each control a user can reach is announced with a name
and can take the keyboard focus.

Run by at-spi-check.sh, which provides the display, the session bus and a database.
With SCREENSHOT_DIR set, a picture of the whole screen is taken of each screen. The
program's output goes to QV_A11Y_PROGRAM_LOG when that is set.
"""
import os
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
PASSWORD = os.environ["QUORVENDALE_ADMIN_PASSWORD"]
SCREENSHOT_DIR = os.environ.get("SCREENSHOT_DIR")
PROGRAM_LOG = os.environ.get("QV_A11Y_PROGRAM_LOG")
program = None  # the running Quorvendale, watched while waiting

# Roles a user operates; each must carry a name a screen reader can say.
OPERATED = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LIST,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_DATE_EDITOR,
}
# Inside these the children are cells or entries, named by their own text.
NOT_DESCENDED = {pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU}

problems = []
seen = []  # controls of screens still open are reported once


def wait_for(what, find, timeout=40):
    end = time.time() + timeout
    while time.time() < end:
        # A program that has ended will never show what is waited for: say so at once.
        if program is not None and program.poll() is not None:
            raise SystemExit(f"at-spi-check: the program exited (status {program.returncode}) "
                             f"while waiting for {what}")
        try:
            found = find()
        except GLib.GError:
            # Windows come and go while the program moves from screen to screen.
            found = None
        if found is not None:
            return found
        time.sleep(0.3)
    raise SystemExit(f"at-spi-check: timed out waiting for {what}")


def walk(node):
    yield node
    if node.getRole() in NOT_DESCENDED:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def walk_all(node):
    yield node
    for index in range(node.childCount if node is not None else 0):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk_all(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def application():
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.lower() == "quorvendale":
                return app
        return None
    return wait_for("the program on the accessibility bus", find)


def named(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name and showing(node):
            return node
    return None


def check_controls(screen, root):
    checked = 0
    for node in walk(root):
        if node.getRole() not in OPERATED or not showing(node):
            continue
        checked += 1
        label = f"{screen}: {node.getRoleName()}"
        if node in seen:
            continue
        seen.append(node)
        if not node.name.strip():
            problems.append(f"{label} without a name (description: {node.description!r})")
        elif node.getRole() not in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM) and not node.getState().contains(
                pyatspi.STATE_FOCUSABLE):
            problems.append(f"{label} \"{node.name}\" cannot take the keyboard focus")
    print(f"{screen}: {checked} controls checked")


def screenshot(name):
    if SCREENSHOT_DIR:
        if shutil.which("import") is None:
            raise SystemExit("at-spi-check: SCREENSHOT_DIR needs ImageMagick's import, which is not installed")
        time.sleep(0.8)
        subprocess.run(["import", "-window", "root", os.path.join(SCREENSHOT_DIR, name + ".png")], check=False)


def press(node):
    node.queryAction().doAction(0)


# The results screen's menus: each found under its button, opened through the
# button's action, and every item of it named and shown.
RESULTS_MENUS = {"Export…": 4, "Print…": 6}


def check_results_menus(app, menu_bar):
    search = next((n for n in walk_all(menu_bar)
                   if n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == "Search Client"), None)
    press(search)
    press(wait_for("the search button", lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "Search")))
    for button_name, count in RESULTS_MENUS.items():
        # The pipeline has an Export button of its own, without a menu.
        button = wait_for(f"the {button_name} button of the results", lambda: next(
            (n for n in walk(app) if n.name == button_name and showing(n) and n.childCount > 0), None))
        press(button)
        items = wait_for(f"the {button_name} menu", lambda: [
            n for n in walk_all(button) if n.getRole() == pyatspi.ROLE_MENU_ITEM and showing(n)] or None, 10)
        names = [item.name for item in items if item.name.strip()]
        if len(names) != count:
            problems.append(f"menu of {button_name}: {len(names)} named items of {count} ({names})")
        menu = items[0].parent
        # Escape closes it, as a user would.
        pyatspi.Registry.generateKeyboardEvent(0xff1b, None, pyatspi.KEY_SYM)
        wait_for(f"the {button_name} menu to close", lambda: None if showing(menu) else True, 10)
    print(f"results menus: {', '.join(RESULTS_MENUS)} with their items")


def main():
    global program
    log = open(PROGRAM_LOG, "ab") if PROGRAM_LOG else None
    program = subprocess.Popen([PROGRAM], stdout=log, stderr=subprocess.STDOUT if log else None)
    try:
        app = application()
        login = wait_for("the login window", lambda: named(app, pyatspi.ROLE_PASSWORD_TEXT, "Password"))
        check_controls("login", app)
        screenshot("login")
        named(app, pyatspi.ROLE_TEXT, "Username").queryEditableText().setTextContents("admin")
        login.queryEditableText().setTextContents(PASSWORD)
        press(named(app, pyatspi.ROLE_PUSH_BUTTON, "Enter"))

        menu_bar = wait_for("the main window's menus", lambda: next(
            (n for n in walk(app) if n.getRole() == pyatspi.ROLE_MENU_BAR and showing(n)), None))
        check_controls("main window", app)
        screenshot("main")
        # Each screen from its menu item; menus are opened through the bar's items.
        for menu_name, item_name, screen in [
            ("Client", "Add Client", "Add Client"),
            ("Client", "Search Client", "Search Client"),
            (None, "Pipeline", "Pipeline"),
            ("Tools", "Options", "Options"),
            ("Tools", "User Accounts", "User Accounts"),
        ]:
            top = next((n for n in walk(menu_bar) if n.name == (menu_name or item_name)), None)
            item = top if not menu_name else next(
                (n for n in walk_all(top) if n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == item_name), None)
            if item is None:
                problems.append(f"menu item {item_name} not found")
                continue
            press(item)
            time.sleep(1.5)
            check_controls(screen, app)
            screenshot(screen.replace(" ", "-").lower())
        check_results_menus(app, menu_bar)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()

    for problem in problems:
        print("at-spi-check:", problem)
    if problems:
        raise SystemExit(1)
    print("at-spi-check: every control is named and reachable")


main()
