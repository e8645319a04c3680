// A library that a test plants beside the launcher, where an unprivileged program could put
// it, under the name of a library the launcher might look for (nvapi64.dll, xinput1_4.dll).
// Loading it leaves <its name without .dll>.loaded beside it, e.g. nvapi64.loaded.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring marker = path;
    const size_t dot = marker.rfind(L'.');
    if (dot != std::wstring::npos && dot > marker.rfind(L'\\')) marker.resize(dot);
    marker += L".loaded";
    CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return TRUE;
}

extern "C" __declspec(dllexport) void* nvapi_QueryInterface(unsigned int) { return nullptr; }
