"""Installing the player's disc image from the GAME page, through the real file dialog:
hard links on the same volume, copies from another file system (the player is asked),
failures that must leave the installed image alone, and the check of what was placed.

Another file system: the sources of the copy cases lie on /dev/shm (tmpfs), the game folder
under the build folder (ext4); link() between them fails with EXDEV, so CreateHardLinkW is
refused as for an image on another drive.
"""
import os
import re
import shutil
import signal
import subprocess
import time
from contextlib import contextmanager
from pathlib import Path

from launcher_harness import DISCIMAGE, WORK, Launcher, make_disc_image, make_game_folder, wait_until

GAME_NAV = (118, 128 + 46 * 3 + 23)
CHOOSE_ISO = (483 + 100, 292 + 38 + 18)
PLAY = (936 + 110, 675 + 26)
STATUS_BOX = (280, 683, 800, 713)
NAME_BOX = (480, 294, 900, 318)
DIALOG_TITLE = "Choose your The Vandrels (USA) Xbox ISO"
QUESTION = ("The image is on another drive, so it has to be copied into the game's assets folder (about 5.6 GB). "
            "Copy it now?")
FAILED = "The game image could not be set up."
NOT_XBOX = "The image is in place, but it is not an Xbox disc image."
NO_MUSIC = "The image is in place, but its title music was not found."


def make_image(path, size="2M", music=True):
    """An XDVDFS image by our maker, a good game disc with the title music's wave bank or
    without it."""
    if music:
        return make_disc_image(path, size=size)
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([DISCIMAGE, path, "--size", size, "--xbe", "usa"], check=True)
    return path


def zeros(path, size=2 << 20):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as file:
        file.truncate(size)
    return path


def names(folder):
    return sorted(p.name for p in Path(folder).iterdir())


def ocr(launcher, box, name):
    """The text inside a box (layout units) of the launcher window, read from the screen."""
    window = launcher.known_window
    (x0, y0), (x1, y1) = window.to_screen(box[0], box[1]), window.to_screen(box[2], box[3])
    crop = WORK / f"ocr_{name}.png"
    subprocess.run(["import", "-window", "root", "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage", "-resize",
                    "300%", "-colorspace", "Gray", "-negate", crop], env=launcher.session.env, check=True, timeout=60)
    text = subprocess.run(["tesseract", crop, "-", "--psm", "7"], capture_output=True, text=True).stdout
    return " ".join(text.split())


def plain(text):
    """Letters, digits and percent signs only: OCR now and then loses a dot or a space."""
    return re.sub(r"[^a-z0-9%]", "", text.lower())


def wait_text(launcher, box, wanted, timeout=30, name="status"):
    seen = []

    def found():
        seen.append(ocr(launcher, box, name))
        return plain(wanted) in plain(seen[-1])
    try:
        wait_until(found, timeout, interval=0.3, what=repr(wanted))
    except TimeoutError:
        raise AssertionError(f"{wanted!r} never showed; last read: {seen[-1:]!r}")


def choose_in_dialog(launcher, path):
    """Presses "Choose the ISO..." and types the file's path into the open-file dialog."""
    session = launcher.session
    launcher.click(*CHOOSE_ISO)
    pattern = "^" + DIALOG_TITLE.replace("(", "\\(").replace(")", "\\)") + "$"

    def dialog():
        found = subprocess.run(["xdotool", "search", "--name", pattern], env=session.env, capture_output=True,
                               text=True).stdout.split()
        return found[0] if found else None
    window = wait_until(dialog, 30, what="the file dialog")
    time.sleep(0.5)
    session.xdotool("windowfocus", "--sync", window)
    session.xdotool("type", "--delay", "20", session.windows_path(path))
    session.xdotool("key", "Return")
    wait_until(lambda: dialog() is None, 30, what="the file dialog to close")


def answer(launcher, expected_text, button):
    text = wait_until(launcher.session.dialog_text, 30, what="the message box")
    assert text == expected_text
    for label in (button, "&" + button):
        if launcher.session.wintool("press", "The Vandrels", label)[0] == 0:
            break
    wait_until(lambda: launcher.session.dialog_text() is None, 10, what="the message box to close")


def launcher_pid(folder):
    """The Linux process of the launcher running from this game folder."""
    unix = str(Path(folder) / "VandrelsLauncher.exe")
    # Started by a Windows program, its command line holds the drive form of the path.
    forms = (unix.encode(), ("Z:" + unix.replace("/", "\\")).encode().lower())
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            command = Path(f"/proc/{pid}/cmdline").read_bytes()
            comm = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        if comm.startswith("VandrelsLaunch") and (command.startswith(forms[0]) or forms[1] in command.lower()):
            return int(pid)
    return None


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
            seen = ocr(launcher, STATUS_BOX, "stopped")
            if re.fullmatch(wanted, plain(seen)):
                yield seen
                return
        finally:
            os.kill(pid, signal.SIGCONT)
        time.sleep(0.05)
    raise AssertionError(f"the status line never matched {wanted!r}; last read {seen!r}")


# "Copying the game image: 42% (0.6 of 1.5 GB)" as read back in plain letters and digits.
PROGRESS = r"copyingthegameimage\d{1,3}%\d+of15gb"
WAIT_NOTICE = "waituntilthegameimageiscopied"


def part_growing(part):
    return part.exists() and part.stat().st_size > (32 << 20)


@contextmanager
def other_file_system(name):
    """A folder on tmpfs, reached through a link under the build folder: Wine's file dialog
    fails on folders below /dev itself."""
    root = Path("/dev/shm") / f"vandrels-e2e-{os.getpid()}-{name}"
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    link = WORK / f"other_file_system_{name}"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(root)
    try:
        yield link
    finally:
        link.unlink()
        shutil.rmtree(root, ignore_errors=True)


def test_same_volume_links_and_the_check_warns_about_what_was_placed():
    folder = make_game_folder("disc_image_link", disc_image=True)
    assets = folder / "assets"
    sources = WORK / "disc_image_link" / "sources"
    same = make_image(sources / "Same Volume.iso")
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        launcher.click(*GAME_NAV)
        wait_text(launcher, NAME_BOX, "GAME.ISO", name="name")

        # Same volume: a hard link, the old image gone, the name on the page.
        choose_in_dialog(launcher, same)
        wait_until(lambda: names(assets) == ["Same Volume.iso"], 30, what="the linked image")
        assert os.stat(assets / "Same Volume.iso").st_nlink == 2
        assert os.stat(same).st_ino == os.stat(assets / "Same Volume.iso").st_ino
        wait_text(launcher, NAME_BOX, "Same Volume.iso", name="name")
        wait_text(launcher, STATUS_BOX, "Ready to play.")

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
        wait_text(launcher, STATUS_BOX, NOT_XBOX)
        assert names(assets) == ["Zeros.iso"]
        choose_in_dialog(launcher, make_image(sources / "No Music.iso", music=False))
        wait_text(launcher, STATUS_BOX, NO_MUSIC)
        assert names(assets) == ["No Music.iso"]
        wait_text(launcher, NAME_BOX, "No Music.iso", name="name")

        # Not an .iso ("All files"): placed, the images gone, no image name.
        choose_in_dialog(launcher, zeros(sources / "backup.bin"))
        wait_until(lambda: names(assets) == ["backup.bin"], 30, what="the placed file")
        wait_text(launcher, NAME_BOX, "Not found", name="name")
        assert launcher.close() == 0


def test_copy_from_another_file_system_asks_and_never_loses_the_installed_image():
    folder = make_game_folder("disc_image_copy")
    assets = folder / "assets"
    installed = make_image(assets / "Installed.iso")
    installed_bytes = installed.read_bytes()
    with other_file_system("copy") as shm, Launcher(folder) as launcher:
        big = make_image(shm / "Big Copy.iso", size="1536M")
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
        choose_in_dialog(launcher, big)
        answer(launcher, QUESTION, "Yes")
        wait_until(lambda: part_growing(part), 60, interval=0.02, what="the copy to run")
        with paused_showing(launcher, folder, part, PROGRESS):
            os.truncate(big, 40 << 20)
        answer(launcher, FAILED, "OK")
        assert names(assets) == ["Installed.iso"]
        assert installed.read_bytes() == installed_bytes

        # Yes: progress in the status line, PLAY refused meanwhile, then the new image alone.
        big = make_image(shm / "Big Copy.iso", size="1536M")
        choose_in_dialog(launcher, big)
        answer(launcher, QUESTION, "Yes")
        wait_until(lambda: part_growing(part), 60, interval=0.02, what="the copy to run")
        with paused_showing(launcher, folder, part, PROGRESS):
            launcher.session.xdotool("mousemove", *launcher.known_window.to_screen(*PLAY))
        launcher.session.xdotool("click", "1")
        with paused_showing(launcher, folder, part, WAIT_NOTICE):
            pass
        wait_until(lambda: names(assets) == ["Big Copy.iso"], 120, what="the copied image in place")
        assert (assets / "Big Copy.iso").stat().st_size == 1536 << 20
        assert os.stat(assets / "Big Copy.iso").st_nlink == 1
        wait_text(launcher, STATUS_BOX, "Ready to play.")
        assert not (folder / "Vandrels.stand-in.log").exists(), "PLAY started the game during the copy"

        # Closing the launcher during a copy cancels it: no temporary file, the image kept.
        other = make_image(shm / "Another.iso", size="1536M")
        choose_in_dialog(launcher, other)
        answer(launcher, QUESTION, "Yes")
        wait_until(lambda: part_growing(assets / "Another.iso.part"), 60, interval=0.02, what="the copy to run")
        # The close is queued while the launcher is held, so a fast copy cannot end first.
        pid = launcher_pid(folder)
        os.kill(pid, signal.SIGSTOP)
        try:
            launcher.session.wintool("close", launcher.CLASS)
        finally:
            os.kill(pid, signal.SIGCONT)
        assert launcher.wait_exit(60) == 0
        assert names(assets) == ["Big Copy.iso"]
