"""Every end-to-end run leaves the build folder as it found it (screenshots aside, which
are kept for a reviewer under screenshots/), and takes one of the Wine sessions ctest
names in VANDRELS_E2E_SESSIONS (run by hand, the one VANDRELS_HARNESS_DIR names)."""
import os

import pytest

from support import claim_session, remove_game_folders


def pytest_configure(config):
    config.addinivalue_line("markers", "timed: rests on timing; ctest runs it alone, after the rest")


@pytest.fixture(scope="session", autouse=True)
def wine_session_of_this_run():
    folders = os.environ.get("VANDRELS_E2E_SESSIONS") or os.environ["VANDRELS_HARNESS_DIR"]
    claim_session(folders.split(os.pathsep))


@pytest.fixture(scope="session", autouse=True)
def leave_no_game_folders():
    yield
    remove_game_folders()
