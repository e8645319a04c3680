"""The title music as a player hears it: recorded from the session's null sink while the
launcher plays, and compared with the decode of the bank our own tool made.

The launcher draws unpaced frames under Xvfb and would starve Wine's audio threads on a
small, busy machine; recordings are taken while it is minimised, where it draws nothing
and the music keeps playing."""
import subprocess
import time

import pytest

from launcher_harness import BUILD, WORK, Launcher, make_game_folder, wait_until
from recorded_sound import RATE, best_match, make_bank, peak, record

MUSIC_TOGGLE = (22 + 60, 624 + 11)
TUNE_SECONDS = 8.0
SILENCE = 2  # a sample value no quieter than this counts as sound
DISCIMAGE = BUILD / "tools" / "discimage" / "discimage"


@pytest.fixture(scope="module")
def bank():
    path = WORK / "title_music_bank" / "xbox367.xwb"
    return path, make_bank(path, TUNE_SECONDS)


def game_folder_with_bank(name, bank, settings_text="[launcher]\nmusic = true\nmusic_volume = 0.6\n"):
    folder = make_game_folder(name, settings_text=settings_text)
    audio = folder / "assets" / "audio"
    audio.mkdir(parents=True)
    (audio / "xbox367.xwb").write_bytes(bank[0].read_bytes())
    return folder


def game_folder_with_image(name, bank):
    """The bank only inside a disc image in the asset folder, as the player's own copy has it."""
    folder = make_game_folder(name)
    (folder / "assets").mkdir()
    subprocess.run([DISCIMAGE, folder / "assets" / "The Vandrels.iso", "--size", "2M",
                    f"audio/xbox367.xwb={bank[0]}", f"default.xbe={DISCIMAGE}"], check=True)
    return folder


def minimised(launcher):
    launcher.session.wintool("minimize", Launcher.CLASS)
    wait_until(lambda: launcher.window().iconic, 10, what="the launcher to minimise")


def restored(launcher):
    launcher.session.wintool("restore", Launcher.CLASS)
    wait_until(lambda: not launcher.window().iconic, 10, what="the launcher to come back")
    time.sleep(0.3)


def assert_plays(recording, reference, volume):
    match = best_match(recording, reference)
    assert match.correlation >= 0.95, match
    assert abs(match.level_db_from(volume)) <= 1.0, match
    return match


def test_bank_in_the_asset_folder_plays_at_the_squared_volume_and_follows_the_toggle(bank):
    folder = game_folder_with_bank("music_asset_bank", bank)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert_plays(record(launcher.session, 2.5), bank[1], 0.36)

        restored(launcher)
        launcher.click(*MUSIC_TOGGLE)  # off
        minimised(launcher)
        time.sleep(0.3)
        assert peak(record(launcher.session, 1.0)) <= SILENCE, "music off is silent"

        restored(launcher)
        launcher.click(*MUSIC_TOGGLE)  # on again
        turned_on = time.monotonic()
        minimised(launcher)
        recording_started = time.monotonic()
        match = assert_plays(record(launcher.session, 2.0), bank[1], 0.36)
        # Resuming would have put us more than 3 s into the tune; restarting puts us no
        # further in than the time since the click.
        assert match.lag / RATE <= recording_started - turned_on + 1.5, match
        assert launcher.close() == 0


def test_bank_only_inside_the_disc_image_plays(bank):
    folder = game_folder_with_image("music_image_bank", bank)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert_plays(record(launcher.session, 2.0), bank[1], 0.36)
        assert launcher.close() == 0


def test_an_extracted_bank_is_final_even_when_broken(bank):
    folder = game_folder_with_image("music_broken_extract", bank)
    (folder / "assets" / "audio").mkdir()
    (folder / "assets" / "audio" / "xbox367.xwb").write_bytes(b"wbnd" + bank[0].read_bytes()[4:])
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert peak(record(launcher.session, 1.5)) <= SILENCE, "the image is not consulted"
        assert launcher.session.dialog_text() is None
        assert launcher.close() == 0


def test_hand_edited_volume_plays_no_louder_than_full_scale(bank):
    folder = game_folder_with_bank("music_loud", bank, "[launcher]\nmusic_volume = 1000.0\n")
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert_plays(record(launcher.session, 2.0), bank[1], 1.0)
        assert launcher.close() == 0


def test_without_an_audio_server_the_launcher_runs_silently(bank):
    folder = game_folder_with_bank("music_no_audio", bank)
    with Launcher(folder, env={"VANDRELS_NO_AUDIO": "1"}) as launcher:
        launcher.wait_window()
        time.sleep(2.0)
        assert launcher.process.poll() is None, "the launcher keeps running"
        assert launcher.session.dialog_text() is None
        assert launcher.close() == 0
