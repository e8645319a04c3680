// Runs one driver-profile operation of the launcher in a process of its own (the NvAPI
// table is loaded once per process) and reports in probe.txt beside itself:
//   read          "state=<-1|0|1>"
//   set on|off    "result=<ProfileResult>"
//   race          two threads ask for the table at once: "ready=<0|1>" "same=<0|1>"
//   detail        "detail=<the log detail>"
//   load NAME     a plain LoadLibraryW(NAME) by bare name, as any library search of a
//                 program in this folder goes: "loaded=<0|1>"
#include <windows.h>

#include <cwchar>
#include <string>
#include <thread>

#include "driverprofile/nvapi_interface.hpp"
#include "driverprofile/profile_log.hpp"
#include "driverprofile/smooth_motion.hpp"
#include "gamefiles/paths.hpp"

namespace {
void report(const std::string& text)
{
    const HANDLE file = CreateFileW((launcher_dir() / L"probe.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"read") {
        report("state=" + std::to_string(read_smooth_motion_state()) + "\n");
    } else if (command == L"set" && argc > 2) {
        report("result=" + std::to_string(set_smooth_motion(std::wcscmp(argv[2], L"on") == 0)) + "\n");
    } else if (command == L"race") {
        const NvApiTable* seen[2] = {};
        const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread a([&] { WaitForSingleObject(go, INFINITE); seen[0] = &nvapi_table(); });
        std::thread b([&] { WaitForSingleObject(go, INFINITE); seen[1] = &nvapi_table(); });
        Sleep(50);
        SetEvent(go);
        a.join();
        b.join();
        report("ready=" + std::to_string(seen[0]->ready && seen[1]->ready) + "\nsame=" +
               std::to_string(seen[0] == seen[1]) + "\n");
    } else if (command == L"detail") {
        report("detail=" + read_profile_log_detail() + "\n");
    } else if (command == L"load" && argc > 2) {
        report("loaded=" + std::to_string(LoadLibraryW(argv[2]) != nullptr) + "\n");
    } else {
        return 64;
    }
    return 0;
}
