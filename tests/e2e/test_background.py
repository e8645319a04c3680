"""The recorded title background and the ADVANCED page, as a player meets them: a
recording made by the stand-in game through ADVANCED's button becomes HOME's hero and the
sidebar's logo, Remove brings the drawn scene back, the Vulkan layer comes in through the
real file dialog, and the two folder buttons ask the shell to open their folders.

Wine's shell answers "open" on a folder by starting explorer.exe with the folder's path as
its command line; the folder tests look for exactly that process (and end it)."""
import os
import signal
import subprocess
import time

import pytest

from support import (ACCENT, ADVANCED, HOME, INERT, SCRIPTS, STATUS_AREA, WORK, Launcher, Session, StandInGame,
                     accent_point, alike, close_to, make_game_folder, nav_point, type_into_file_dialog, wait_text,
                     wait_until)

RECORD = (278 + 115, 234 + 18)
REMOVE = (522 + 60, 234 + 18)
ADD_VKD3D = (278 + 115, 392 + 18)
OPEN_LOGS = (278 + 115, 506 + 18)
OPEN_GAME_FOLDER = (522 + 115, 506 + 18)
WHEEL_HUB = (878, 278)  # the wheel's sign, #3c1450, drawn only without a recording
HUB_PURPLE = (0x3c, 0x14, 0x50)
RECORDED_FRAMES = "90"  # enough for all ten sampled pictures
VKD3D_DIALOG = "Choose d3d12.dll in vkd3d-proton's x64 folder"


def press(launcher, point):
    """A click that gives a busy machine's slow frames time to see the pointer first."""
    window = launcher.window()
    launcher.session.move_pointer(*window.to_screen(*point))
    time.sleep(0.5)
    launcher.session.xdotool("click", 1)
    time.sleep(0.3)


def go_to(launcher, page):
    """Opens a page through the sidebar, again if a click was lost, until its entry is current."""
    window = launcher.window()
    for _ in range(3):
        press(launcher, nav_point(page))
        try:
            wait_until(lambda: close_to(launcher.screenshot(None).client_pixel(window, *accent_point(page)), ACCENT, 12),
                       5, interval=0.3, what=f"page {page}")
            time.sleep(0.5)  # the page itself is drawn from the frame after the click
            return
        except TimeoutError:
            pass
    raise AssertionError(f"page {page} did not open")


def shows_label(launcher, x, y, width, height, label, name):
    """Waits until a secondary button's label, read inside its outline, is `label` (a frame
    or two after what changed it)."""
    wait_text(launcher, ((x + 4, y + 4), (x + width - 4, y + height - 4)), label, name=name, match=alike, timeout=10)


def shows_status(launcher, text, name):
    wait_text(launcher, STATUS_AREA, text, name=name, match=alike, timeout=10)


def backdrop_colour(picture_y):
    """The stand-in title screen's backdrop at a picture row (24 bands, brighter downwards)."""
    level = 6 + (picture_y * 24 // 720) * 18 // 24
    return level + 4, level, level + 2


def hero_matches_recording(shot, window):
    """Share of backdrop samples in the hero's upper right that show the recording's bands.
    The 1280 x 720 pictures cover the 944 x 662 hero at 662 / 720 and are centred."""
    scale = 662 / 720
    left = 236 + (944 - 1280 * scale) / 2
    hits = total = 0
    for ly in range(8, 290, 20):
        for lx in range(1000, 1176, 25):
            total += 1
            picture_y = int(ly / scale)
            hits += close_to(shot.client_pixel(window, lx, ly), backdrop_colour(picture_y), tolerance=5)
    assert left < 1000
    return hits / total


def bright_logo_red(shot, window):
    """Pixels of the sidebar's logo in the cut-out's brightened red (the drawn text logo's
    reds are 0xcc and 0xc4 at most)."""
    count = 0
    for ly in range(14, 76):
        for lx in range(28, 200, 2):
            r, g, b = shot.client_pixel(window, lx, ly)
            count += r >= 240 and g < 90 and b < 90
    return count


def explorer_processes():
    """Command lines of explorer.exe processes that open a folder (not Wine's desktop)."""
    found = {}
    out = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
    for line in out.splitlines():
        pid, _, args = line.strip().partition(" ")
        if "explorer.exe" in args and "/desktop" not in args:
            found[int(pid)] = args
    return found


def test_with_animated_background_off_the_wheel_shows_over_a_recording():
    folder = make_game_folder("background_off", settings_text="[launcher]\nanimated_background = false\n")
    session = Session.shared()
    env = dict(session.env, VANDRELS_RECORD_TITLE="1", VANDRELS_STAND_IN_FRAMES="12")
    game = subprocess.Popen([SCRIPTS / "wine-run.sh", folder / "Vandrels.exe"], env=env, cwd=folder)
    assert game.wait(timeout=120) == 0
    assert (folder / "launcher" / "title" / "info.txt").exists()
    with Launcher(folder) as launcher:
        window = launcher.wait_window()
        time.sleep(1.0)
        shot = launcher.screenshot("background_off_home")
        assert close_to(shot.client_pixel(window, *WHEEL_HUB), HUB_PURPLE, tolerance=10)
        assert hero_matches_recording(shot, window) < 0.5
        # The logo is the recording's all the same.
        assert bright_logo_red(shot, window) > 200


@pytest.fixture(scope="module")
def advanced():
    folder = make_game_folder("background")
    with Launcher(folder, env={"VANDRELS_STAND_IN_FRAMES": RECORDED_FRAMES}) as launcher:
        launcher.wait_window()
        yield launcher


def test_a_recording_through_advanced_becomes_the_hero_and_the_logo(advanced):
    launcher, folder = advanced, advanced.folder
    window = launcher.window()
    before = launcher.screenshot("background_home_before")
    assert close_to(before.client_pixel(window, *WHEEL_HUB), HUB_PURPLE, tolerance=10), "the drawn wheel first"
    assert bright_logo_red(before, window) == 0

    go_to(launcher, ADVANCED)
    shows_label(launcher, 278, 234, 230, 36, "Record the title screen", "background_advanced_empty")
    press(launcher, RECORD)
    game = StandInGame(folder, launcher.session)
    wait_until(lambda: "recording: saved" in game.log(), 120, what="the stand-in game's recording")
    wait_until(lambda: game.log()[-1] == "exit", 30, what="the stand-in game to end")
    wait_until(lambda: not launcher.window().iconic, 30, what="the launcher to come back")
    time.sleep(1.0)
    assert (folder / "launcher" / "title" / "info.txt").read_text().strip() == f"frames={RECORDED_FRAMES}"
    shows_status(launcher, "The title screen is your launcher's background now.", "background_recorded_status")
    shows_label(launcher, 278, 234, 230, 36, "Record again", "background_record_again")
    shows_label(launcher, 522, 234, 120, 36, "Remove", "background_remove_button")

    go_to(launcher, HOME)
    launcher.click(*INERT)
    wait_until(lambda: hero_matches_recording(launcher.screenshot(None), window) > 0.8, 10, interval=0.3,
               what="the recording in the hero")
    shot = launcher.screenshot("background_home_recorded")
    assert not close_to(shot.client_pixel(window, *WHEEL_HUB), HUB_PURPLE, tolerance=20), "no wheel over a recording"
    assert bright_logo_red(shot, window) > 200, "the sidebar's logo is the cut-out"


def test_remove_deletes_the_recording_and_the_wheel_returns(advanced):
    launcher, folder = advanced, advanced.folder
    window = launcher.window()
    go_to(launcher, ADVANCED)
    press(launcher, REMOVE)
    wait_until(lambda: not (folder / "launcher" / "title").exists(), 10, what="the recording to be deleted")
    shows_label(launcher, 278, 234, 230, 36, "Record the title screen", "background_removed")
    go_to(launcher, HOME)
    wheel_drawn = lambda: close_to(launcher.screenshot(None).client_pixel(window, *WHEEL_HUB), HUB_PURPLE, 10)
    wait_until(wheel_drawn, 10, interval=0.3, what="the wheel to come back")
    shot = launcher.screenshot("background_home_removed")
    assert bright_logo_red(shot, window) == 0


def test_add_vkd3d_proton_through_the_file_dialog(advanced):
    launcher, folder = advanced, advanced.folder
    release = WORK / "background" / "vkd3d-proton-2.14" / "x64"
    release.mkdir(parents=True, exist_ok=True)
    (release / "d3d12.dll").write_bytes(b"d3d12 of the release")
    (release / "d3d12core.dll").write_bytes(b"d3d12core of the release")

    go_to(launcher, ADVANCED)
    shows_label(launcher, 278, 392, 230, 36, "Add vkd3d-proton...", "background_vkd3d_add")
    press(launcher, ADD_VKD3D)
    type_into_file_dialog(launcher.session, VKD3D_DIALOG, release / "d3d12.dll", settle=1.0)
    layer = folder / "launcher" / "vkd3d"
    wait_until(lambda: (layer / "d3d12core.dll").exists(), 30, what="the layer to be copied")
    time.sleep(0.5)
    assert (layer / "d3d12.dll").read_bytes() == b"d3d12 of the release"
    assert (layer / "d3d12core.dll").read_bytes() == b"d3d12core of the release"
    shows_status(launcher, "Vulkan is ready: the game runs on it when you press Play.", "background_vkd3d_status")
    shows_label(launcher, 278, 392, 230, 36, "Replace vkd3d-proton...", "background_vkd3d_replace")


@pytest.mark.parametrize("button, subfolder", [(OPEN_LOGS, "logs"), (OPEN_GAME_FOLDER, "")])
def test_folder_buttons_ask_the_shell_to_open_their_folder(advanced, button, subfolder):
    launcher, folder = advanced, advanced.folder
    target = folder / subfolder if subfolder else folder
    expected = launcher.session.windows_path(target).rstrip("\\")
    go_to(launcher, ADVANCED)
    before = set(explorer_processes())
    press(launcher, button)
    try:
        opened = wait_until(lambda: {pid: args for pid, args in explorer_processes().items() if pid not in before},
                            30, what="the shell to open a folder")
        # The folder is explorer's whole command line after its own path.
        assert {args.split("explorer.exe ", 1)[1].rstrip("\\") for args in opened.values()} == {expected}
        assert target.is_dir()
    finally:
        for pid in set(explorer_processes()) - before:
            os.kill(pid, signal.SIGTERM)
