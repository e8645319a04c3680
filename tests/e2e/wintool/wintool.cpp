// A small Windows-side probe for the end-to-end tests: what X11 tools cannot see of
// a Wine window (its class, client area, minimised state, message boxes).
//
//   wintool windows CLASS            one line per visible top-level window of CLASS:
//                                    "<hwnd> <iconic> <client x> <client y> <client w> <client h> <pid> <title>"
//   wintool dialog-text TITLE        texts of the static controls of the dialog titled TITLE
//   wintool dialog-owner TITLE       class name of the owner window of that dialog ("-" when none)
//   wintool press TITLE BUTTON       clicks the button labelled BUTTON in the dialog titled TITLE
//   wintool minimize CLASS | restore CLASS | close CLASS
//   wintool device-change CLASS      posts what Windows sends when a device (a controller) comes or goes
//   wintool foreground               class and title of the foreground window
//   wintool dos-path UNIX_PATH       the Windows form of a Unix path, as winepath -w gives it
//   wintool hold PATH SECONDS        opens PATH as a game or a player's tool might (reading, no
//                                    write or delete sharing), prints "held", keeps it that long
//   wintool run PROGRAM [ARG...]     runs PROGRAM and ends with its exit code as Windows reports it
//                                    (Wine's own exit status of a program whose other threads are
//                                    still alive at its end can read as a kill)
//   wintool serve                    answers the queries above (all but run and hold) one a line
//                                    from standard input, the arguments split by tabs (UTF-8);
//                                    each answer ends with a line of "\x1e" and the query's exit
//                                    code; ends with its input. A test asks many of them, and a
//                                    Wine process started per query costs a good part of a second.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {
std::vector<HWND> top_level_windows(const wchar_t* class_name, const wchar_t* title)
{
    std::vector<HWND> found;
    for (HWND w = FindWindowExW(nullptr, nullptr, class_name, title); w; w = FindWindowExW(nullptr, w, class_name, title))
        if (IsWindowVisible(w)) found.push_back(w);
    return found;
}

std::string utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring window_text(HWND w)
{
    wchar_t buffer[1024] = {};
    GetWindowTextW(w, buffer, 1024);
    return buffer;
}

std::wstring class_of(HWND w)
{
    wchar_t buffer[256] = {};
    GetClassNameW(w, buffer, 256);
    return buffer;
}

int list_windows(const wchar_t* class_name)
{
    for (HWND w : top_level_windows(class_name, nullptr)) {
        RECT client = {};
        GetClientRect(w, &client);
        POINT origin = {0, 0};
        ClientToScreen(w, &origin);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        std::printf("%llu %d %ld %ld %ld %ld %lu %s\n", (unsigned long long)(uintptr_t)w, IsIconic(w) ? 1 : 0, origin.x,
                    origin.y, client.right, client.bottom, pid, utf8(window_text(w)).c_str());
    }
    return 0;
}

HWND dialog(const wchar_t* title)
{
    const auto found = top_level_windows(L"#32770", title);
    return found.empty() ? nullptr : found.front();
}

int dialog_text(const wchar_t* title)
{
    const HWND d = dialog(title);
    if (!d) return 1;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (class_of(c) == L"Static" && !window_text(c).empty()) std::printf("%s\n", utf8(window_text(c)).c_str());
    return 0;
}

int dialog_owner(const wchar_t* title)
{
    const HWND d = dialog(title);
    if (!d) return 1;
    const HWND owner = GetWindow(d, GW_OWNER);
    std::printf("%s\n", owner ? utf8(class_of(owner)).c_str() : "-");
    return 0;
}

int press(const wchar_t* title, const wchar_t* label)
{
    const HWND d = dialog(title);
    if (!d) return 1;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::wstring text = window_text(c);
        std::erase(text, L'&');
        if (class_of(c) == L"Button" && text == label) {
            PostMessageW(d, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), LPARAM(c));
            return 0;
        }
    }
    return 1;
}

int for_each(const wchar_t* class_name, void (*action)(HWND))
{
    const auto found = top_level_windows(class_name, nullptr);
    for (HWND w : found) action(w);
    return found.empty() ? 1 : 0;
}
// Quotes an argument by the rules the C runtime uses to split a command line.
std::wstring quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

int run(int argc, wchar_t** argv)
{
    std::wstring command_line;
    for (int i = 0; i < argc; ++i) command_line += (i ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[0], command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 127;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return int(code);
}
int hold(const wchar_t* path, const wchar_t* seconds)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(DWORD(_wtoi(seconds)) * 1000);
    CloseHandle(file);
    return 0;
}
// Wine's own mapping of Unix paths to drives (what winepath uses), reached from Windows code.
int dos_path(const std::wstring& unix_path)
{
    using ToDos = WCHAR*(CDECL*)(const char*);
    const auto to_dos =
        reinterpret_cast<ToDos>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    if (!to_dos) return 1;
    WCHAR* dos = to_dos(utf8(unix_path).c_str());
    if (!dos) return 1;
    std::printf("%s\n", utf8(dos).c_str());
    HeapFree(GetProcessHeap(), 0, dos);
    return 0;
}

// One query; args[0] is its name.
int query(const std::vector<std::wstring>& args)
{
    const std::wstring command = args.empty() ? L"" : args[0];
    const std::size_t n = args.size();
    if (command == L"windows" && n == 2) return list_windows(args[1].c_str());
    if (command == L"dialog-text" && n == 2) return dialog_text(args[1].c_str());
    if (command == L"dialog-owner" && n == 2) return dialog_owner(args[1].c_str());
    if (command == L"press" && n == 3) return press(args[1].c_str(), args[2].c_str());
    if (command == L"minimize" && n == 2) return for_each(args[1].c_str(), [](HWND w) { ShowWindow(w, SW_MINIMIZE); });
    if (command == L"restore" && n == 2)
        return for_each(args[1].c_str(), [](HWND w) { ShowWindow(w, SW_RESTORE); SetForegroundWindow(w); });
    if (command == L"device-change" && n == 2)
        return for_each(args[1].c_str(),
                        [](HWND w) { PostMessageW(w, WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0); });
    if (command == L"close" && n == 2) return for_each(args[1].c_str(), [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); });
    if (command == L"dos-path" && n == 2) return dos_path(args[1]);
    if (command == L"foreground" && n == 1) {
        const HWND w = GetForegroundWindow();
        if (!w) return 1;
        std::printf("%s\t%s\n", utf8(class_of(w)).c_str(), utf8(window_text(w)).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of wintool.cpp\n");
    return 2;
}

std::wstring wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n);
    return out;
}

int serve()
{
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;  // the rest of a long line follows
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::vector<std::wstring> args;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            args.push_back(wide(line.substr(start, tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        line.clear();
        const int code = query(args);
        std::printf("\x1e%d\n", code);
        std::fflush(stdout);
    }
    return 0;
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"serve" && argc == 2) return serve();
    if (command == L"run" && argc >= 3) return run(argc - 2, argv + 2);
    if (command == L"hold" && argc == 4) return hold(argv[2], argv[3]);
    return query(std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
}
