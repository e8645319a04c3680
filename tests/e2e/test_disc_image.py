"""Installing the player's disc image from the GAME page, through the real file dialog:
hard links on the same volume, copies from another file system (the player is asked),
failures that must leave the installed image alone, and the check of what was placed.

Another file system: the sources of the copy cases lie on /dev/shm (tmpfs), the game folder
under the build folder (ext4); link() between them fails with EXDEV, so CreateHardLinkW is
refused as for an image on another drive.
"""
import os
import re
import signal
import time
from contextlib import contextmanager

from support import (GAME, IMAGE_NAME_AREA, PLAY, STATUS_AREA, WORK, Launcher, answer, choose_in_dialog, launcher_pid,
                     make_disc_image, make_game_folder, nav_point, plain, read_text, wait_text, wait_until)
from support.files import names, other_file_system, part_growing, zeros

GAME_NAV = nav_point(GAME)
QUESTION = ("The image is on another drive, so it has to be copied into the game's assets folder (about 5.6 GB). "
            "Copy it now?")
FAILED = "The game image could not be set up."
NOT_XBOX = "The image is in place, but it is not an Xbox disc image."
NO_MUSIC = "The image is in place, but its title music was not found."


@contextmanager
def paused_showing(launcher, folder, part, wanted):
    """The launcher stopped mid-copy once its status line shows `wanted` (a pattern over the
    plain text). Between looks it runs for short moments: under load a new frame can take a
    while, and the copy must not end meanwhile. A moment is kept short because a copy on a
    fast disk moves on by a tenth of the image in a quarter of a second."""
    pid = launcher_pid(folder)
    assert pid, "the launcher's process was not found"
    seen = None
    for _ in range(150):
        os.kill(pid, signal.SIGSTOP)
        try:
            assert part.exists(), f"the copy ended first; the status line showed {seen!r}"
            seen = read_text(launcher, STATUS_AREA, "stopped")
            if re.fullmatch(wanted, plain(seen)):
                yield seen
                return
        finally:
            os.kill(pid, signal.SIGCONT)
        time.sleep(0.05)
    raise AssertionError(f"the status line never matched {wanted!r}; last read {seen!r}")


def start_copy(launcher, source, part):
    """Chooses an image on another file system and says Yes to its copy; returns once it runs."""
    choose_in_dialog(launcher, source)
    answer(launcher, QUESTION, "Yes")
    wait_until(lambda: part_growing(part), 60, interval=0.02, what="the copy to run")


# "Copying the game image: 42% (0.6 of 1.5 GB)" as read back in plain letters and digits.
PROGRESS = r"copyingthegameimage\d{1,3}%\d+of15gb"
WAIT_NOTICE = "waituntilthegameimageiscopied"


def test_same_volume_links_and_the_check_warns_about_what_was_placed():
    folder = make_game_folder("disc_image_link", disc_image=True)
    assets = folder / "assets"
    sources = WORK / "disc_image_link" / "sources"
    same = make_disc_image(sources / "Same Volume.iso")
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        launcher.click(*GAME_NAV)
        wait_text(launcher, IMAGE_NAME_AREA, "GAME.ISO", name="name")

        # Same volume: a hard link, the old image gone, the name on the page.
        choose_in_dialog(launcher, same)
        wait_until(lambda: names(assets) == ["Same Volume.iso"], 30, what="the linked image")
        assert os.stat(assets / "Same Volume.iso").st_nlink == 2
        assert os.stat(same).st_ino == os.stat(assets / "Same Volume.iso").st_ino
        wait_text(launcher, IMAGE_NAME_AREA, "Same Volume.iso", name="name")
        wait_text(launcher, STATUS_AREA, "Ready to play.")

        # The installed image itself: nothing changes, nothing is said.
        before = os.stat(assets / "Same Volume.iso")
        choose_in_dialog(launcher, assets / "Same Volume.iso")
        time.sleep(1.5)
        assert launcher.session.dialog_text() is None
        after = os.stat(assets / "Same Volume.iso")
        assert (after.st_ino, after.st_nlink, after.st_mtime_ns) == (before.st_ino, 2, before.st_mtime_ns)
        assert names(assets) == ["Same Volume.iso"]

        # A file of zeros, and a real image without the wave bank: placed, with a warning.
        choose_in_dialog(launcher, zeros(sources / "Zeros.iso"))
        wait_text(launcher, STATUS_AREA, NOT_XBOX)
        assert names(assets) == ["Zeros.iso"]
        choose_in_dialog(launcher, make_disc_image(sources / "No Music.iso", music=False))
        wait_text(launcher, STATUS_AREA, NO_MUSIC)
        assert names(assets) == ["No Music.iso"]
        wait_text(launcher, IMAGE_NAME_AREA, "No Music.iso", name="name")

        # Not an .iso ("All files"): placed, the images gone, no image name.
        choose_in_dialog(launcher, zeros(sources / "backup.bin"))
        wait_until(lambda: names(assets) == ["backup.bin"], 30, what="the placed file")
        wait_text(launcher, IMAGE_NAME_AREA, "Not found", name="name")
        assert launcher.close() == 0


def test_copy_from_another_file_system_asks_and_never_loses_the_installed_image():
    folder = make_game_folder("disc_image_copy")
    assets = folder / "assets"
    installed = make_disc_image(assets / "Installed.iso")
    installed_bytes = installed.read_bytes()
    with other_file_system("copy") as shm, Launcher(folder) as launcher:
        big = make_disc_image(shm / "Big Copy.iso", size="1536M")
        part = assets / "Big Copy.iso.part"
        launcher.known_window = launcher.wait_window()
        launcher.click(*GAME_NAV)

        # Declined: the message, the installed image untouched.
        choose_in_dialog(launcher, big)
        answer(launcher, QUESTION, "No")
        answer(launcher, FAILED, "OK")
        assert names(assets) == ["Installed.iso"]
        assert installed.read_bytes() == installed_bytes

        # Failing half-way: the source is cut short while the launcher is held mid-copy.
        start_copy(launcher, big, part)
        with paused_showing(launcher, folder, part, PROGRESS):
            os.truncate(big, 40 << 20)
        answer(launcher, FAILED, "OK")
        assert names(assets) == ["Installed.iso"]
        assert installed.read_bytes() == installed_bytes

        # Yes: progress in the status line, PLAY refused meanwhile, then the new image alone.
        big = make_disc_image(shm / "Big Copy.iso", size="1536M")
        start_copy(launcher, big, part)
        with paused_showing(launcher, folder, part, PROGRESS):
            launcher.session.xdotool("mousemove", *launcher.known_window.to_screen(*PLAY))
        launcher.session.xdotool("click", "1")
        with paused_showing(launcher, folder, part, WAIT_NOTICE):
            pass
        wait_until(lambda: names(assets) == ["Big Copy.iso"], 120, what="the copied image in place")
        assert (assets / "Big Copy.iso").stat().st_size == 1536 << 20
        assert os.stat(assets / "Big Copy.iso").st_nlink == 1
        wait_text(launcher, STATUS_AREA, "Ready to play.")
        assert not (folder / "Vandrels.stand-in.log").exists(), "PLAY started the game during the copy"

        # Closing the launcher during a copy cancels it: no temporary file, the image kept.
        other = make_disc_image(shm / "Another.iso", size="1536M")
        start_copy(launcher, other, assets / "Another.iso.part")
        # The close is queued while the launcher is held, so a fast copy cannot end first.
        pid = launcher_pid(folder)
        os.kill(pid, signal.SIGSTOP)
        try:
            launcher.session.wintool("close", launcher.CLASS)
        finally:
            os.kill(pid, signal.SIGCONT)
        assert launcher.wait_exit(60) == 0
        assert names(assets) == ["Big Copy.iso"]
