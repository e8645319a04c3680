"""Rebinding keys on the CONTROLS page as a player does it: click a key box, press a key or
a mouse button, Save; Esc cancels, "x" clears, "Restore defaults" puts the table back,
and the CONTROLLER tab shows the controller's layout instead of the boxes."""
import time
import tomllib

from support import CONTROLS, SAVE, Launcher, close_to, grab, make_game_folder, nav_point, wait_until

CONTROLS_NAV = nav_point(CONTROLS)
TABS_TOP = 280
REGION = (278, TABS_TOP + 54)  # the bindings region's top-left corner
REGION_HEIGHT = 662 - REGION[1] - 6
BOX_X = (260, 480)
RED = (0xc4, 0x20, 0x24)
WINDOW = (0x10, 0x0d, 0x0d)
BOX_FILL = (0x1b, 0x17, 0x16)
CAPTURE_FILL = (0x3c, 0x16, 0x18)
LEGEND_BAND = (0x18, 0x14, 0x13)
RESTORE_FILL = (0x18, 0x14, 0x13)

# The actions in file order with their default [primary, alternative] codes.
DEFAULTS = {
    "move_up": [87, 0], "move_down": [83, 0], "move_left": [65, 0], "move_right": [68, 0],
    "camera_up": [38, 73], "camera_down": [40, 75], "camera_left": [37, 74], "camera_right": [39, 76],
    "a": [32, 0], "b": [69, 0], "x": [1, 85], "y": [2, 79], "black": [82, 0], "white": [70, 0],
    "lt": [160, 0], "rt": [162, 4], "l3": [67, 0], "r3": [86, 0],
    "dpad_up": [49, 0], "dpad_down": [50, 0], "dpad_left": [51, 0], "dpad_right": [52, 0],
    "start": [13, 27], "back": [9, 0],
}
ACTIONS = list(DEFAULTS)
GROUP_STARTS = {"move_up", "camera_up", "a", "dpad_up", "start"}


def row_top(action):
    """Top of an action's row inside the region, in layout units (a heading above each group)."""
    y = 68
    for name in ACTIONS[:ACTIONS.index(action) + 1]:
        if name in GROUP_STARTS:
            y += 38
        if name != action:
            y += 44
    return y


class BindingsPage:
    def __init__(self, launcher):
        self.launcher = launcher
        self.window = launcher.window()
        self.scroll = 0  # the region's scroll in layout units, known at its two ends

    def point(self, x, y):
        """A point of the region's content in layout units of the window."""
        return REGION[0] + x, REGION[1] + y - self.scroll

    def box(self, action, column):
        return self.point(BOX_X[column] + 100, row_top(action) + 18)

    def clear_button(self, action, column):
        return self.point(BOX_X[column] + 200 - 22 + 9, row_top(action) + 18)

    def click(self, lx, ly, button=1):
        self.launcher.click(lx, ly, button)

    def shot(self):
        return grab(self.launcher.session)

    def pixel(self, x, y):
        return self.shot().client_pixel(self.window, *self.point(x, y))

    def wheel(self, button, to_scroll, landmark, colour):
        """Turns the mouse wheel over the region until it can go no further, which shows
        when the landmark (a point of the content) has the colour there."""
        x, y = self.window.to_screen(REGION[0] + 700, REGION[1] + 150)  # right of the boxes
        self.launcher.session.move_pointer(x, y)
        self.launcher.session.xdotool("click", "--repeat", 40, "--delay", 20, button)
        self.scroll = to_scroll
        wait_until(lambda: close_to(self.pixel(*landmark), colour), 10, interval=0.3, what="the end of the scrolling")

    def scroll_to_end(self):
        last_row_end = row_top("back") + 44 + 10  # the space kept after the last row
        self.wheel(5, last_row_end - REGION_HEIGHT, (BOX_X[1] + 4, row_top("back") + 4), BOX_FILL)

    def scroll_to_top(self):
        self.wheel(4, 0, (712 + 4, 4), RESTORE_FILL)

    def footer(self):
        """The status line's pixels."""
        shot = self.shot()
        return [shot.client_pixel(self.window, x, y) for y in range(686, 712, 2) for x in range(284, 800, 2)]

    def capture(self, action, column, *keys, button=None):
        self.click(*self.box(action, column))
        wait_until(lambda: close_to(self.pixel(BOX_X[column] + 4, row_top(action) + 4), CAPTURE_FILL), 10,
                   interval=0.2, what=f"the capture of {action}")
        if button:
            self.launcher.session.xdotool("click", button)  # the pointer is still over the box
        else:
            self.launcher.key(*keys)
        time.sleep(0.3)


def saved_keyboard(page, previous):
    settings = page.launcher.folder / "settings.toml"
    page.click(*SAVE)
    text = wait_until(lambda: settings.exists() and settings.read_bytes() != previous and settings.read_bytes(), 10,
                      what="the save")
    return text, tomllib.loads(text.decode())["keyboard"]


def test_rebinding_clearing_restoring_and_the_controller_tab():
    folder = make_game_folder("controls", disc_image=True)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        launcher.click(*CONTROLS_NAV)
        page = BindingsPage(launcher)
        wait_until(lambda: close_to(page.pixel(BOX_X[0] + 4, row_top("move_up") + 4), BOX_FILL), 10, interval=0.3,
                   what="the bindings list")
        launcher.screenshot("controls_page")

        # The status line tells whether the settings changed: "Ready to play." now, "Settings
        # saved." after Save until the next change.
        ready = page.footer()
        previous, _ = saved_keyboard(page, b"")
        saved = wait_until(lambda: (lambda f: f != ready and f)(page.footer()), 10, interval=0.3,
                           what="Settings saved.")

        # Esc cancels: the box and the status line stay as they were.
        page.capture("move_up", 1, "Escape")
        wait_until(lambda: not close_to(page.pixel(BOX_X[1] + 4, row_top("move_up") + 4), CAPTURE_FILL), 10,
                   interval=0.3, what="the end of the capture")
        assert page.footer() == saved, "Esc marked the settings changed"

        page.capture("move_up", 0, "Control_R")
        page.capture("move_down", 0, "Alt_L")
        page.capture("move_left", 0, "Shift_R")
        page.capture("move_right", 0, button=2)
        wait_until(lambda: page.footer() != saved, 10, interval=0.3, what="the change in the status line")

        # The MENU rows lie below the region's foot: the wheel brings them up.
        page.scroll_to_end()
        launcher.screenshot("controls_page_end")
        page.capture("back", 0, "F5")
        page.capture("dpad_up", 1, button=8)  # the extra mouse buttons
        page.capture("dpad_down", 1, button=9)
        # The left button binds too, and its release over the box starts no new capture.
        page.capture("dpad_left", 1, button=1)
        time.sleep(0.5)
        assert not close_to(page.pixel(BOX_X[1] + 4, row_top("dpad_left") + 4), CAPTURE_FILL)
        page.click(*page.clear_button("start", 1))
        previous, keyboard = saved_keyboard(page, previous)
        expected = dict(DEFAULTS, move_up=[163, 0], move_down=[164, 0], move_left=[161, 0], move_right=[4, 0],
                        start=[13, 0], back=[116, 0], dpad_up=[49, 5], dpad_down=[50, 6], dpad_left=[51, 1])
        assert keyboard == expected

        # "x" alone marks the settings changed, also on a key that is already unbound.
        wait_until(lambda: page.footer() == saved, 10, interval=0.3, what="Settings saved. again")
        page.click(*page.clear_button("start", 1))
        wait_until(lambda: page.footer() != saved, 10, interval=0.3, what="the change in the status line")

        # Restore defaults brings back every code, also those cleared.
        page.scroll_to_top()
        page.click(*page.point(712 + 75, -6 + 20))
        previous, keyboard = saved_keyboard(page, previous)
        assert keyboard == DEFAULTS

        # CONTROLLER: the tab after KEYBOARD AND MOUSE, whose red bar tells its width.
        shot = page.shot()
        bar_end = next(x for x in range(300, 700) if not close_to(shot.client_pixel(page.window, x, TABS_TOP + 39.5), RED))
        page.click(bar_end + 8 + 30, TABS_TOP + 20)
        wait_until(lambda: close_to(page.pixel(8, 44), LEGEND_BAND), 10, interval=0.3, what="the controller legend")
        shot = launcher.screenshot("controls_controller_tab")
        assert close_to(shot.client_pixel(page.window, bar_end + 8 + 30, TABS_TOP + 39.5), RED), "red bar moved"
        for y in range(0, REGION_HEIGHT - 10, 6):
            for x in (BOX_X[0] + 100, BOX_X[1] + 100, BOX_X[1] + 190):
                colour = shot.client_pixel(page.window, *page.point(x, y))
                assert not close_to(colour, BOX_FILL, tolerance=2), f"a key box at {x}, {y}"
        assert close_to(shot.client_pixel(page.window, *page.point(600, 60)), WINDOW), "nothing right of the bands"
        assert launcher.close() == 0
