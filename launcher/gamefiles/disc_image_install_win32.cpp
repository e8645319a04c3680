#include <windows.h>

#include <commdlg.h>

#include <atomic>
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
// putting it in place, and the check of the placed image. The worker owns the fields
// below `phase` until it sets phase to done.
struct InstallJob {
    enum Phase : int { copying, checking, done };
    std::atomic<int> phase{checking};
    CopyProgress progress;
    bool copy = false;
    fs::path source, temp, target;
    bool placed = false;
    std::string warning;
    std::thread worker;
};

std::unique_ptr<InstallJob> g_job;  // GUI thread only

void run_job(InstallJob& job)
{
    if (job.copy) {
        job.placed = copy_file_to(job.source, job.temp, &job.progress) == CopyResult::copied &&
                     place_disc_image(job.temp, job.target);
        if (!job.placed) DeleteFileW(job.temp.c_str());
        job.phase = InstallJob::checking;
    }
    if (job.placed) job.warning = check_image_file(job.target);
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
    if (g_job->worker.joinable()) g_job->worker.join();
    g_job.reset();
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
    end_job();  // a check still running belongs to an image about to be replaced

    fs::path source;
    if (!choose_image(source)) return;
    std::error_code ignored;
    const fs::path assets = assets_dir();
    fs::create_directories(assets, ignored);
    const fs::path target = assets / source.filename();
    if (same_file(source, target)) return;  // already in place

    // The new image waits under a name no one takes for an image until it is whole; only
    // then do the old images go, so a refused or failed install leaves the folder as it was.
    auto job = std::make_unique<InstallJob>();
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
    const bool copied = g_job->copy, placed = g_job->placed;
    const std::string warning = g_job->warning;
    end_job();
    state.copy_wait_shown_at = 0;
    state.disc_image_progress.clear();
    // What was said about the image before no longer holds for the one now in place.
    for (const char* earlier : {wait_for_copy_text, not_xbox_image_text, no_title_music_text})
        withdraw_outcome(state, earlier);
    if (!warning.empty()) post_outcome(state, warning);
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
    // hand simply disappears from the screen.
    state.disc_image_path = to_utf8(find_disc_image().filename().wstring());
}
