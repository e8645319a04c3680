"""The profile log is never written through a link: the elevated copy writes it with
administrator rights, and any program of the player's account can make `logs` a link to
another folder or give the log a second name elsewhere. Links are made from Linux (Wine 8
makes none of its own). The change itself still goes through; only the log line is lost."""
import contextlib
import os
import shutil
import subprocess

from support import WORK, Session
from support import driver_profile as sm

VICTIM_TEXT = b"someone else's file\r\n"


@contextlib.contextmanager
def on_video_page(folder):
    """The launcher as Windows would search for its libraries, with the stand-in driver, on VIDEO."""
    launcher = sm.LimitedLauncher(folder)
    launcher.extra_env = dict(sm.standin_env(launcher.session, folder), **sm.AS_WINDOWS_SEARCHES)
    with launcher:
        launcher.wait_window()
        launcher.click(*sm.VIDEO_NAV)
        yield launcher

def test_the_elevated_copy_writes_no_line_through_a_folder_link_or_a_hard_link():
    store = "profile Base Profile\nprofile The Vandrels (PC port)\napp Vandrels.exe\nsetting B0D384C0 0\n"
    folder = sm.game_folder("profile_log_links", store, settings_text='[video]\nframe_generation = "off"\n')
    elsewhere = WORK / "profile_log_links" / "elsewhere"
    elsewhere.mkdir()
    os.symlink(elsewhere, folder / "logs", target_is_directory=True)

    with on_video_page(folder) as launcher:

        # `logs` a link to another folder: the launcher's refused attempt and its elevated
        # copy's success are both left unlogged there.
        sm.pick_frame_generation(launcher, sm.SMOOTH_MOTION)
        sm.wait_for_text(launcher, sm.STATUS_AREA, "NVIDIA Smooth Motion is on: it starts with the game.",
                         "log_link_on")
        assert sm.helper_loads(folder) == ["on"]
        assert sm.setting(folder, "B0D384C0") == 1
        assert list(elsewhere.iterdir()) == []

        # The log a second name of a file elsewhere.
        (folder / "logs").unlink()
        (folder / "logs").mkdir()
        victim = elsewhere / "victim.txt"
        victim.write_bytes(VICTIM_TEXT)
        os.link(victim, folder / "logs" / "nvidia_profile.log")
        sm.pick_frame_generation(launcher, sm.OFF)
        sm.wait_for_text(launcher, sm.STATUS_AREA, "NVIDIA Smooth Motion is off.", "log_hard_link_off")
        assert sm.helper_loads(folder) == ["on", "off"]
        assert sm.setting(folder, "B0D384C0") == 0
        assert launcher.close() == 0

    assert victim.read_bytes() == VICTIM_TEXT
    assert sorted(p.name for p in elsewhere.iterdir()) == ["victim.txt"]
    assert sorted(p.name for p in (folder / "logs").iterdir()) == ["nvidia_profile.log"]

    # Once the log is a plain file of its own again, both processes write it as before.
    (folder / "logs" / "nvidia_profile.log").unlink()
    with on_video_page(folder) as launcher:
        sm.pick_frame_generation(launcher, sm.SMOOTH_MOTION)
        sm.wait_for_text(launcher, sm.STATUS_AREA, "NVIDIA Smooth Motion is on: it starts with the game.",
                         "log_plain_on")
        assert launcher.close() == 0
    assert sm.log_entries(folder) == ["SetSetting Smooth Motion: -137", "Smooth Motion on: 0"]
    shutil.rmtree(elsewhere)


def link_logs_folder(logs, victim):
    os.symlink(victim.parent, logs, target_is_directory=True)


def link_log_file(logs, victim):
    logs.mkdir()
    os.symlink(victim, logs / "nvidia_profile.log")


def hard_link_log(logs, victim):
    logs.mkdir()
    os.link(victim, logs / "nvidia_profile.log")


def test_the_helper_mode_refuses_every_kind_of_link_and_still_changes_the_profile():
    session = Session.shared()
    for make_link in (link_logs_folder, link_log_file, hard_link_log):
        folder = sm.game_folder(f"profile_log_{make_link.__name__}", "profile Base Profile\n")
        victim = WORK / f"profile_log_{make_link.__name__}" / "elsewhere" / "nvidia_profile.log"
        victim.parent.mkdir()
        victim.write_bytes(VICTIM_TEXT)
        make_link(folder / "logs", victim)
        env = dict(session.env, **sm.standin_env(session, folder))
        helper = subprocess.run([sm.SCRIPTS / "wine-run.sh", folder / "VandrelsLauncher.exe", "--smooth-motion=on"],
                                env=env, cwd=folder, timeout=120)
        assert helper.returncode == 0, make_link.__name__
        assert sm.setting(folder, "B0D384C0") == 1, make_link.__name__
        assert victim.read_bytes() == VICTIM_TEXT, make_link.__name__
        assert sorted(p.name for p in victim.parent.iterdir()) == ["nvidia_profile.log"], make_link.__name__
