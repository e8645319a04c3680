"""The settings file under a fault campaign of its own (it takes a while): held open by another
program without delete sharing while 200 saves with changing values run, and the launcher
killed at random points of them. The file always parses and is the old or the new content."""
import os
import random
import signal
import subprocess
import time
import tomllib

from support import MUSIC_TOGGLE, SAVE, WINTOOL, Launcher, launcher_pid, make_game_folder


def old_or_new(text, on_disk):
    """The file is what it was, or a whole file as a save writes it: it always parses, keeps
    what the player chose before, and holds the music switch (on or off: a click that the
    loaded machine lost flips nothing, so the test does not tell which)."""
    if text == on_disk:
        return True
    try:
        table = tomllib.loads(text.decode())
    except (UnicodeDecodeError, tomllib.TOMLDecodeError):
        return False
    whole = {"display_mode", "width", "sharpness", "keyboard", "launcher"} <= table.keys()
    return whole and table["display_mode"] == "windowed" and isinstance(table["launcher"].get("music"), bool)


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
                launcher.click(*MUSIC_TOGGLE, settle=0)
                launcher.click(*SAVE, settle=0)
                saves += 1
                text = settings.read_bytes()
                assert old_or_new(text, on_disk), text
                on_disk = text
            # The last save of this run is killed somewhere inside it.
            launcher.click(*MUSIC_TOGGLE)
            session.move_pointer(*launcher.known_window.to_screen(*SAVE))
            session.xdotool("click", "1")
            time.sleep(random.uniform(0.0, 0.08))
            os.kill(launcher_pid(folder), signal.SIGKILL)
            saves += 1
            launcher.wait_exit(60)
            holder.wait(60)
        text = settings.read_bytes()
        assert old_or_new(text, on_disk), "neither the old nor the new content"
        on_disk = text
    # Started once more: the unfinished replacement of the last kill is gone.
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        assert not (folder / "settings.toml.new").exists()
        assert settings.read_bytes() == on_disk
        assert launcher.close() == 0
