// Out of order, with the first usable one in the middle.
#include "offered_versions_win32.hpp"

namespace kvgext {

constexpr KrvaExtensionVersion kMixedVersions[] = {{5, 0, 0}, {4, 15, 0}, {7, 20, 3}};

std::span<const KrvaExtensionVersion> OfferedVersions() { return kMixedVersions; }

} // namespace kvgext
