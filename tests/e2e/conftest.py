"""Every end-to-end run leaves the build folder as it found it (screenshots aside, which
are kept for a reviewer under screenshots/)."""
import pytest

from launcher_harness import remove_game_folders


@pytest.fixture(scope="session", autouse=True)
def leave_no_game_folders():
    yield
    remove_game_folders()
