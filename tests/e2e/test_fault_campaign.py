"""Faults from outside while the launcher works: a game folder the launcher cannot write, a
full disk during a copy, a launcher killed mid-copy or mid-save, an old image held open while
it is replaced, a rename refused. Each ends with the launcher running (or started again),
nothing the player had lost, and what the player sees asserted.

The faults are real ones: under Wine as root neither chmod nor the read-only attribute stops
a write, so the folders are mounted read-only (a bind mount onto themselves) or on a small
tmpfs, from Linux, where the test's Wine session sees them; every mount goes again at the end.
"""
import os
import signal
import subprocess
import time
from contextlib import contextmanager

import pytest

from support import (IMAGE_NAME_AREA, MUSIC_TOGGLE, PLAY, SAVE, STATUS_AREA, WINTOOL, WORK, Launcher, StandInGame,
                     answer, choose_in_dialog, launcher_pid, make_disc_image, make_game_folder, starts, wait_text,
                     wait_until)
from support.files import names, other_file_system
from test_disc_image import FAILED, GAME_NAV, QUESTION, start_copy

NOT_SAVED = "Settings could not be saved:"
START_ANYWAY = ("Your changes could not be saved (", "). Start the game with the previous settings?")


@contextmanager
def mounted(target, *how):
    """`mount *how target` for the test's length; skipped only where this machine cannot mount."""
    if os.geteuid() != 0:
        pytest.skip("mounting a read-only or full file system needs root (CI runs as root)")
    done = subprocess.run(["mount", *how, str(target)], capture_output=True, text=True)
    if done.returncode != 0:
        pytest.skip(f"this machine cannot mount here: {done.stderr.strip()}")
    try:
        yield target
    finally:
        subprocess.run(["umount", "-l", str(target)], check=False)


@contextmanager
def read_only(folder):
    with mounted(folder, "--bind", str(folder)):
        subprocess.run(["mount", "-o", "remount,bind,ro", str(folder)], check=True)
        yield folder


def wait_status_starting(launcher, start):
    return wait_text(launcher, STATUS_AREA, start, name="fault_status", match=starts)


def test_a_read_only_game_folder_is_said_and_nothing_starts_unasked():
    folder = make_game_folder("fault_read_only", settings_text="display_mode = 'windowed'\n", disc_image=True)
    settings = folder / "settings.toml"
    before = settings.read_bytes()
    with read_only(folder), Launcher(folder) as launcher:
        session = launcher.session
        launcher.known_window = launcher.wait_window()

        # Save: the reason on the status line, the changes still marked.
        launcher.click(*MUSIC_TOGGLE)
        launcher.click(*SAVE)
        wait_status_starting(launcher, NOT_SAVED)

        # Play: asked first; No starts nothing, Yes starts the game with the old file.
        launcher.click(*PLAY)
        text = wait_until(session.dialog_text, 30, what="the question")
        assert text.startswith(START_ANYWAY[0]) and text.endswith(START_ANYWAY[1]), text
        answer(launcher, text, "No")
        time.sleep(1.0)
        assert not session.windows(StandInGame.CLASS), "No must start nothing"
        launcher.click(*PLAY)
        answer(launcher, wait_until(session.dialog_text, 30, what="the question"), "Yes")
        wait_until(lambda: session.windows(StandInGame.CLASS), 60, what="the game")

        # The live save while the game runs, and the save when it ends: said when restored.
        session.wintool("restore", Launcher.CLASS)
        launcher.known_window = launcher.wait_window()
        launcher.click(*MUSIC_TOGGLE)
        wait_status_starting(launcher, NOT_SAVED)
        session.wintool("close", StandInGame.CLASS)
        wait_until(lambda: not session.windows(StandInGame.CLASS), 60, what="the game to end")
        launcher.known_window = launcher.wait_window()
        wait_status_starting(launcher, NOT_SAVED)
        assert launcher.window(), "the launcher runs on"
        assert settings.read_bytes() == before
        assert launcher.close() == 0
    assert sorted(p.name for p in folder.iterdir() if p.name.startswith("settings")) == ["settings.toml"]


def test_a_full_disk_during_a_copy_keeps_the_installed_image():
    folder = make_game_folder("fault_disk_full")
    assets = folder / "assets"
    assets.mkdir()
    with mounted(assets, "-t", "tmpfs", "-o", "size=48m", "tmpfs"), other_file_system("disk_full") as shm:
        installed = make_disc_image(assets / "Installed.iso", size="8M")
        installed_bytes = installed.read_bytes()
        big = make_disc_image(shm / "Too Big.iso", size="96M")
        with Launcher(folder) as launcher:
            launcher.known_window = launcher.wait_window()
            launcher.click(*GAME_NAV)
            choose_in_dialog(launcher, big)
            answer(launcher, QUESTION, "Yes")
            answer(launcher, FAILED, "OK")
            assert names(assets) == ["Installed.iso"]
            assert installed.read_bytes() == installed_bytes
            wait_text(launcher, IMAGE_NAME_AREA, "Installed.iso", name="name")
            assert launcher.close() == 0


def test_a_launcher_killed_during_a_copy_leaves_nothing_at_its_next_start():
    folder = make_game_folder("fault_killed_copy")
    assets = folder / "assets"
    installed = make_disc_image(assets / "Installed.iso")
    (assets / "download.part").write_bytes(b"a browser's")
    with other_file_system("killed") as shm:
        big = make_disc_image(shm / "Big.iso", size="1536M")
        part = assets / "Big.iso.part"
        with Launcher(folder) as launcher:
            launcher.known_window = launcher.wait_window()
            launcher.click(*GAME_NAV)
            start_copy(launcher, big, part)
            os.kill(launcher_pid(folder), signal.SIGKILL)
            launcher.wait_exit(60)
        assert part.exists(), "the kill left the unfinished copy"
        with Launcher(folder) as launcher:
            launcher.known_window = launcher.wait_window()
            assert names(assets) == ["Installed.iso", "download.part"]
            launcher.click(*GAME_NAV)
            wait_text(launcher, IMAGE_NAME_AREA, "Installed.iso", name="name")
            assert launcher.close() == 0


def test_an_old_image_held_open_and_a_refused_rename_lose_nothing():
    folder = make_game_folder("fault_held_image")
    assets = folder / "assets"
    old = make_disc_image(assets / "Old.iso")
    sources = WORK / "fault_held_image" / "sources"
    new = make_disc_image(sources / "New.iso")
    other = make_disc_image(sources / "Other.iso")
    with Launcher(folder) as launcher:
        session = launcher.session
        launcher.known_window = launcher.wait_window()
        launcher.click(*GAME_NAV)
        holder = session.wine(WINTOOL, "hold", session.windows_path(old), "20", stdout=subprocess.PIPE, text=True)
        try:
            assert holder.stdout.readline().strip() == "held"
            choose_in_dialog(launcher, new)
            wait_until(lambda: "New.iso" in names(assets), 30, what="the new image in place")
            time.sleep(1.0)
            assert names(assets) == ["New.iso", "Old.iso", "replaced_images.txt"]
            wait_text(launcher, IMAGE_NAME_AREA, "New.iso", name="name")
        finally:
            holder.wait(60)

        # A folder holds the chosen image's name: refused, and the installed image stays.
        (assets / "Other.iso").mkdir()
        (assets / "Other.iso" / "inside").write_bytes(b"x")
        choose_in_dialog(launcher, other)
        answer(launcher, FAILED, "OK")
        assert sorted(names(assets)) == ["New.iso", "Old.iso", "Other.iso", "replaced_images.txt"]
        wait_text(launcher, IMAGE_NAME_AREA, "New.iso", name="name")
        assert launcher.close() == 0

    # No longer held: the next start removes the old image, and the record with it.
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        assert names(assets) == ["New.iso", "Other.iso"]
        assert launcher.close() == 0
