// What the player is told when settings.toml could not be written. The settings stay marked
// changed then, so nothing they chose is forgotten.
#pragma once

#include <string>
#include <string_view>

// The reason when no printing of the settings loads back as what was saved.
inline constexpr const char* unprintable_settings_reason = "the file would not load back";

// The status line's outcome: "Settings could not be saved: access denied."
inline constexpr std::string_view settings_not_saved_start = "Settings could not be saved: ";
inline std::string settings_not_saved_text(std::string_view reason)
{
    return std::string(settings_not_saved_start) + std::string(reason) + ".";
}

// Asked before the game starts from a file that does not hold the player's changes.
inline std::string start_with_previous_settings_question(std::string_view reason)
{
    return "Your changes could not be saved (" + std::string(reason) +
           "). Start the game with the previous settings?";
}
