// A program with the launcher's crash report, ending the ways the launcher could:
//   crash_probe worker-throw | worker-fault | abort | terminate
// Each should leave a report in logs beside it, show the message and end with a code other than 0.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/crash_report_win32.hpp"

int wmain(int argc, wchar_t** argv)
{
    install_crash_report();
    const std::wstring how = argc > 1 ? argv[1] : L"";
    if (how == L"worker-throw") {
        std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
    } else if (how == L"worker-fault") {
        std::thread([] { *static_cast<volatile int*>(nullptr) = 1; }).join();
    } else if (how == L"abort") {
        std::abort();
    } else if (how == L"terminate") {
        std::terminate();
    }
    return 0;
}
