"""The launcher's message boxes and the real file dialog, answered as a player would."""
import time

from .layout import CHOOSE_ISO
from .session import wait_until

MESSAGE_TITLE = "The Vandrels"
IMAGE_DIALOG = "Choose your The Vandrels (USA) Xbox ISO"


def type_into_file_dialog(session, title, path, settle=0.5):
    """Types a file's path into the open-file dialog titled `title` once it shows, and waits
    for it to close. The dialog fills its list before it takes the keyboard: `settle`."""

    def dialog():
        found = session.shown_windows(title)
        return found[0] if found else None
    window = wait_until(dialog, 30, what="the file dialog")
    time.sleep(settle)

    # Typed keys go wherever the focus is, and on a loaded machine it can stay with the
    # launcher for a moment: the dialog must be in front before a key is sent.
    def in_front():
        session.xdotool("windowfocus", "--sync", window)
        return session.foreground()[1] == title
    wait_until(in_front, 30, interval=0.5, what="the file dialog in front")
    session.xdotool("type", "--delay", "20", session.windows_path(path))
    session.xdotool("key", "Return")
    wait_until(lambda: dialog() is None, 30, what="the file dialog to close")


def choose_in_dialog(launcher, path):
    """Presses "Choose the ISO..." on the GAME page and gives the dialog the file's path."""
    launcher.click(*CHOOSE_ISO)
    type_into_file_dialog(launcher.session, IMAGE_DIALOG, path)


def answer(launcher, expected_text, button):
    """Checks the launcher's message box says `expected_text` and presses `button`."""
    text = wait_until(launcher.session.dialog_text, 30, what="the message box")
    assert text == expected_text
    for label in (button, "&" + button):
        if launcher.session.wintool("press", MESSAGE_TITLE, label)[0] == 0:
            break
    wait_until(lambda: launcher.session.dialog_text() is None, 10, what="the message box to close")
    launcher.box_answered = True


def message_box_gone(launcher):
    """Whether an answered box has left the screen. Under Wine its window stays there for a
    moment after it closed (two seconds here, longer on a loaded machine), in front of the
    launcher, and takes a click meant for the launcher below it: it is gone once the
    launcher's is the only window of that title on the screen and the launcher is in front.
    Another box up now counts as gone: a click cannot reach the launcher then anyway."""
    session = launcher.session
    if session.dialog_text() is not None:
        return True
    return len(session.shown_windows(MESSAGE_TITLE)) <= 1 and session.foreground()[0] == launcher.CLASS
