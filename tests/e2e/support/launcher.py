"""The launcher and the stand-in game as a test runs and watches them, and the game folders
they run in."""
import os
import shutil
import subprocess
from pathlib import Path

from .dialogs import message_box_gone
from .screen import grab, save_screenshot
from .session import DISCIMAGE, LAUNCHER_EXE, SCRIPTS, STAND_IN_GAME, WINTOOL, WORK, Session, end_process, wait_until

_game_folders = set()

# From the pointer's arrival to the press. Dear ImGui takes a move and a press that come in
# one frame over two frames, the move first, so the press always finds its button hovered;
# this is a few frames more, as a player's hand takes.
HOVER_S = 0.05


def make_game_folder(name, settings_text=None, with_game=True, folder_name=None, disc_image=False):
    """A fresh game folder under the build folder with the launcher (and the stand-in game,
    and with disc_image=True a 2 MiB GAME.ISO in its assets folder, enough for PLAY: a good
    game disc to the launcher's check, with the USA executable's header and a title music
    bank that is no real bank, so nothing plays).
    remove_game_folders() removes it again (tests/e2e/conftest.py, at the end of the run)."""
    folder = WORK / name / (folder_name or "game")
    shutil.rmtree(WORK / name, ignore_errors=True)
    _game_folders.add(WORK / name)
    folder.mkdir(parents=True)
    shutil.copy2(LAUNCHER_EXE, folder)
    if with_game and STAND_IN_GAME.exists():
        shutil.copy2(STAND_IN_GAME, folder)
    if settings_text is not None:
        (folder / "settings.toml").write_bytes(settings_text.encode())
    if disc_image:
        (folder / "assets").mkdir()
        make_disc_image(folder / "assets" / "GAME.ISO")
    return folder


def make_disc_image(path, *options, size="2M", region="usa", music=True):
    """An XDVDFS image by our maker: by default a good game disc (the executable of the
    region and a stand-in title music bank, or with music=False none); options go to the
    maker after them (more files, --cut). Its size is a sparse tail: only the volume's own
    bytes are written."""
    path.parent.mkdir(parents=True, exist_ok=True)
    files = []
    if music:
        payload = WORK / "disc_image_payload.bin"
        payload.write_bytes(b"WBND" + bytes(60))
        files.append(f"audio/xbox367.xwb={payload}")
    subprocess.run([DISCIMAGE, path, "--size", size, "--xbe", region, *files, *map(str, options)], check=True)
    return path


def remove_game_folders():
    """Removes the game folders this process made, and the work folder once it is empty."""
    while _game_folders:
        shutil.rmtree(_game_folders.pop(), ignore_errors=True)
    try:
        WORK.rmdir()
    except OSError:
        pass  # absent, or holding what something else keeps there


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


class StandInGame:
    """What the stand-in Vandrels.exe saw, from the log it keeps beside itself."""

    CLASS = "VandrelsStandInGame"

    def __init__(self, folder, session):
        self.log_path = Path(folder) / "Vandrels.stand-in.log"
        self.session = session

    def log(self):
        return self.log_path.read_text(encoding="utf-8").splitlines() if self.log_path.exists() else []

    def value(self, key):
        """The last logged value of "key: value" lines."""
        values = [line.split(": ", 1)[1] for line in self.log() if line.startswith(key + ": ")]
        return values[-1] if values else None

    def window(self):
        windows = self.session.windows(self.CLASS)
        return windows[0] if windows else None

    def running(self):
        return any(line.startswith("start:") for line in self.log()) and self.log()[-1] != "exit"

    def close(self):
        # Its log says it started before its window exists, and a close needs the window.
        wait_until(self.window, 30, what="the stand-in game's window")
        self.session.wintool("close", self.CLASS)
        wait_until(lambda: self.log() and self.log()[-1] == "exit", 30, what="the stand-in game to end")


class Launcher:
    """One run of VandrelsLauncher.exe in a game folder."""

    CLASS = "VandrelsLauncher"

    def __init__(self, folder, args=(), session=None, env=None):
        self.folder = Path(folder)
        self.session = session or Session.shared()
        self.args = args
        self.extra_env = env or {}
        self.process = None
        self.known_window = None  # set by a test whose window does not move, to skip the look-ups
        self.box_answered = False  # by answer(): the next click waits for the box to leave the screen

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.kill()

    def start(self):
        env = dict(self.session.env, **self.extra_env)
        # Started through wintool so that the exit code is the one Windows reports: Wine's own
        # exit status of a program whose helper threads (audio, watchers) are alive at its
        # end sometimes reads as a kill.
        program = "Z:" + str(self.folder / "VandrelsLauncher.exe").replace("/", "\\")
        self.process = subprocess.Popen([SCRIPTS / "wine-run.sh", WINTOOL, "run", program, *self.args],
                                        env=env, cwd=self.folder)
        return self

    def window(self):
        """This run's window, or None while it has none."""
        mine = self.session.windows(self.CLASS)
        return mine[0] if mine else None

    def wait_window(self, timeout=60, drawn=True):
        """Waits for the window and, unless drawn=False, for its first drawn frame."""
        window = wait_until(self.window, timeout, what="the launcher window")
        if drawn:
            wait_until(lambda: self.screenshot(None).client_pixel(window, 590, 735) != (0, 0, 0), timeout,
                       interval=0.3, what="the first frame")
        return window

    def click(self, lx, ly, button=1, settle=0.25):
        """Clicks at a point given in layout units, as a player would with the mouse, and
        waits `settle` seconds for the frames that act on it (none is needed where another
        click follows at once: its own hover frame comes first). xdotool's click waits a
        tenth of a second after the release unless told not to: that wait is part of
        `settle` here, so a run of clicks does not pay it."""
        window = wait_until(self.window, 10, what="the launcher window")
        if self.box_answered:
            wait_until(lambda: message_box_gone(self), 20, interval=0.2, what="the answered box off the screen")
            self.box_answered = False
        x, y = window.to_screen(lx, ly)
        # One xdotool for the move, a hover frame before the press (as the GUI expects) and
        # the click.
        self.session.xdotool(*self.session.pointer_to(x, y), "sleep", HOVER_S, "click", "--delay", 0, button,
                             "sleep", settle)

    def key(self, *keys):
        self.session.xdotool("key", *keys)

    def screenshot(self, name="launcher"):
        """The whole screen; with a name also kept under the build folder's screenshots/."""
        return grab(self.session) if name is None else save_screenshot(self.session, name)

    def wait_exit(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def close(self, timeout=30):
        """Closes the window as the player would and returns the exit code."""
        self.session.wintool("close", self.CLASS)
        return self.wait_exit(timeout)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.session.wintool("close", self.CLASS)
            end_process(self.process, 10)
