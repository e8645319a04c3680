#include "shell/crash_report_win32.hpp"

#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <string>

#include "gamefiles/logs_file_win32.hpp"
#include "gamefiles/paths.hpp"
#include "shell/crash_report.hpp"
#include "shell/system_library_win32.hpp"

namespace {
// What abort() ends a process with, and the code that marks a dump of an ending asked for
// by the program rather than raised by the processor.
constexpr UINT asked_to_end = 3;
constexpr DWORD fatal_app_exit = 0x40000015;

std::atomic<DWORD> reporting_thread{0};

using WriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

void delete_through(HANDLE file)
{
    FILE_DISPOSITION_INFO remove = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

void remove_old_reports()
{
    std::vector<std::wstring> names;
    for (const FolderEntry& entry : list_folder(logs_dir()))
        if (!entry.is_folder) names.push_back(entry.path.filename().wstring());
    for (const std::wstring& old : crash_reports_beyond(names, kept_crash_reports)) {
        const HANDLE file =
            open_in_logs(old.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) continue;
        delete_through(file);
        CloseHandle(file);
    }
}

// The report's full path, or empty when none could be written.
std::wstring write_report(EXCEPTION_POINTERS* pointers, DWORD thread_id)
{
    // Loaded only now: the launcher's start carries nothing for a crash that mostly never comes.
    const auto write_dump = system_function<WriteDump>(L"dbghelp.dll", "MiniDumpWriteDump");
    if (!write_dump) return {};
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::wstring name = crash_report_name(
        {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}, GetCurrentProcessId());
    const HANDLE file = open_in_logs(name.c_str(), GENERIC_WRITE | DELETE, 0, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return {};
    MINIDUMP_EXCEPTION_INFORMATION exception = {thread_id, pointers, FALSE};
    const bool written = write_dump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                    MiniDumpNormal, &exception, nullptr,
                                    nullptr);
    if (!written) delete_through(file);
    CloseHandle(file);
    if (!written) return {};
    remove_old_reports();
    return (logs_dir() / name).wstring();
}

struct Crash {
    EXCEPTION_POINTERS* pointers;
    DWORD thread_id;
};

DWORD WINAPI report_and_tell(void* argument)
{
    const Crash& crash = *static_cast<Crash*>(argument);
    const std::wstring text = crash_message(write_report(crash.pointers, crash.thread_id));
    // No owner: the crashed window may no longer answer.
    MessageBoxW(nullptr, text.c_str(), L"The Vandrels", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return 0;
}

[[noreturn]] void report_and_end(EXCEPTION_POINTERS* pointers, UINT exit_code)
{
    DWORD none = 0;
    const DWORD self = GetCurrentThreadId();
    if (!reporting_thread.compare_exchange_strong(none, self)) {
        // A second fault, in the report itself or on another thread: one report is enough.
        if (none == self) TerminateProcess(GetCurrentProcess(), exit_code);
        for (;;) Sleep(INFINITE);
    }
    Crash crash{pointers, self};
    if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        // No stack is left here to write a dump with.
        const HANDLE reporter = CreateThread(nullptr, 256 * 1024, report_and_tell, &crash, 0, nullptr);
        if (reporter) WaitForSingleObject(reporter, INFINITE);
    } else {
        report_and_tell(&crash);
    }
    TerminateProcess(GetCurrentProcess(), exit_code);
    for (;;) Sleep(INFINITE);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers)
{
    const UINT code = pointers->ExceptionRecord->ExceptionCode;
    report_and_end(pointers, code != 0 ? code : asked_to_end);
}

// std::terminate and abort come without an exception: the dump gets this thread's state.
[[noreturn]] void report_asked_end()
{
    CONTEXT context = {};
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = fatal_app_exit;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    EXCEPTION_POINTERS pointers = {&record, &context};
    report_and_end(&pointers, asked_to_end);
}

void on_abort_signal(int) { report_asked_end(); }
}  // namespace

void install_crash_report()
{
    SetUnhandledExceptionFilter(on_unhandled_exception);
    std::set_terminate(report_asked_end);
    std::signal(SIGABRT, on_abort_signal);
}
