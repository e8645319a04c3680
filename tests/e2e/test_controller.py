"""The launcher with a controller only, against the stand-in xinput1_4.dll in the Wine
prefix's system folder: the test sets the pad from outside (a pads file the stand-in reads
at every call) and reads the stand-in's call counts per pad slot. No mouse and no key is
used in the scenario."""
import shutil
import time

from support import (ACCENT, CONTROLS, GAME, STAND_IN_GAME, VIDEO, Launcher, StandInGame, close_to, make_game_folder,
                     message_box_gone, wait_until)

# XInput's button bits.
DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT = 0x0001, 0x0002, 0x0004, 0x0008
START, LB, RB = 0x0010, 0x0100, 0x0200
A, B, X, Y = 0x1000, 0x2000, 0x4000, 0x8000

CAPTURING_FILL = (0x3c, 0x16, 0x18)
PLAY = ((936, 675), (1156, 727))
DISPLAY_MODE_LIST = ((483, 190), (743, 221))
UP_ALTERNATIVE_BOX = (758 + 20, 334 + 106 + 18)  # inside the first row's alternative key box, left of its text
SLOTS = 4


class Pad:
    """The pads the stand-in reports, and the calls it counted."""

    def __init__(self, folder):
        self.pads = folder / "pads.txt"
        self.calls_file = folder / "xinput-calls.txt"
        self.connected = False
        self.launcher = None

    def keep_in_front(self, launcher):
        """A press the launcher does not read within a second is most likely waiting for the
        front, which a lingering box window can take back from it under Wine: the launcher is
        then asked to the front again while the press waits."""
        self.launcher = launcher

    def env(self, session):
        return {"XINPUT_STANDIN_PADS": session.windows_path(self.pads),
                "XINPUT_STANDIN_CALLS": session.windows_path(self.calls_file),
                "WINEDLLOVERRIDES": "xinput1_4=n,b"}

    def set(self, buttons=0, right_y=0):
        text = f"0 {buttons} 0 0 0 {right_y}\n" if self.connected else ""
        scratch = self.pads.with_suffix(".new")
        scratch.write_text(text)
        scratch.replace(self.pads)

    def plug(self):
        self.connected = True
        self.set()

    def press(self, *buttons, reads=2, read_release=True):
        """Presses the buttons until the launcher has read them twice, then releases them until it
        has read that: a press of a frame or two, however fast the frames come (a press held
        over many slow frames would repeat as a held button does)."""
        mask = 0
        for b in buttons:
            mask |= b
        self.set(mask)
        self.wait_for_a_read(reads)
        self.set(0)
        if read_release:  # not when the press sends the launcher away
            self.wait_for_a_read()
        # At a player's pace: a list that opened takes the focus only once it has been laid
        # out, a few frames after it appeared.
        time.sleep(0.4)

    def wait_for_a_read(self, reads=1):
        # Read after the pads file was written: a call counted from now on read the new pads.
        seen = sum(self.calls())
        asked = time.monotonic()

        def read():
            nonlocal asked
            if sum(self.calls()) >= seen + reads:
                return True
            if self.launcher is not None and time.monotonic() - asked > 1.0:
                self.launcher.session.wintool("restore", Launcher.CLASS)
                asked = time.monotonic()
            return False
        wait_until(read, 20, interval=0.02, what="the launcher to read the pad")

    def calls(self):
        """XInputGetState calls per slot so far."""
        counts = [0] * SLOTS
        if self.calls_file.exists():
            for line in self.calls_file.read_text().splitlines():
                name, slot, n = line.split()
                if name == "XInputGetState":
                    counts[int(slot)] = int(n)
        return counts


def current_page(launcher, window):
    """The page whose sidebar entry carries the red bar."""
    shot = launcher.screenshot(None)
    pages = [j for j in range(6) if close_to(shot.client_pixel(window, 2, 128 + 46 * j + 23), ACCENT)]
    return pages[0] if len(pages) == 1 else None


def on_page(launcher, window, page):
    """Waits for the page's sidebar entry to carry the red bar (a busy machine's frames are slow)."""
    wait_until(lambda: current_page(launcher, window) == page, 10, interval=0.3, what=f"page {page}")


def capturing(launcher, window):
    """Whether the first row's alternative key box shows a capture under way."""
    return close_to(launcher.screenshot(None).client_pixel(window, *UP_ALTERNATIVE_BOX), CAPTURING_FILL)


def framed(shot, window, rect):
    """Whether the focus frame (a 2-pixel line centred 2.5 pixels outside the control) surrounds
    the rectangle: its fully covered pixels are 3 outside on the left and top, 2 on the right
    and bottom."""
    (x0, y0), (x1, y1) = rect
    mid_x, mid_y = (x0 + x1) // 2, (y0 + y1) // 2
    return all(close_to(shot.client_pixel(window, x, y), ACCENT)
               for x, y in ((x0 - 3, mid_y), (x1 + 2, mid_y), (mid_x, y0 - 3), (mid_x, y1 + 2)))


def setting(folder, key):
    for line in (folder / "settings.toml").read_text().splitlines():
        name, _, value = line.partition("=")
        if name.strip() == key:
            return value.strip()
    return None


def wait_for_setting(folder, key, condition, what):
    return wait_until(lambda: (folder / "settings.toml").exists() and condition(setting(folder, key)), 20,
                      interval=0.2, what=what)


def in_front(launcher):
    """Back in front, where the launcher reads the pad again. A box answered just before
    keeps its window on the screen for a moment under Wine, and can take the front back
    as it goes: the launcher is asked again until it is in front with that window gone."""
    def front():
        launcher.session.wintool("restore", Launcher.CLASS)
        return message_box_gone(launcher)
    wait_until(front, 20, interval=0.3, what="the launcher in front")


def test_a_player_with_only_a_controller_reaches_every_page_and_plays():
    folder = make_game_folder("controller_only", disc_image=True, with_game=False)
    pad = Pad(folder)
    pad.plug()
    launcher = Launcher(folder)
    launcher.extra_env = pad.env(launcher.session)
    with launcher:
        window = launcher.wait_window()
        in_front(launcher)
        pad.keep_in_front(launcher)
        # A pad at start puts the focus on PLAY, which an installed image enables.
        wait_until(lambda: framed(launcher.screenshot(None), window, PLAY), 20, interval=0.3,
                   what="the focus frame on PLAY")
        assert framed(launcher.screenshot("controller_focus_on_play"), window, PLAY)

        # VIDEO: the focus lands on "Display mode"; Windowed is one below Borderless.
        pad.press(RB)
        on_page(launcher, window, VIDEO)
        assert framed(launcher.screenshot("controller_video"), window, DISPLAY_MODE_LIST)
        pad.press(A)
        pad.press(DPAD_DOWN)
        pad.press(A)
        pad.press(Y)
        wait_for_setting(folder, "display_mode", lambda v: v == "'windowed'", "display_mode = 'windowed'")

        # CONTROLS: down from the toggles, the tab and "Restore defaults" to the first row's
        # alternative key; a capture there is the keyboard's: LB and Start do nothing, B
        # cancels it as Esc does.
        pad.press(RB)
        on_page(launcher, window, CONTROLS)
        for _ in range(4):
            pad.press(DPAD_DOWN)
        pad.press(A)
        wait_until(lambda: capturing(launcher, window), 10, interval=0.3, what="a capture under way")
        launcher.screenshot("controller_capture")
        pad.press(LB)
        pad.press(START)
        pad.press(Y)
        assert current_page(launcher, window) == CONTROLS
        assert launcher.session.dialog_text() is None, "Start acted during the capture"
        assert capturing(launcher, window), "LB, Start or Y ended the capture"
        pad.press(B)
        wait_until(lambda: not capturing(launcher, window), 10, interval=0.3, what="B to cancel the capture")

        # GAME: down past "Choose the ISO..." to the music switch, right to the volume; A
        # enters the slider, right raises it by one, A leaves it, Y saves.
        pad.press(RB)
        on_page(launcher, window, GAME)
        for step in (DPAD_DOWN, DPAD_DOWN, DPAD_RIGHT, A, DPAD_RIGHT, A, Y):
            pad.press(step)
        wait_for_setting(folder, "music_volume", lambda v: v is not None and float(v) > 0.605, "the volume to rise")
        assert setting(folder, "move_up") == "[ 87, 0 ]", "the cancelled capture changed the binding"

        # Start without the game beside the launcher: its message box, answered with B.
        pad.press(START)
        wait_until(lambda: launcher.session.dialog_text(), 20, what="the message box")
        assert "Vandrels.exe was not found" in launcher.session.dialog_text()
        pad.press(B, reads=1, read_release=False)  # the box's answer: the box reads no more
        wait_until(lambda: launcher.session.dialog_text() is None, 20, what="B to close the message box")

        # With the game in place, Start starts it.
        shutil.copy2(STAND_IN_GAME, folder)
        game = StandInGame(folder, launcher.session)
        in_front(launcher)
        time.sleep(0.5)
        pad.press(START, reads=1, read_release=False)  # the launcher steps aside for the game
        wait_until(game.running, 30, what="the stand-in game to start")
        game.close()
    assert not (folder / "xinput1_4.loaded").exists()


def test_xinput_is_called_only_for_a_known_pad_of_a_launcher_in_front():
    folder = make_game_folder("controller_calls")
    pad = Pad(folder)
    launcher = Launcher(folder)
    launcher.extra_env = pad.env(launcher.session)
    with launcher:
        launcher.wait_window()
        in_front(launcher)
        # The start's look for pads asks each slot once; without a pad that is all.
        wait_until(lambda: pad.calls() == [1] * SLOTS, 20, interval=0.2, what="the start's look for pads")
        time.sleep(1.5)
        assert pad.calls() == [1] * SLOTS

        # A pad plugged in later is found after Windows reports the device change.
        pad.plug()
        time.sleep(1.0)
        assert pad.calls() == [1] * SLOTS, "looked for pads without a device change"
        launcher.session.wintool("device-change", Launcher.CLASS)
        wait_until(lambda: pad.calls()[0] > 5, 20, interval=0.2, what="the new pad to be read")
        assert pad.calls()[1:] == [2] * (SLOTS - 1), "the empty slots are asked only in the look"

        # Minimised: not a call.
        launcher.session.wintool("minimize", Launcher.CLASS)
        wait_until(lambda: launcher.window().iconic, 10, what="the window to minimise")
        time.sleep(0.5)
        before = pad.calls()
        time.sleep(1.5)
        assert pad.calls() == before, "read the pad while minimised"

        # In the background: not a call.
        in_front(launcher)
        wait_until(lambda: pad.calls()[0] > before[0], 20, interval=0.2, what="reading again in front")
        other = launcher.session.wine(STAND_IN_GAME, cwd=folder)
        try:
            wait_until(lambda: launcher.session.foreground()[0] == StandInGame.CLASS, 30, interval=0.3,
                       what="another window in front")
            time.sleep(0.5)
            before = pad.calls()
            time.sleep(1.5)
            assert pad.calls() == before, "read the pad in the background"
        finally:
            launcher.session.wintool("close", StandInGame.CLASS)
            other.wait(timeout=30)
        assert launcher.close() == 0
