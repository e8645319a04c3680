"""The whole-image check as the player meets it: a cut-short image chosen through the file
dialog, an image of another release put into the asset folder by hand before a start, and
the window's frames while a slow image is walked.

The slow image: VANDRELS_IMAGE_READ_DELAY_MS makes every read of the check wait; its frame
times are held against a control run of the same folder without an image.
"""
import shutil
import statistics
import subprocess
import time

import pytest

from support import (GAME, SCRIPTS, STATUS_AREA, WORK, Launcher, choose_in_dialog, make_disc_image, make_game_folder,
                     nav_point, plain, read_text, wait_text, wait_until)
from support.files import names

ROW_AREA = ((480, 294), (1140, 318))  # the image's name and its verdict on the GAME page
MIB = 1 << 20


def cut_short_image(path):
    """Three files of a MiB after the executable and the bank, the image cut at 2 MiB: the
    second and the third end past its end."""
    block = WORK / "disc_check_block.bin"
    block.write_bytes(bytes(MIB))
    return make_disc_image(path, *(f"media/{name}.bin={block}" for name in "abc"), "--cut", str(2 * MIB))


def test_a_cut_short_image_chosen_in_the_dialog_is_told_on_the_game_page_and_in_the_status_line():
    folder = make_game_folder("disc_check_dialog", disc_image=True)
    image = cut_short_image(WORK / "disc_check_dialog" / "sources" / "The Vandrels.iso")
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        launcher.click(*nav_point(GAME))
        wait_text(launcher, ROW_AREA, "GAME.ISO", name="row")
        choose_in_dialog(launcher, image)
        wait_until(lambda: names(folder / "assets") == ["The Vandrels.iso"], 30, what="the linked image")
        wait_text(launcher, STATUS_AREA,
                  "The image is cut short: 2 files end past its 2 MB. Copy or download the image again.")
        wait_text(launcher, ROW_AREA, "The Vandrels.iso — cut short: 2 files end past its 2 MB", name="row")
        launcher.screenshot("disc_check_cut_short")

        # A good image chosen next: the verdict goes with the image it was about.
        choose_in_dialog(launcher, make_disc_image(WORK / "disc_check_dialog" / "sources" / "Good.iso"))
        wait_text(launcher, STATUS_AREA, "Ready to play.")
        row = read_text(launcher, ROW_AREA, "row")
        assert "Good.iso" in row and "cut" not in row.lower(), row
        assert launcher.close() == 0


def test_an_image_put_in_place_by_hand_is_judged_at_start():
    folder = make_game_folder("disc_check_by_hand")
    make_disc_image(folder / "assets" / "Other Release.iso", region="europe")
    with Launcher(folder) as launcher:
        launcher.known_window = launcher.wait_window()
        wait_text(launcher, STATUS_AREA,
                  "The image is of another release (Europe). Choose The Vandrels (USA) instead.")
        launcher.click(*nav_point(GAME))
        wait_text(launcher, ROW_AREA, "Other Release.iso — another release (Europe)", name="row")
        assert launcher.close() == 0


SETTLE_S = 2  # after the first frame: the start's own work (music, the hero's pictures) is no part of it


def frame_gaps(session, folder, seconds, env, then_shows=None):
    """Gaps between presented frames (ms) of a launcher run in `folder`, over `seconds`
    from SETTLE_S after its first frame, from Wine's own trace of the presents; and the
    status line's text when the measuring ended. With then_shows, the run goes on until the
    status line shows that text."""
    log_path = WORK / f"disc_check_frames_{folder.parent.name}.log"
    with open(log_path, "w") as log:
        launcher = Launcher(folder, session=session)
        run_env = dict(session.env, WINEDEBUG="-all,+timestamp,+dxgi", **env)
        launcher.process = subprocess.Popen([SCRIPTS / "wine-run.sh", folder / "VandrelsLauncher.exe"], env=run_env,
                                            cwd=folder, stderr=log)
        try:
            launcher.known_window = launcher.wait_window()
            time.sleep(SETTLE_S + seconds)
            status = read_text(launcher, STATUS_AREA, "frames")
            if then_shows:
                wait_text(launcher, STATUS_AREA, then_shows, timeout=90)
        finally:
            launcher.kill()
    stamps = []
    for line in log_path.read_text(errors="replace").splitlines():
        if "d3d11_swapchain_Present" in line and ":" in line:
            try:
                stamps.append(float(line.split(":", 1)[0]))
            except ValueError:
                pass
    start = stamps[0] + SETTLE_S
    stamps = [t for t in stamps if start <= t <= start + seconds]
    return [(b - a) * 1000 for a, b in zip(stamps, stamps[1:])], status


def summary(gaps):
    ordered = sorted(gaps)
    return statistics.median(ordered), ordered[int(len(ordered) * 0.95)], ordered[-1]


@pytest.mark.timed
def test_walking_a_slow_image_never_delays_a_frame():
    delay_ms = 60
    env = {"VANDRELS_IMAGE_READ_DELAY_MS": str(delay_ms)}
    folder = make_game_folder("disc_check_frames", disc_image=False)
    session = Launcher(folder).session
    image = folder / "assets" / "Slow.iso"
    # Runs with and without the image take turns, so a change in the machine's load (and
    # what the run before leaves behind) meets both alike. About 500 folders: the walk takes
    # some thirty seconds at 60 ms a read, and ends with a verdict (the image is cut after its
    # directories) that shows when it is done; the last run waits for it.
    control, slow, control_medians = [], [], []
    turns = (False, True, True, False)  # neither goes first more often
    last_slow = max(turn for turn, with_image in enumerate(turns) if with_image)
    for turn, with_image in enumerate(turns):
        if not with_image:
            gaps, _ = frame_gaps(session, folder, 5, env)
            control += gaps
            control_medians.append(statistics.median(gaps))
            continue
        make_disc_image(image, "--tree", "12000", "--cut", str(8 * MIB), size="64M")
        verdict = "The image is cut short" if turn == last_slow else None
        gaps, status = frame_gaps(session, folder, 5, env, then_shows=verdict)
        shutil.rmtree(folder / "assets")
        assert "cutshort" not in plain(status), "the walk ended before the frames were measured"
        slow += gaps

    assert len(control) > 40 and len(slow) > 40, (len(control), len(slow))
    c_median, c_p95, c_longest = summary(control)
    s_median, s_p95, s_longest = summary(slow)
    # A read on the window's thread holds its frame for at least the read's 60 ms: reads on
    # every frame would move the median, a few of them show as frames that long. The control's
    # own spread (within its runs, and between them) is what the machine's load alone does to
    # its frames; the count of long frames is held to the control's rather than a percentile,
    # which a busy machine moves by a whole frame either way.
    spread = max(c_p95 - c_median, abs(control_medians[0] - control_medians[1]), 2.0)
    c_held = sum(gap >= delay_ms for gap in control)
    s_held = sum(gap >= delay_ms for gap in slow)
    report = (f"control: median {c_median:.1f} p95 {c_p95:.1f} longest {c_longest:.1f} ms, {c_held} of {len(control)} "
              f"at {delay_ms} ms or more; slow image: median {s_median:.1f} p95 {s_p95:.1f} longest {s_longest:.1f} ms, "
              f"{s_held} of {len(slow)}")
    print(report)
    assert s_median <= c_median + spread, report
    assert s_held <= c_held + len(slow) // 100, report
