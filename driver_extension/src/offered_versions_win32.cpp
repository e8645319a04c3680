#include "offered_versions_win32.hpp"

namespace kvgext {

// Newest first: the runtime takes the first one it can use.
constexpr KrvaExtensionVersion kOfferedVersions[] = {{4, 16, 0}, {4, 14, 0}, {1, 0, 0}};

std::span<const KrvaExtensionVersion> OfferedVersions() { return kOfferedVersions; }

} // namespace kvgext
