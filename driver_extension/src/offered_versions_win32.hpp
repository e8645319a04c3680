// The interface versions the library offers, in the order it offers them. Kept
// apart from the entry points so that a build of the library for the runtime's
// version tests can link another list in place of offered_versions_win32.cpp.
#pragma once

#include <span>

#include "krva_abi.h"

namespace kvgext {

std::span<const KrvaExtensionVersion> OfferedVersions();

} // namespace kvgext
