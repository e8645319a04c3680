#include <windows.h>

#include <commdlg.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "gamefiles/disc_image_install.hpp"
#include "gamefiles/file_copy.hpp"
#include "gamefiles/paths.hpp"
#include "shell/launcher_globals_win32.hpp"
#include "shell/launcher_state.hpp"
#include "shell/status_line.hpp"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t caption[] = L"The Vandrels";

// One install's work off the GUI thread: the copy (when the image could not be linked),
// putting it in place, and the check of the placed image. A job without a copy or a place
// to put is the check alone, of an image found in the asset folder. The worker owns the
// fields below `phase` until it sets phase to done.
struct InstallJob {
    enum Phase : int { copying, checking, done };
    std::atomic<int> phase{checking};
    CopyProgress progress;  // its cancel flag also ends the check
    bool install = false;   // false: the check alone
    bool copy = false;
    fs::path source, temp, target;
    bool placed = false;
    std::optional<DiscVerdict> verdict;
    std::thread worker;
};

std::unique_ptr<InstallJob> g_job;  // GUI thread only
std::wstring g_judged;              // the image the shown verdict belongs to (GUI thread only)
std::string g_verdict_outcome;      // what its verdict put on the status line, empty if nothing

// For showing that the check never holds up the window: VANDRELS_IMAGE_READ_DELAY_MS makes
// each of its reads wait that long.
unsigned read_delay_ms()
{
    const char* text = std::getenv("VANDRELS_IMAGE_READ_DELAY_MS");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : 0u;
}

void check_placed_image(InstallJob& job)
{
    const unsigned delay = read_delay_ms();
    const std::atomic<bool>& cancel = job.progress.cancel;
    job.verdict = judge_disc_image_file(job.target, [&cancel, delay] {
        if (delay > 0 && !cancel) Sleep(delay);
        return !cancel;
    });
    if (cancel) job.verdict.reset();  // cut off: says nothing about the image
}

void run_job(InstallJob& job)
{
    // Nothing the worker meets (no memory for a directory, a failing library call) may
    // end the launcher: the install then simply has no verdict.
    try {
        if (job.copy) {
            job.placed = copy_file_to(job.source, job.temp, &job.progress) == CopyResult::copied &&
                         place_disc_image(job.temp, job.target);
            if (!job.placed) DeleteFileW(job.temp.c_str());
            job.phase = InstallJob::checking;
        }
        if (job.placed) check_placed_image(job);
    } catch (...) {
        job.verdict.reset();
    }
    job.phase = InstallJob::done;
}

void start_job(std::unique_ptr<InstallJob> job)
{
    g_job = std::move(job);
    g_job->worker = std::thread(run_job, std::ref(*g_job));
}

void end_job()
{
    if (!g_job) return;
    g_job->progress.cancel = true;  // a check no one waits for ends at its next read
    if (g_job->worker.joinable()) g_job->worker.join();
    g_job.reset();
}

// The check alone, of the image the folder holds now.
void start_check(const fs::path& image)
{
    auto job = std::make_unique<InstallJob>();
    job->target = image;
    job->placed = true;
    g_judged = image.filename().wstring();
    start_job(std::move(job));
}

// The verdict of a finished check on the screen: beside the name while it holds, and in
// the status line as the check's outcome when something is wrong. What the status line said
// about an earlier image no longer holds and goes (unless a newer outcome replaced it).
void show_verdict(LauncherState& state, const std::optional<DiscVerdict>& verdict)
{
    withdraw_outcome(state, g_verdict_outcome);
    state.disc_image_verdict = verdict ? disc_verdict_row_text(*verdict) : std::string();
    g_verdict_outcome = verdict ? disc_verdict_status_text(*verdict) : std::string();
    if (!g_verdict_outcome.empty()) post_outcome(state, g_verdict_outcome);
}

void report_failure()
{
    MessageBoxW(g_window, L"The game image could not be set up.", caption, MB_OK | MB_ICONERROR);
}

bool ask_to_copy()
{
    return MessageBoxW(g_window,
                       L"The image is on another drive, so it has to be copied into the game's assets folder (about "
                       L"5.6 GB). Copy it now?",
                       caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool choose_image(fs::path& chosen)
{
    wchar_t file[260] = L"";
    OPENFILENAMEW dialog = {sizeof(dialog)};
    dialog.hwndOwner = g_window;
    dialog.lpstrFilter = L"Xbox disc image (*.iso)\0*.iso\0All files\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.lpstrTitle = L"Choose your The Vandrels (USA) Xbox ISO";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return false;
    chosen = file;
    return true;
}

}  // namespace

void install_disc_image(LauncherState& state)
{
    // The main loop answers a request during a copy with its wait notice; never two copies.
    if (g_job && g_job->phase == InstallJob::copying) return;

    fs::path source;
    if (!choose_image(source)) return;
    std::error_code ignored;
    const fs::path assets = assets_dir();
    fs::create_directories(assets, ignored);
    const fs::path target = assets / source.filename();
    if (same_file(source, target)) return;  // already in place, its verdict still holds
    end_job();  // a check still running belongs to an image about to be replaced

    // The new image waits under a name no one takes for an image until it is whole; only
    // then do the old images go, so a refused or failed install leaves the folder as it was.
    auto job = std::make_unique<InstallJob>();
    job->install = true;
    job->source = source;
    job->target = target;
    job->temp = copy_temp_path(target);
    DeleteFileW(job->temp.c_str());
    if (CreateHardLinkW(job->temp.c_str(), source.c_str(), nullptr)) {
        if (!place_disc_image(job->temp, target)) {
            DeleteFileW(job->temp.c_str());
            report_failure();
            return;
        }
        job->placed = true;
        g_judged = target.filename().wstring();
        state.disc_image_verdict.clear();
        start_job(std::move(job));
        return;
    }
    if (!ask_to_copy()) {
        report_failure();
        return;
    }
    job->copy = true;
    job->phase = InstallJob::copying;
    // Known before the worker starts, so the first frames already show the whole size.
    job->progress.total = fs::file_size(source, ignored);
    state.disc_image_progress = copy_progress_text(0, job->progress.total);
    start_job(std::move(job));
    state.disc_image_copying = true;
}

bool poll_disc_image_install(LauncherState& state, std::uint64_t now_ms)
{
    state.disc_image_copying = g_job && g_job->phase == InstallJob::copying;
    if (!g_job) return false;
    if (state.disc_image_copying) {
        show_copy_progress(state, g_job->progress.copied, g_job->progress.total, now_ms);
        return false;
    }
    if (g_job->phase != InstallJob::done) return false;
    const bool install = g_job->install, copied = g_job->copy, placed = g_job->placed;
    const std::optional<DiscVerdict> verdict = g_job->verdict;
    if (placed) g_judged = g_job->target.filename().wstring();
    end_job();
    if (!install) {
        show_verdict(state, verdict);
        return false;
    }
    state.copy_wait_shown_at = 0;
    state.disc_image_progress.clear();
    withdraw_outcome(state, wait_for_copy_text);
    if (placed) show_verdict(state, verdict);
    if (copied && !placed) report_failure();
    return true;
}

void stop_disc_image_install()
{
    if (g_job) g_job->progress.cancel = true;
    end_job();
}

void refresh_image_name(LauncherState& state)
{
    // The installed image is whatever the folder holds now: one deleted or renamed by
    // hand simply disappears from the screen. The launcher cannot know how an image got
    // there and keeps no record of it, so one it has not judged yet (at every start, or put
    // there by hand meanwhile) is checked on a worker; the window never waits for it.
    const fs::path image = find_disc_image();
    state.disc_image_path = to_utf8(image.filename().wstring());
    if (image.filename().wstring() == g_judged) return;
    state.disc_image_verdict.clear();
    withdraw_outcome(state, g_verdict_outcome);
    g_verdict_outcome.clear();
    g_judged.clear();
    if (image.empty() || (g_job && g_job->install)) return;
    end_job();
    start_check(image);
}
