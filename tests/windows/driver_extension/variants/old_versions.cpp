// Only versions the runtime cannot use: 5.0.0 fails its field-by-field check.
#include "offered_versions_win32.hpp"

namespace kvgext {

constexpr KrvaExtensionVersion kOldVersions[] = {{5, 0, 0}, {4, 13, 9}};

std::span<const KrvaExtensionVersion> OfferedVersions() { return kOldVersions; }

} // namespace kvgext
