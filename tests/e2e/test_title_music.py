"""The title music as a player hears it: recorded from the session's null sink while the
launcher plays, and compared with the decode of the bank our own tool made.

The launcher draws its frames in software under Xvfb and could starve Wine's audio threads
on a small, busy machine; recordings are taken while it is minimised, where it draws nothing
and the music keeps playing.

With the audio engine's threads alive, Wine now and then reports the launcher's normal exit
as a kill (its exit races with the teardown of Wine's own threads, as after a game session);
the exit code is checked only where no engine exists, and by the spine tests."""
import time

import pytest

from support import (GAME, MUSIC_TOGGLE, PLAY, WORK, Launcher, StandInGame, choose_in_dialog, make_disc_image,
                     make_game_folder, nav_point, wait_until)
from support.sound import RATE, best_match, make_bank, peak, playback_streams, record

TUNE_SECONDS = 8.0
SILENCE = 2  # a sample value no quieter than this counts as sound

# A recording of the music is held against the clock (timed); one that must stay silent is not:
# a busy machine's gaps only add silence.


@pytest.fixture(scope="module")
def bank():
    path = WORK / "title_music_bank" / "xbox367.xwb"
    return path, make_bank(path, TUNE_SECONDS)


def game_folder_with_bank(name, bank, settings_text="[launcher]\nmusic = true\nmusic_volume = 0.6\n"):
    folder = make_game_folder(name, settings_text=settings_text, disc_image=True)
    audio = folder / "assets" / "audio"
    audio.mkdir()
    (audio / "xbox367.xwb").write_bytes(bank[0].read_bytes())
    return folder


def make_image(path, bank):
    return make_disc_image(path, f"audio/xbox367.xwb={bank[0]}", music=False)


def game_folder_with_image(name, bank):
    """The bank only inside a disc image in the asset folder, as the player's own copy has it."""
    folder = make_game_folder(name)
    make_image(folder / "assets" / "The Vandrels.iso", bank)
    return folder


def minimised(launcher):
    launcher.session.wintool("minimize", Launcher.CLASS)
    wait_until(lambda: launcher.window().iconic, 10, what="the launcher to minimise")


def restored(launcher):
    launcher.session.wintool("restore", Launcher.CLASS)
    wait_until(lambda: not launcher.window().iconic, 10, what="the launcher to come back")
    time.sleep(0.3)


def assert_plays(session, reference, volume, seconds=2.0):
    """Records until a stretch free of the busy machine's gaps shows up (three tries at most)
    and checks it; returns the match and when its recording started."""
    tries = []
    for _ in range(3):
        started = time.monotonic()
        match = best_match(record(session, seconds), reference)
        tries.append(match)
        if match.correlation >= 0.95:
            break
    assert match.correlation >= 0.95, tries
    assert abs(match.level_db_from(volume)) <= 1.0, match
    return match, started


def plays_when_minimised(folder, bank, volume):
    """The launcher started in `folder` plays the bank's tune at `volume` once minimised."""
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert_plays(launcher.session, bank[1], volume, 2.0)
        launcher.close()


@pytest.mark.timed
def test_bank_in_the_asset_folder_plays_at_the_squared_volume_and_follows_the_toggle(bank):
    folder = game_folder_with_bank("music_asset_bank", bank)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert_plays(launcher.session, bank[1], 0.36, 2.5)

        restored(launcher)
        launcher.click(*MUSIC_TOGGLE)  # off
        minimised(launcher)
        time.sleep(0.3)
        assert peak(record(launcher.session, 1.0)) <= SILENCE, "music off is silent"

        restored(launcher)
        launcher.click(*MUSIC_TOGGLE)  # on again
        turned_on = time.monotonic()
        minimised(launcher)
        match, recording_started = assert_plays(launcher.session, bank[1], 0.36)
        # Resuming would have put us more than 3 s into the tune; restarting puts us no
        # further in than the time since the click.
        assert match.lag / RATE <= recording_started - turned_on + 1.5, match
        launcher.close()


@pytest.mark.timed
def test_a_game_started_with_play_holds_the_music_until_it_ends(bank):
    folder = game_folder_with_bank("music_game_session", bank)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        game = StandInGame(folder, launcher.session)
        launcher.click(*PLAY)
        wait_until(game.window, 60, what="the stand-in game's window")
        wait_until(lambda: launcher.window().iconic, 10, what="the launcher to minimise")
        # The music stops as the game starts; what the sound server had already queued of it
        # (a tenth of a second) plays out first, and the stand-in game's window can be up by then.
        assert peak(record(launcher.session, 1.5)[RATE // 2:]) <= SILENCE, "the game has the sound to itself"

        game.close()
        wait_until(lambda: not launcher.window().iconic, 10, what="the launcher to come back")
        minimised(launcher)
        assert_plays(launcher.session, bank[1], 0.36, 2.0)
        launcher.close()


@pytest.mark.timed
def test_bank_only_inside_the_disc_image_plays(bank):
    plays_when_minimised(game_folder_with_image("music_image_bank", bank), bank, 0.36)


@pytest.mark.timed
def test_the_first_image_chosen_brings_the_music(bank):
    folder = make_game_folder("music_first_image")
    image = folder.parent / "player" / "The Vandrels (USA).iso"
    make_image(image, bank)
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert peak(record(launcher.session, 1.0)) <= SILENCE, "no image, no bank: no music"
        # Nor an audio engine: its mixing thread would play silence for nothing.
        assert playback_streams(launcher.session) == 0
        restored(launcher)

        launcher.click(*nav_point(GAME))
        time.sleep(1.0)
        choose_in_dialog(launcher, image)
        session = launcher.session
        wait_until(lambda: list((folder / "assets").glob("*.iso")), 30, what="the image in the asset folder")
        time.sleep(1.0)
        assert session.dialog_text() is None, "the image passes its check"
        minimised(launcher)
        assert_plays(session, bank[1], 0.36)
        assert playback_streams(session) == 1
        launcher.close()


def test_an_extracted_bank_is_final_even_when_broken(bank):
    folder = game_folder_with_image("music_broken_extract", bank)
    (folder / "assets" / "audio").mkdir()
    (folder / "assets" / "audio" / "xbox367.xwb").write_bytes(b"wbnd" + bank[0].read_bytes()[4:])
    with Launcher(folder) as launcher:
        launcher.wait_window()
        minimised(launcher)
        assert peak(record(launcher.session, 1.5)) <= SILENCE, "the image is not consulted"
        assert launcher.session.dialog_text() is None
        launcher.close()


@pytest.mark.timed
def test_hand_edited_volume_plays_no_louder_than_full_scale(bank):
    plays_when_minimised(game_folder_with_bank("music_loud", bank, "[launcher]\nmusic_volume = 1000.0\n"), bank, 1.0)


def test_without_an_audio_server_the_launcher_runs_silently(bank):
    folder = game_folder_with_bank("music_no_audio", bank)
    with Launcher(folder, env={"VANDRELS_NO_AUDIO": "1"}) as launcher:
        launcher.wait_window()
        time.sleep(2.0)
        assert launcher.process.poll() is None, "the launcher keeps running"
        assert launcher.session.dialog_text() is None
        assert launcher.close() == 0
