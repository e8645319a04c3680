// A library named nvapi64.dll that a test plants beside the launcher, where an unprivileged
// program could put it. Loading it leaves nvapi64.loaded beside it.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring marker = path;
    marker.resize(marker.rfind(L'\\') + 1);
    marker += L"nvapi64.loaded";
    CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return TRUE;
}

extern "C" __declspec(dllexport) void* nvapi_QueryInterface(unsigned int) { return nullptr; }
