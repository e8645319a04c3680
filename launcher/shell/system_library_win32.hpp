// Libraries the launcher loads at run time come from the system folder only: a library
// of the same name placed beside the launcher must never be picked up, least of all by
// the elevated copy that writes the driver profile.
#pragma once

#include <windows.h>

// Loads `name` from the system folder; null when it is not there.
HMODULE load_system_library(const wchar_t* name);

// An export of a system library, loaded on first use and kept for the process's life;
// null when the library or the export is missing.
template <typename Fn>
Fn system_function(const wchar_t* library, const char* name)
{
    const HMODULE module = load_system_library(library);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
