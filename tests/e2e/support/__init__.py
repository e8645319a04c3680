"""The end-to-end layer's support: the real VandrelsLauncher.exe under Wine and Xvfb,
observed and driven from outside as a player would. The e2e tests, the release test, the
demo and the benchmarks import it alike, as `support`, with tests/e2e on PYTHONPATH (ctest
and scripts/demo.sh set it; by hand: PYTHONPATH=tests/e2e python3 tools/bench/...).

A test typically does:

    folder = make_game_folder("home_page")
    with Launcher(folder) as launcher:
        window = launcher.wait_window()
        launcher.click(*SAVE)                   # layout units of the 1180 x 740 window
        shot = launcher.screenshot("home")
        assert shot.client_pixel(window, 10, 10) == (0x0b, 0x09, 0x09)
        assert launcher.close() == 0
"""
# What a test uses, importable from `support` itself.
from .dialogs import (IMAGE_DIALOG, MESSAGE_TITLE, answer, choose_in_dialog, message_box_gone,  # noqa: F401
                      type_into_file_dialog)
from .launcher import (Launcher, StandInGame, launcher_pid, make_disc_image, make_game_folder,  # noqa: F401
                       remove_game_folders)
from .layout import (ABOUT, ACCENT, ADVANCED, CHOOSE_ISO, CONTROLS, GAME, HOME, IMAGE_NAME_AREA, INERT, MUSIC_TOGGLE,  # noqa: F401
                     PLAY, SAVE, STATUS_AREA, VIDEO, accent_point, nav_point)
from .screen import Screenshot, alike, close_to, contains, grab, plain, read_text, save_screenshot, starts, wait_text  # noqa: F401
from .session import (BUILD, DISCIMAGE, LAUNCHER_EXE, SCREENSHOTS, SCRIPTS, STAND_IN_GAME, STAND_IN_NVAPI,  # noqa: F401
                      STAND_IN_XINPUT, WINTOOL, WORK, Session, Window, claim_session, end_process, wait_until)
