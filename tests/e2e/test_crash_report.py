"""Crash reports: a crash of the launcher's GUI process leaves a minidump in `logs`, tells the
player in a message box of its own and ends with a code other than 0. The launcher is made to
crash inside a call into the stand-in driver library (NVAPI_STANDIN_FAULT); the other ways a
process ends badly are shown by crash_probe.exe, which links the same handler. Wine's
minidump writer is slow on a busy machine, hence the long waits."""
import os
import subprocess

from support import BUILD, SCRIPTS, WINTOOL, WORK, Launcher, Session, make_game_folder, wait_until

CRASH_PROBE = BUILD / "tests" / "e2e" / "crash_probe.exe"
REPORT_WAIT = 240
NO_REPORT = "No crash report could be written."


def reports(folder):
    logs = folder / "logs"
    return sorted(p.name for p in logs.iterdir() if p.name.startswith("crash-")) if logs.is_dir() else []


def answer_crash_message(session):
    """The message's text and its owner's class ("-" for none), once it shows; then OK."""
    text = wait_until(session.dialog_text, REPORT_WAIT, interval=0.5, what="the crash message")
    _, owner = session.wintool("dialog-owner", "The Vandrels")
    session.wintool("press", "The Vandrels", "OK")
    return text, owner.strip()


def assert_told(text, report_path=None):
    assert text.startswith("The launcher stopped unexpectedly."), text
    assert text.endswith("Unsaved changes may be lost."), text
    if report_path is None:
        assert NO_REPORT in text, text
    else:
        assert report_path in text.splitlines(), text


def assert_minidump(path):
    assert path.read_bytes()[:4] == b"MDMP"


def probe_folder(name):
    folder = make_game_folder(name, with_game=False)
    (folder / "crash_probe.exe").write_bytes(CRASH_PROBE.read_bytes())
    return folder


def crash_probe(session, folder, how):
    """Runs the probe one way; gives its exit code and what the message said."""
    program = session.windows_path(folder / "crash_probe.exe")
    process = subprocess.Popen([SCRIPTS / "wine-run.sh", WINTOOL, "run", program, how], env=session.env, cwd=folder)
    text, owner = answer_crash_message(session)
    assert owner == "-", "the message has no owner window"
    return process.wait(timeout=60), text


def test_a_crash_inside_the_driver_library_leaves_a_report_and_tells_the_player():
    folder = make_game_folder("crash_launcher")
    (folder / "store.txt").write_text("profile Base Profile\n")
    session = Session.shared()
    env = {"NVAPI_STANDIN_STORE": session.windows_path(folder / "store.txt"), "NVAPI_STANDIN_FAULT": "1"}
    with Launcher(folder, env=env, session=session) as launcher:
        text, owner = answer_crash_message(session)
        assert launcher.wait_exit(60) != 0
    assert owner == "-"
    [report] = reports(folder)
    assert_minidump(folder / "logs" / report)
    assert_told(text, session.windows_path(folder / "logs" / report))


def test_the_elevated_copy_writes_no_report_and_shows_nothing():
    folder = make_game_folder("crash_helper")
    (folder / "store.txt").write_text("profile Base Profile\n")
    session = Session.shared()
    env = dict(session.env, NVAPI_STANDIN_STORE=session.windows_path(folder / "store.txt"), NVAPI_STANDIN_FAULT="1")
    helper = subprocess.run([SCRIPTS / "wine-run.sh", WINTOOL, "run", session.windows_path(folder / "VandrelsLauncher.exe"),
                             "--smooth-motion=on"], env=env, cwd=folder, timeout=120, capture_output=True)
    assert helper.returncode != 0
    assert session.dialog_text() is None
    assert reports(folder) == []


def test_a_worker_threads_exception_and_abort_leave_reports_and_five_are_kept():
    session = Session.shared()
    folder = probe_folder("crash_probe")
    code, text = crash_probe(session, folder, "worker-throw")
    assert code != 0
    [first] = reports(folder)
    assert_minidump(folder / "logs" / first)
    assert_told(text, session.windows_path(folder / "logs" / first))

    # Four older reports and a file of another kind: the next crash is the sixth report.
    older = [f"crash-2020010{day}-120000-{day}.dmp" for day in range(1, 5)]
    for name in older:
        (folder / "logs" / name).write_bytes(b"MDMP older")
    (folder / "logs" / "nvidia_profile.log").write_bytes(b"kept\r\n")
    code, text = crash_probe(session, folder, "abort")
    assert code != 0
    [second] = sorted(set(reports(folder)) - set(older) - {first})
    assert_minidump(folder / "logs" / second)
    assert_told(text, session.windows_path(folder / "logs" / second))
    assert reports(folder) == sorted(older[1:] + [first, second]), "the oldest went"
    assert (folder / "logs" / "nvidia_profile.log").read_bytes() == b"kept\r\n"


def test_no_report_is_written_through_a_logs_link():
    session = Session.shared()
    folder = probe_folder("crash_link")
    elsewhere = WORK / "crash_link" / "elsewhere"
    elsewhere.mkdir()
    os.symlink(elsewhere, folder / "logs", target_is_directory=True)
    code, text = crash_probe(session, folder, "worker-fault")
    assert code != 0
    assert_told(text)
    assert list(elsewhere.iterdir()) == []
