// The launcher's own action table names a handler for every request and step: an empty
// entry would swallow its request without a trace, so no subsystem can be forgotten.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "shell/launcher_globals_win32.hpp"

namespace {

// The table holds nothing but function pointers, so it can be read as an array of them;
// the assertion keeps that true when an entry of another kind is added.
constexpr std::size_t entry_count = sizeof(LauncherActions) / sizeof(void (*)());
static_assert(sizeof(LauncherActions) == entry_count * sizeof(void (*)()), "only function pointers");

TEST(ActionTable, EveryEntryOfTheLaunchersTableIsFilled) {
    const LauncherActions actions = make_launcher_actions();
    std::array<void (*)(), entry_count> entries{};
    std::memcpy(entries.data(), &actions, sizeof actions);
    for (std::size_t i = 0; i < entry_count; ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i << " (in declaration order) is empty";
}

}  // namespace
