#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

#include "driverprofile/profile_job.hpp"
#include "driverprofile/profile_log.hpp"
#include "driverprofile/smooth_motion.hpp"
#include "shell/launcher_globals_win32.hpp"

namespace {
// The only value another thread writes: -1 while no result is pending.
std::atomic<int> profile_job_result{-1};

// Runs the helper mode in a copy of the launcher with administrator rights and waits for it.
int run_elevated_copy(bool target, HWND owner)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return profile_no_permission;
    SHELLEXECUTEINFOW run = {sizeof(run)};
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    run.hwnd = owner;
    run.lpVerb = L"runas";
    run.lpFile = path;
    run.lpParameters = target ? L"--smooth-motion=on" : L"--smooth-motion=off";
    run.nShow = SW_HIDE;
    if (!ShellExecuteExW(&run) || !run.hProcess) return profile_no_permission;  // consent refused or no start
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 0;
    const bool read = GetExitCodeProcess(run.hProcess, &code) != 0;  // before `code` is used
    const int result = elevated_copy_result(read, code);
    CloseHandle(run.hProcess);
    return result;
}

void profile_job(bool target, HWND owner)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int result = set_smooth_motion(target);
    if (result == profile_no_permission || result == profile_refused) result = run_elevated_copy(target, owner);
    CoUninitialize();
    profile_job_result.exchange(result);
}

void start_profile_job(bool target)
{
    std::thread(profile_job, target, g_window).detach();
}
}  // namespace

int take_profile_result() { return profile_job_result.exchange(-1); }

void sync_smooth_motion(LauncherState& state) { sync_smooth_motion(state, start_profile_job); }

void apply_profile_result(LauncherState& state, int result)
{
    apply_profile_result(state, result, read_profile_log_detail);
}
