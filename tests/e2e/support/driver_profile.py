"""The stand-in driver library's side of the Smooth Motion tests: a game folder with libraries
of NvAPI's and XInput's names planted beside the launcher, the stand-in's store, trace and
elevation switch, the launcher started with a limited token, and the profile log."""
import re
import shutil
import subprocess

from support import BUILD, SCRIPTS, VIDEO, Launcher, alike, make_game_folder, nav_point, wait_text

LIMITED_START = BUILD / "tests" / "e2e" / "limited_start.exe"
PLANTED_NVAPI = BUILD / "tests" / "windows" / "driverprofile" / "planted" / "nvapi64.dll"
VIDEO_NAV = nav_point(VIDEO)
FRAME_GENERATION = (613, 557)        # the list of the RENDERING section's last row (upscaler off)
LIST_TOP, LIST_STEP = 573 + 7, 21    # the open list: first item's centre, item pitch
OFF, SMOOTH_MOTION = 0, 5
STATUS_AREA = ((284, 664), (800, 738))
FRAME_GENERATION_AREA = ((490, 545), (705, 571))
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  "
# Wine takes its own XInput over one beside the program unless told to search as Windows does.
# The system folder holds the stand-in xinput1_4.dll, which writes its calls file when loaded.
AS_WINDOWS_SEARCHES = {"WINEDLLOVERRIDES": "xinput1_4=n,b"}


def xinput_env(launcher_session, folder):
    return dict(AS_WINDOWS_SEARCHES,
                XINPUT_STANDIN_CALLS=launcher_session.windows_path(folder / "xinput-calls.txt"))


def assert_xinput_from_the_system_folder_only(folder):
    assert (folder / "xinput-calls.txt").exists(), "the launcher never loaded XInput from the system folder"
    assert not (folder / "xinput1_4.loaded").exists(), "the launcher loaded XInput from its own folder"


class LimitedLauncher(Launcher):
    def start(self):
        env = dict(self.session.env, **self.extra_env)
        self.process = subprocess.Popen([SCRIPTS / "wine-run.sh", LIMITED_START, self.folder / "VandrelsLauncher.exe",
                                         *self.args], env=env, cwd=self.folder)
        return self


def game_folder(name, store_text=None, settings_text=None):
    folder = make_game_folder(name, settings_text=settings_text)
    shutil.copy2(PLANTED_NVAPI, folder / "nvapi64.dll")
    shutil.copy2(PLANTED_NVAPI, folder / "xinput1_4.dll")
    if store_text is not None:
        (folder / "store.txt").write_text(store_text)
    return folder


def standin_env(launcher_session, folder, elevated="helper"):
    return {"NVAPI_STANDIN_STORE": launcher_session.windows_path(folder / "store.txt"),
            "NVAPI_STANDIN_TRACE": launcher_session.windows_path(folder / "trace.txt"),
            "NVAPI_STANDIN_ELEVATED": elevated}


def wait_for_text(launcher, area, expected, name):
    """Waits until the area reads as `expected` (allowing a few misread characters)."""
    wait_text(launcher, area, expected, name, timeout=60, match=alike, block=True)


def pick_frame_generation(launcher, item):
    launcher.click(*FRAME_GENERATION)
    launcher.click(FRAME_GENERATION[0], LIST_TOP + LIST_STEP * item)


def log_lines(folder):
    path = folder / "logs" / "nvidia_profile.log"
    return path.read_bytes().decode().split("\r\n")[:-1] if path.exists() else []


def log_entries(folder):
    lines = log_lines(folder)
    for line in lines:
        assert re.match(STAMP, line), line
    return [line[21:] for line in lines]


def trace(folder):
    path = folder / "trace.txt"
    return path.read_text().splitlines() if path.exists() else []


def helper_loads(folder):
    return [line.split("--smooth-motion=")[1] for line in trace(folder)
            if line.startswith("load ") and "--smooth-motion=" in line]


def setting(folder, hex_id):
    values = re.findall(rf"setting {hex_id} (\d+)", (folder / "store.txt").read_text())
    return int(values[-1]) if values else None
