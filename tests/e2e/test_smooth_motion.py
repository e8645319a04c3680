"""NVIDIA Smooth Motion from the VIDEO page, against the stand-in nvapi64.dll in the Wine
prefix's system folder: the profile job, the elevated copy, the status line, the profile
log, and the helper mode beside an open launcher. Libraries of NvAPI's and XInput's names
are planted beside the launcher in every folder and must never be loaded.

Wine gives every program the full administrator token and "runas" does not raise a limited
one, so the launcher is started with the limited token (limited_start.exe, as Windows starts
it for an administrator) and the stand-in grants writes only to a process whose command line
holds the helper switch (NVAPI_STANDIN_ELEVATED=helper): the launcher's own attempt is refused
with -137 and its copy succeeds."""
import subprocess

from support import SCRIPTS, Launcher
from support.driver_profile import (OFF, SMOOTH_MOTION, STATUS_AREA, VIDEO_NAV, FRAME_GENERATION_AREA, LimitedLauncher,
                                    assert_xinput_from_the_system_folder_only, game_folder, helper_loads, log_entries,
                                    pick_frame_generation, setting, standin_env, trace, wait_for_text, xinput_env)


def test_frame_generation_drives_the_driver_profile_through_the_elevated_copy():
    store = "profile Base Profile\nprofile The Vandrels (PC port)\napp Vandrels.exe\nsetting B0D384C0 1\n"
    folder = game_folder("smooth_motion_job", store, settings_text='[video]\nframe_generation = "off"\n')
    launcher = LimitedLauncher(folder)
    launcher.extra_env = dict(standin_env(launcher.session, folder), **xinput_env(launcher.session, folder))
    with launcher:
        launcher.wait_window()
        # The start-up read used the system folder's library and took the driver's "on".
        assert any(line.startswith("load ") and "--smooth-motion" not in line for line in trace(folder))
        assert "GetSettingEx" in trace(folder)
        launcher.click(*VIDEO_NAV)
        wait_for_text(launcher, FRAME_GENERATION_AREA, "NVIDIA Smooth Motion (RTX 40/50)", "sm_reconciled")
        assert helper_loads(folder) == [], "the reconciliation starts no job"

        # Off: refused in the launcher's own process, done by its elevated copy.
        pick_frame_generation(launcher, OFF)
        wait_for_text(launcher, STATUS_AREA, "NVIDIA Smooth Motion is off.", "sm_off")
        assert helper_loads(folder) == ["off"]
        assert setting(folder, "B0D384C0") == 0

        # A refusal the elevated copy meets too: the option falls back to Off, no job follows.
        (folder / "store.txt.refuse").write_text("SetSetting:B0D384C0=-5")
        pick_frame_generation(launcher, SMOOTH_MOTION)
        wait_for_text(launcher, STATUS_AREA, "NVIDIA's driver refused Smooth Motion: SetSetting Smooth Motion: -5 "
                      "(logs\\nvidia_profile.log).", "sm_refused")
        wait_for_text(launcher, FRAME_GENERATION_AREA, "Off", "sm_fell_back")
        assert helper_loads(folder) == ["off", "on"], "the fall-back to Off starts no job"
        (folder / "store.txt.refuse").unlink()

        pick_frame_generation(launcher, SMOOTH_MOTION)
        wait_for_text(launcher, STATUS_AREA, "NVIDIA Smooth Motion is on: it starts with the game.", "sm_on")
        assert helper_loads(folder) == ["off", "on", "on"]
        assert (setting(folder, "B0D384C0"), setting(folder, "B0CC0875")) == (1, 7)
        assert launcher.close() == 0

    # The launcher's own lines carry no suffix: it runs with the limited token (and so does
    # its copy here, as Wine's "runas" keeps the token).
    assert log_entries(folder) == [
        "SetSetting Smooth Motion: -137", "Smooth Motion off: 0",
        "SetSetting Smooth Motion: -5", "SetSetting Smooth Motion: -5",
        "SetSetting Smooth Motion: -137", "Smooth Motion on: 0"]
    assert not (folder / "nvapi64.loaded").exists(), "the library beside the launcher was loaded"
    assert_xinput_from_the_system_folder_only(folder)


def test_no_driver_starts_no_job_and_the_helper_runs_beside_an_open_launcher():
    folder = game_folder("smooth_motion_helper")
    launcher = Launcher(folder)
    launcher.extra_env = xinput_env(launcher.session, folder)
    with launcher:
        launcher.wait_window()
        launcher.click(*VIDEO_NAV)
        pick_frame_generation(launcher, SMOOTH_MOTION)
        wait_for_text(launcher, FRAME_GENERATION_AREA, "NVIDIA Smooth Motion (RTX 40/50)", "sm_no_driver")
        wait_for_text(launcher, STATUS_AREA, "Choose your game: Game > Choose the ISO.", "sm_no_driver_status")
        assert not (folder / "logs").exists()

        # The helper mode with the driver's store, beside the open launcher: no window, the
        # result as exit code, a log line marked as the administrator's (Wine's full token).
        (folder / "store.txt").write_text("profile Base Profile\n")
        env = dict(launcher.session.env, **standin_env(launcher.session, folder, elevated="token"))
        helper = subprocess.Popen([SCRIPTS / "wine-run.sh", folder / "VandrelsLauncher.exe", "--smooth-motion=on"],
                                  env=env, cwd=folder)
        assert helper.wait(timeout=60) == 0
        assert len(launcher.session.windows(Launcher.CLASS)) == 1
        assert (setting(folder, "B0D384C0"), setting(folder, "B0CC0875")) == (1, 7)
        assert log_entries(folder) == ["Smooth Motion on: 0 (administrator)"]
        assert launcher.close() == 0
    assert not (folder / "nvapi64.loaded").exists()
    assert_xinput_from_the_system_folder_only(folder)
