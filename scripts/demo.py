"""Assembles the demo game folder and runs the launcher in it (see demo.sh)."""
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
scripts = Path(__file__).resolve().parent
os.environ.update(VANDRELS_BUILD_DIR=str(build), VANDRELS_SCRIPTS_DIR=str(scripts))
from support import LAUNCHER_EXE, STAND_IN_GAME, Launcher, Session, save_screenshot  # noqa: E402 (PYTHONPATH: demo.sh)

game = build / "demo" / "game"
game.mkdir(parents=True, exist_ok=True)
shutil.copy2(LAUNCHER_EXE, game)
if STAND_IN_GAME.exists():
    shutil.copy2(STAND_IN_GAME, game)
# A disc image of our own making: an XDVDFS volume whose audio/xbox367.xwb holds a short
# tune of ours, so the launcher plays title music and PLAY starts the stand-in game.
(game / "assets").mkdir(exist_ok=True)
image = game / "assets" / "The Vandrels (demo).iso"
bank = build / "demo" / "xbox367.xwb"
subprocess.run([sys.executable, scripts.parent / "tools" / "wavebank" / "make_wave_bank.py", "bank", bank,
                "--seconds", "8"], check=True)
subprocess.run([build / "tools" / "discimage" / "discimage", image, "--size", "2M", "--xbe", "usa",
                f"audio/xbox367.xwb={bank}"], check=True)
print(f"demo game folder: {game}")
NVAPI_STANDIN = build / "stand_ins" / "nvapi" / "nvapi64.dll"


def with_driver_standin(session):
    """Puts the stand-in nvapi64.dll where the NVIDIA driver puts its own, the prefix's system
    folder, and gives it a store beside the demo folder; the launcher's own writes are refused
    as an unelevated program's would be, so Smooth Motion goes through the elevated copy."""
    if not NVAPI_STANDIN.exists():
        return {}
    shutil.copy2(NVAPI_STANDIN, session.folder / "prefix" / "drive_c" / "windows" / "system32" / "nvapi64.dll")
    store = build / "demo" / "nvidia-driver-store.txt"
    store.touch()
    return {"NVAPI_STANDIN_STORE": session.windows_path(store), "NVAPI_STANDIN_ELEVATED": "helper"}


def own_sound_server():
    """The desktop's own PulseAudio (or PipeWire) server, so the music is heard."""
    if os.environ.get("PULSE_SERVER"):
        return os.environ["PULSE_SERVER"]
    socket = Path(os.environ.get("XDG_RUNTIME_DIR", "/nonexistent")) / "pulse" / "native"
    return f"unix:{socket}" if socket.exists() else None


def record_background(session):
    """The stand-in game records its title screen once, so the launcher looks as it does
    for a player who has recorded it (ADVANCED > Remove takes it away again)."""
    if (game / "launcher" / "title" / "info.txt").exists() or not (game / "Vandrels.exe").exists():
        return
    print("recording the stand-in game's title screen for the background...")
    env = dict(session.env, VANDRELS_RECORD_TITLE="1")
    env.pop("VANDRELS_STAND_IN_FRAMES", None)
    subprocess.run([scripts / "wine-run.sh", game / "Vandrels.exe"], env=env, cwd=game, timeout=600, check=False)


if os.environ.get("DISPLAY"):
    session = Session(build / "demo" / "harness")
    session.up()
    record_background(session)
    server = own_sound_server()
    env = with_driver_standin(session)
    if server:
        env["VANDRELS_AUDIO_SERVER"] = server
    launcher = Launcher(game, session=session, env=env).start()
    sys.exit(launcher.wait_exit(timeout=None))

# No display: show the launcher on a virtual screen and keep a picture of it.
session = Session.private("demo")
try:
    record_background(session)
    launcher = Launcher(game, session=session, env=with_driver_standin(session)).start()
    launcher.wait_window(timeout=120)
    time.sleep(1.0)
    shot = save_screenshot(session, "demo")
    print(f"no display: the launcher ran under Xvfb; screenshot: {shot.path}")
    from support.sound import peak, record  # (needs numpy)
    loudest = peak(record(session, 1.0))
    print(f"title music: {'playing' if loudest > 2 else 'silent'} (loudest sample {loudest / 32768:.2f} of full scale)")
    launcher.close()
finally:
    session.down()
