"""The Wine session a test drives: one prefix with its display and sound server (as
scripts/harness.sh prepares them), the programs started in it, and the window queries
answered by one long-lived wintool.exe."""
import fcntl
import os
import re
import select
import shutil
import subprocess
import threading
import time
from pathlib import Path

BUILD = Path(os.environ["VANDRELS_BUILD_DIR"])
SCRIPTS = Path(os.environ["VANDRELS_SCRIPTS_DIR"])
LAUNCHER_EXE = BUILD / "launcher" / "VandrelsLauncher.exe"
STAND_IN_GAME = BUILD / "stand_ins" / "game" / "Vandrels.exe"
STAND_IN_NVAPI = BUILD / "stand_ins" / "nvapi" / "nvapi64.dll"
STAND_IN_XINPUT = BUILD / "stand_ins" / "xinput" / "xinput1_4.dll"
DISCIMAGE = BUILD / "tools" / "discimage" / "discimage"
WINTOOL = BUILD / "tests" / "e2e" / "wintool.exe"
WORK = BUILD / "e2e-work"
SCREENSHOTS = BUILD / "screenshots"
LAYOUT_WIDTH, LAYOUT_HEIGHT = 1180, 740


def wait_until(condition, timeout, interval=0.1, what="condition"):
    """Polls condition() until it gives something truthy, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def end_process(process, timeout):
    """Waits for a process asked to end, and kills it when it has not ended in time."""
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class WinTool:
    """`wintool serve` in a session: a Wine process started per query costs most of a second
    (more on a busy machine), and tests ask many of them while they poll."""

    END = b"\x1e"  # starts the line that ends an answer, with the query's exit code

    def __init__(self, env):
        self.env = env
        self.process = None
        self.pending = b""
        self.lock = threading.Lock()

    def ask(self, args, timeout=60):
        with self.lock:
            if self.process is None or self.process.poll() is not None:
                self.process = subprocess.Popen([SCRIPTS / "wine-run.sh", WINTOOL, "serve"], env=self.env,
                                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                stderr=subprocess.DEVNULL)
                self.pending = b""
            self.process.stdin.write("\t".join(map(str, args)).encode() + b"\n")
            self.process.stdin.flush()
            deadline = time.monotonic() + timeout
            while True:
                lines = self.pending.split(b"\n")
                for i, line in enumerate(lines[:-1]):  # whole lines only
                    if line.startswith(self.END):
                        self.pending = b"\n".join(lines[i + 1:])
                        answer = b"".join(part + b"\n" for part in lines[:i])
                        return int(line[1:]), answer.decode("utf-8", "replace").replace("\r\n", "\n")
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                    self.stop()
                    raise TimeoutError(f"wintool gave no answer to {args} in {timeout} s")
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    self.stop()
                    raise RuntimeError(f"wintool ended while asked {args}")
                self.pending += chunk

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.stdin.close()  # its end
            end_process(self.process, 10)
        self.process = None


class Session:
    """One Wine prefix with its display (and sound server), as prepared by scripts/harness.sh."""

    _shared = {}

    def __init__(self, folder, **settings):
        self.folder = Path(folder)
        self.settings = settings  # extra harness variables for a private session
        self.env = None
        self.tool = None
        self.screen = None  # its display's connection (support.screen), opened at the first look

    @classmethod
    def shared(cls):
        """The session of this test process (the one claim_session took, or the one
        VANDRELS_HARNESS_DIR names), brought up at its first use."""
        folder = os.environ["VANDRELS_HARNESS_DIR"]
        if folder not in cls._shared:
            session = cls(folder)
            session.up()
            cls._shared[folder] = session
        return cls._shared[folder]

    @classmethod
    def private(cls, name, screen="1920x1080x24", logpixels=96):
        """A session of its own: its own Xvfb screen, prefix and DPI; call down() at the end."""
        session = cls(BUILD / "harness-private" / name, VANDRELS_SCREEN=screen,
                      VANDRELS_LOGPIXELS=str(logpixels), VANDRELS_FORCE_XVFB="1")
        session.up()
        return session

    def up(self):
        env = dict(os.environ, **self.settings)
        subprocess.run([SCRIPTS / "harness.sh", "up", self.folder], env=env, check=True)
        env["VANDRELS_HARNESS_DIR"] = str(self.folder)
        for line in (self.folder / "env").read_text().splitlines():
            key, _, value = line.removeprefix("export ").partition("=")
            env[key] = value
        env.setdefault("WINEDEBUG", "-all")
        self.env = env
        self.tool = WinTool(env)

    def install_stand_ins(self):
        """Puts the stand-in driver and controller libraries into the prefix's system folder,
        where Windows keeps its own. The driver's stays inert unless a process is given
        NVAPI_STANDIN_STORE; the controller's is loaded only by a process that prefers it
        (WINEDLLOVERRIDES=xinput1_4=n,b), so every other test keeps Wine's own XInput."""
        system = self.folder / "prefix" / "drive_c" / "windows" / "system32"
        for stand_in in (STAND_IN_NVAPI, STAND_IN_XINPUT):
            if stand_in.exists() and system.is_dir():
                installed = system / stand_in.name
                if not installed.exists() or installed.read_bytes() != stand_in.read_bytes():
                    shutil.copyfile(stand_in, installed)

    def down(self):
        if self.tool:
            self.tool.stop()
        if self.screen:
            # Before the display goes: Xlib ends the whole process when a connection breaks.
            self.screen.close()
            self.screen = None
        subprocess.run([SCRIPTS / "harness.sh", "down", self.folder], env=self.env, check=False)
        Session._shared.pop(str(self.folder), None)

    def wine(self, *args, **kwargs):
        """Starts a Windows program of this session (not waiting for it)."""
        return subprocess.Popen([SCRIPTS / "wine-run.sh", *map(str, args)], env=self.env, **kwargs)

    def wintool(self, *args):
        """One wintool query (see wintool.cpp): its exit code and its output."""
        return self.tool.ask(args)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=30)

    @staticmethod
    def pointer_to(x, y):
        """xdotool's words that bring the pointer to (x, y) and wait until it is there. Its
        --sync waits until the pointer leaves where it stood, so a pointer already at (x, y)
        (the same button of a launcher started again) would keep it waiting some fifteen
        seconds: a step beside the point first makes the last move a real one, which Wine
        also sees as motion."""
        return ["mousemove", x, y + 1, "mousemove", "--sync", x, y]

    def move_pointer(self, x, y):
        self.xdotool(*self.pointer_to(x, y))

    def foreground(self):
        """Class and title of the window in front, or (None, None) while none is."""
        code, out = self.wintool("foreground")
        if code != 0:
            return None, None
        window_class, _, title = out.rstrip("\n").partition("\t")
        return window_class, title

    def shown_windows(self, title):
        """The X windows on the screen with exactly this title: what the screen shows, which
        under Wine can lag what the windows' owners know (a closed box's stays a moment)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"],
                               env=self.env, capture_output=True, text=True)
        return found.stdout.split()

    def windows_path(self, path):
        """The Windows form of a Unix path, as programs under this session see it."""
        code, out = self.wintool("dos-path", path)
        assert code == 0, f"no Windows path for {path}"
        return out.strip()

    def dialog_text(self, title="The Vandrels"):
        """Texts of the message box with this title, or None while there is none."""
        code, out = self.wintool("dialog-text", title)
        return out.strip() if code == 0 else None

    def windows(self, class_name):
        """Visible top-level windows of a class, as Window records."""
        _, out = self.wintool("windows", class_name)
        return [Window.parse(line) for line in out.splitlines() if line.strip()]


_claim = None


def claim_session(folders):
    """Makes the first of these session folders that no other test process holds this
    process's shared session (waiting while every one is held), brought up with its stand-ins.
    ctest runs each e2e file as a process of its own and two of them at a time: each takes a
    session, so that two launchers never share a prefix (it allows one instance), a display
    (screenshots see the whole screen) or a sound server (tests record what it plays)."""
    global _claim
    while _claim is None:
        for folder in map(Path, folders):
            folder.mkdir(parents=True, exist_ok=True)
            lock = open(folder / ".claim", "w")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                lock.close()
                continue
            _claim = lock  # held until this process ends
            os.environ["VANDRELS_HARNESS_DIR"] = str(folder)
            break
        else:
            time.sleep(0.5)
    session = Session.shared()
    session.install_stand_ins()
    return session


class Window:
    def __init__(self, hwnd, iconic, x, y, width, height, pid, title):
        self.hwnd, self.iconic, self.pid, self.title = hwnd, iconic, pid, title
        self.x, self.y, self.width, self.height = x, y, width, height

    @classmethod
    def parse(cls, line):
        hwnd, iconic, x, y, w, h, pid, *title = line.split(" ")
        return cls(int(hwnd), iconic == "1", int(x), int(y), int(w), int(h), int(pid), " ".join(title).strip())

    @property
    def scale(self):
        return self.width / LAYOUT_WIDTH

    def to_screen(self, lx, ly):
        """Screen pixel of a point given in layout units."""
        return self.x + int(lx * self.scale), self.y + int(ly * self.scale)
