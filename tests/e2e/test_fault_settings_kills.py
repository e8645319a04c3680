"""The settings file under a fault campaign of its own (it takes a while): held open by another
program without delete sharing while 200 saves with changing values run, and the launcher
killed at random points of them. The file always parses and is the old or the new content."""
import os
import random
import signal
import subprocess
import time

from launcher_harness import WINTOOL, Launcher, make_game_folder
from test_disc_image import launcher_pid
from test_fault_campaign import MUSIC_TOGGLE, SAVE


def flipped_music(text):
    """The file a save writes after one more click on the music switch."""
    if b"\nmusic = true" in text:
        return text.replace(b"\nmusic = true", b"\nmusic = false")
    return text.replace(b"\nmusic = false", b"\nmusic = true")


def test_settings_held_open_and_kills_amid_200_saves_leave_a_whole_file():
    folder = make_game_folder("fault_held_settings", settings_text="display_mode = 'windowed'\n", disc_image=True)
    settings = folder / "settings.toml"
    random.seed(28)
    saves, on_disk = 0, settings.read_bytes()
    while saves < 200:
        with Launcher(folder) as launcher:
            session = launcher.session
            launcher.known_window = launcher.wait_window()
            # Held for the first seconds of each run: saves meanwhile can neither replace nor rewrite it.
            holder = session.wine(WINTOOL, "hold", session.windows_path(settings), "4", stdout=subprocess.PIPE,
                                  text=True)
            assert holder.stdout.readline().strip() == "held"
            kill_after = min(saves + random.randint(15, 45), 200)
            while saves < kill_after - 1:
                launcher.click(*MUSIC_TOGGLE)
                launcher.click(*SAVE)
                saves += 1
                text = settings.read_bytes()
                assert text in (on_disk, flipped_music(on_disk)) and b"display_mode = 'windowed'" in text, text
                on_disk = text
            # The last save of this run is killed somewhere inside it.
            launcher.click(*MUSIC_TOGGLE)
            session.xdotool("mousemove", "--sync", *launcher.known_window.to_screen(*SAVE))
            session.xdotool("click", "1")
            time.sleep(random.uniform(0.0, 0.08))
            os.kill(launcher_pid(folder), signal.SIGKILL)
            saves += 1
            launcher.wait_exit(60)
            holder.wait(60)
        text = settings.read_bytes()
        assert text in (on_disk, flipped_music(on_disk)), "neither the old nor the new content"
        assert b"display_mode = 'windowed'" in text and text.endswith(b"\r\n")
        on_disk = text
    # Started once more: the unfinished replacement of the last kill is gone.
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        assert not (folder / "settings.toml.new").exists()
        assert settings.read_bytes() == on_disk
        assert launcher.close() == 0
