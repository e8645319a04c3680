"""The VIDEO page and the HOME quick-settings grid driven with the mouse: a pick reaches
settings.toml on Save, and a hand-edited frame rate is shown as "60" but kept."""
import time

from support import HOME, SAVE, VIDEO, Launcher, make_game_folder, nav_point, wait_until

# A list's frame is 31 units high; its items follow below it, 21 units apart.
FRAME, ITEM = 31, 21
VIDEO_LIST_X = 483
HOME_LEFT_X, HOME_RIGHT_X = 471, 856
ROWS = {"##size": 227, "##api": 357, "##fps": 505}
QUICK_ROWS = {"##q_mode": 524, "##q_overlay": 564, "##q_fps": 604}


def pick(launcher, x, y, item):
    launcher.click(x + 60, y + FRAME / 2)
    launcher.click(x + 60, y + FRAME + ITEM * item + 7)


def preview(launcher, x, y, name):
    """The list's shown text as pixels (the frame without its arrow button), not hovered."""
    window = launcher.window()
    launcher.session.move_pointer(*window.to_screen(1100, 20))
    time.sleep(0.3)
    shot = launcher.screenshot(name)
    return [shot.client_pixel(window, x + dx, y + dy) for dx in range(4, 180, 2) for dy in range(4, 28, 2)]


def saved_lines(launcher, folder, before):
    settings = folder / "settings.toml"
    launcher.click(*SAVE)
    wait_until(lambda: settings.exists() and settings.read_bytes() != before, 10, what="the save")
    data = settings.read_bytes()
    return data, data.decode().split("\r\n")


def test_picks_reach_the_file_and_an_unlisted_frame_rate_shows_60_until_picked():
    hand_written = "fps_cap = 75\nframe_interpolation = 1\n"
    folder = make_game_folder("video_options", settings_text=hand_written, disc_image=True)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        home_75 = preview(launcher, HOME_LEFT_X, QUICK_ROWS["##q_fps"], "quick_settings_fps_75")
        launcher.click(*nav_point(VIDEO))
        video_75 = preview(launcher, VIDEO_LIST_X, ROWS["##fps"], "video_page")
        # Both places have shown the value now; a Save must still write the stored one.
        data, lines = saved_lines(launcher, folder, hand_written.encode())
        assert "fps_cap = 75" in lines, "showing 60 must not change the stored 75"
        assert "frame_interpolation = 1" in lines

        pick(launcher, VIDEO_LIST_X, ROWS["##size"], 4)
        pick(launcher, VIDEO_LIST_X, ROWS["##api"], 1)
        pick(launcher, VIDEO_LIST_X, ROWS["##fps"], 1)
        data, lines = saved_lines(launcher, folder, data)
        assert {"width = 2560", "height = 1440", "graphics_api = 'vulkan'", "fps_cap = 60",
                "frame_interpolation = 0"} <= set(lines)
        assert preview(launcher, VIDEO_LIST_X, ROWS["##fps"], "video_page_after_picks") == video_75, \
            "75 and 60 must look the same"

        launcher.click(*nav_point(HOME))
        assert preview(launcher, HOME_LEFT_X, QUICK_ROWS["##q_fps"], "quick_settings_fps_60") == home_75
        pick(launcher, HOME_LEFT_X, QUICK_ROWS["##q_mode"], 2)
        pick(launcher, HOME_RIGHT_X, QUICK_ROWS["##q_overlay"], 2)
        data, lines = saved_lines(launcher, folder, data)
        assert {"display_mode = 'windowed'", "perf_overlay = 2"} <= set(lines)
        assert launcher.close() == 0
