// XInputGetState over pads described in a file, for the launcher's tests. Every call reads
// its instructions from the environment:
//
//   XINPUT_STANDIN_PADS   Windows path of the pads file, read at every call so that a test
//                         changes the pads while a program runs. One connected pad a line:
//                           <slot 0-3> <buttons> <left x> <left y> <right x> <right y>
//                         buttons as XInput's bits (decimal or 0x hexadecimal), sticks from
//                         -32768 to 32767. A slot without a line, a missing file or an unset
//                         variable: no pad there, as on a PC without one, so the library can
//                         sit in a shared system folder without changing other tests.
//   XINPUT_STANDIN_CALLS  Windows path of a file rewritten after every call, one line per
//                         slot called: "XInputGetState <slot> <calls>". Written empty when
//                         the library is loaded, so a test sees which XInput a program took.
//
// The function's contract: the pad of user index 0 to 3 into the caller's state record
// (a packet number that changes whenever the pad's state changed, then the buttons, two
// triggers and four stick axes); ERROR_DEVICE_NOT_CONNECTED for a slot without a pad,
// ERROR_BAD_ARGUMENTS for another index or no record.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD slots = 4;

struct PadRecord {
    WORD buttons;
    BYTE left_trigger;
    BYTE right_trigger;
    SHORT left_x, left_y, right_x, right_y;
};

struct StateRecord {
    DWORD packet;
    PadRecord pad;
};

SRWLOCK lock = SRWLOCK_INIT;
unsigned long calls[slots] = {};
PadRecord last[slots] = {};
DWORD packets[slots] = {};

std::wstring variable(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::string read_file(const std::wstring& path)
{
    std::string text;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// The pad of a slot from the pads file; false when the slot has none.
bool pad_of(DWORD slot, PadRecord& pad)
{
    const std::wstring path = variable(L"XINPUT_STANDIN_PADS");
    if (path.empty()) return false;
    const std::string text = read_file(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        unsigned long fields[6];
        const char* p = line.c_str();
        int n = 0;
        for (; n < 6; ++n) {
            char* after = nullptr;
            const long value = std::strtol(p, &after, 0);
            if (after == p) break;
            fields[n] = static_cast<unsigned long>(value);
            p = after;
        }
        if (n < 6 || fields[0] != slot) continue;
        pad = PadRecord{WORD(fields[1]), 0, 0, SHORT(long(fields[2])), SHORT(long(fields[3])),
                        SHORT(long(fields[4])), SHORT(long(fields[5]))};
        return true;
    }
    return false;
}

// Written beside and moved over the old file, so a reader never sees half of it.
void write_calls()
{
    const std::wstring path = variable(L"XINPUT_STANDIN_CALLS");
    if (path.empty()) return;
    std::string text;
    for (DWORD slot = 0; slot < slots; ++slot) {
        if (calls[slot] == 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "XInputGetState %lu %lu\n", static_cast<unsigned long>(slot), calls[slot]);
        text += line;
    }
    const std::wstring temporary = path + L".writing";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) write_calls();
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user_index, StateRecord* state)
{
    if (user_index >= slots || !state) return ERROR_BAD_ARGUMENTS;
    AcquireSRWLockExclusive(&lock);
    ++calls[user_index];
    write_calls();
    PadRecord pad = {};
    const bool connected = pad_of(user_index, pad);
    if (connected) {
        if (std::memcmp(&pad, &last[user_index], sizeof pad) != 0) ++packets[user_index];
        last[user_index] = pad;
        state->packet = packets[user_index];
        state->pad = pad;
    }
    ReleaseSRWLockExclusive(&lock);
    return connected ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}
