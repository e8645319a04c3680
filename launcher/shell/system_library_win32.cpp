/*
 * Loads a named library searching only the System32 directory, never the application's.
 */
#include "shell/system_library_win32.hpp"

HMODULE load_system_library(const wchar_t* name)
{
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
