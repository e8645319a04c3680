/*
 * Turns settings.toml text into Settings and back with toml++. Parsing reads each known key
 * through a typed reader that leaves the default in place when the key is missing or holds an
 * unusable value, so even text that fails to parse yields a complete Settings. Printing builds a
 * table of the launcher's keys and lays it over the old file's table so foreign keys survive. It
 * then tries up to three formatter settings and keeps the first text that parses back as what was
 * printed, with CR LF line ends added at the end.
 */
#include "settings/settings_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include <toml++/toml.h>

#include "settings/toml_guard.hpp"

namespace {

// A text that fails to parse gives an empty table, so every reader below finds no key and all
// defaults stay; the same empty table makes a save start from only the launcher's keys.
toml::table parse_table(std::string_view text)
{
    toml::parse_result result = toml::parse(hide_unsafe_characters(text));
    if (!result) return {};
    return std::move(result).table();
}

// Integers, booleans and integral floats count as whole numbers. A float is only taken
// when it fits in 64 bits, so huge values are refused instead of overflowing.
std::optional<int64_t> whole_number(const toml::node* node)
{
    if (!node) return std::nullopt;
    if (const auto* v = node->as_integer()) return v->get();
    if (const auto* v = node->as_boolean()) return v->get() ? 1 : 0;
    if (const auto* v = node->as_floating_point()) {
        const double d = v->get();
        // 2^63 itself is left out because int64_t tops out one below it, while -2^63 fits; so 3.0
        // gives 3, while 3.5 and 1e19 give nothing.
        constexpr double two_to_63 = 9223372036854775808.0;
        if (std::isfinite(d) && d == std::trunc(d) && d >= -two_to_63 && d < two_to_63)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

void read_int(const toml::table& table, const char* key, int32_t& field)
{
    // Keeps the low 32 bits of the number: 4294967297 becomes 1 and -1 stays -1; a value that is
    // not a whole number leaves the field as it was.
    if (const auto n = whole_number(table.get(key))) field = static_cast<int32_t>(static_cast<uint32_t>(*n));
}

void read_bool(const toml::table& table, const char* key, bool& field)
{
    const toml::node* node = table.get(key);
    if (!node) return;
    // Only booleans and integers count here; a float or string leaves the field alone, and any
    // non-zero integer reads as true.
    if (const auto* v = node->as_boolean()) field = v->get();
    else if (const auto* v = node->as_integer()) field = v->get() != 0;
}

template <size_t N>
void read_word(const toml::table& table, const char* key, const std::array<const char*, N>& words, int32_t& field)
{
    const toml::node* node = table.get(key);
    const auto* text = node ? node->as_string() : nullptr;
    if (!text) return;
    // The match is exact and case-sensitive, and the word's position in the list is the stored
    // value; an unknown word keeps the field's current value.
    for (size_t i = 0; i < N; ++i) {
        if (text->get() == words[i]) {
            field = static_cast<int32_t>(i);
            return;
        }
    }
}

void read_keyboard(const toml::table& keyboard, KeyBindings& bindings)
{
    for (int action = 0; action < binding_action_count; ++action) {
        const toml::node* node = keyboard.get(binding_actions[action].key);
        const auto* codes = node ? node->as_array() : nullptr;
        // Only the first two elements are read, one per column; a one-element array sets column 0
        // and leaves column 1 as it was, and an empty array changes nothing.
        if (!codes) continue;
        // An element that is not a number unbinds its slot rather than keeping the default,
        // so the file always says exactly what the game will use.
        const size_t given = std::min<size_t>(codes->size(), 2);
        for (size_t column = 0; column < given; ++column) {
            const auto n = whole_number(codes->get(column));
            // Numbers keep their low 16 bits, so 65537 becomes 1 and -1 becomes 65535.
            bindings[action][column] = n ? static_cast<uint16_t>(static_cast<uint64_t>(*n)) : 0;
        }
    }
}

void read_music_volume(const toml::table& launcher, float& field)
{
    const toml::node* node = launcher.get("music_volume");
    if (!node) return;
    // A key that is present but unusable, such as a string or a huge integer, falls back to the
    // default volume, not to the value the field held before.
    constexpr float fallback = Settings{}.music_volume;
    double volume = fallback;
    if (const auto* v = node->as_floating_point()) {
        volume = v->get();
    } else if (const auto* v = node->as_integer()) {
        // Integers larger than 2^53 in size are refused, since a double cannot hold every one of
        // them exactly.
        constexpr int64_t two_to_53 = int64_t{1} << 53;
        if (v->get() >= -two_to_53 && v->get() <= two_to_53) volume = static_cast<double>(v->get());
    }
    // NaN, infinities and values beyond float range cannot be a volume and would reach
    // the audio engine unclamped.
    constexpr double float_max = 3.4028234663852886e38;
    field = std::isfinite(volume) && std::fabs(volume) <= float_max ? static_cast<float>(volume) : fallback;
}

template <size_t N>
std::string word_of(const std::array<const char*, N>& words, int32_t value)
{
    // Out-of-range values are clamped to the list's ends, so -1 prints the first word and N+5 the
    // last.
    return words[std::clamp<int32_t>(value, 0, static_cast<int32_t>(N) - 1)];
}

std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // Every LF gets a CR in front of it, so "a\nb\n" becomes "a\r\nb\r\n".
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The formatter prints some strings in forms that do not parse back: a string holding
// ''' and a line break becomes a multi-line literal string, which cannot hold '''. Each
// printing below gives up one such form; strings affected are then written as basic
// strings with escapes, the others as before.
constexpr toml::format_flags printings[] = {
    toml::toml_formatter::default_flags,
    toml::toml_formatter::default_flags & ~toml::format_flags::allow_multi_line_strings,
    toml::toml_formatter::default_flags &
        ~(toml::format_flags::allow_multi_line_strings | toml::format_flags::allow_literal_strings),
};

std::string printed(const toml::table& table, toml::format_flags flags)
{
    std::ostringstream out;
    // The added newline gives the file its one final line end after the formatter's last line.
    out << toml::toml_formatter(table, flags) << '\n';
    return out.str();
}

// The first printing of `table` that loads back as the whole table; failing that (a value
// that never compares equal, such as nan), the first that loads back at least the launcher's
// own keys. None when no printing does: the old file is better than one that loads nothing.
std::optional<std::string> printed_to_load_back(const toml::table& table, const toml::table& ours)
{
    std::optional<std::string> keeps_ours;
    for (const toml::format_flags flags : printings) {
        std::string text = printed(table, flags);
        toml::parse_result back = toml::parse(text);
        if (!back) continue;
        if (back.table() == table) return text;
        toml::table ours_back;
        for (const auto& [key, value] : ours) {
            // Only the launcher's own keys are compared here; a foreign key that changed on the
            // way back, such as a nan value, does not stop this printing from being kept.
            if (const toml::node* node = back.table().get(key))
                node->visit([&, &key = key](const auto& v) { ours_back.insert_or_assign(key, v); });
        }
        // Only the first such printing is kept, yet the loop goes on in case a later one loads
        // back the whole table.
        if (ours_back == ours && !keeps_ours) keeps_ours = std::move(text);
    }
    return keeps_ours;
}

}  // namespace

Settings parse_settings(std::string_view text)
{
    Settings s;
    const toml::table table = parse_table(text);

    read_word(table, "display_mode", display_mode_words, s.display_mode);
    read_int(table, "width", s.width);
    read_int(table, "height", s.height);
    read_int(table, "render_height", s.render_height);
    read_int(table, "fps_cap", s.fps_cap);
    read_int(table, "frame_interpolation", s.frame_interpolation);
    read_bool(table, "vsync", s.vsync);
    read_word(table, "graphics_api", graphics_api_words, s.graphics_api);
    read_int(table, "anisotropic_filtering", s.anisotropic_filtering);
    read_word(table, "upscaler", upscaler_words, s.upscaler);
    read_word(table, "upscale_quality", upscale_quality_words, s.upscale_quality);
    read_int(table, "sharpness", s.sharpness);
    read_word(table, "dlss_preset", dlss_preset_words, s.dlss_preset);
    read_word(table, "frame_generation", frame_generation_words, s.frame_generation);
    read_int(table, "perf_overlay", s.perf_overlay);
    read_int(table, "perf_overlay_scale", s.perf_overlay_scale);
    read_int(table, "language", s.language);
    read_bool(table, "keyboard_controls", s.keyboard_controls);
    read_bool(table, "vibration", s.vibration);
    read_bool(table, "invert_camera_y", s.invert_camera_y);

    // A keyboard or launcher key that is not a table, such as keyboard = 1, is skipped as a whole,
    // and the defaults of that section stay.
    if (const auto* keyboard = table.get_as<toml::table>("keyboard")) read_keyboard(*keyboard, s.key_bindings);

    if (const auto* launcher = table.get_as<toml::table>("launcher")) {
        read_bool(*launcher, "music", s.music);
        read_bool(*launcher, "animated_background", s.animated_background);
        read_bool(*launcher, "stay_open", s.stay_open);
        read_music_volume(*launcher, s.music_volume);
    }
    return s;
}

std::string print_settings(const Settings& s, std::string_view old_text)
{
    toml::table ours;
    ours.insert_or_assign("display_mode", word_of(display_mode_words, s.display_mode));
    ours.insert_or_assign("width", s.width);
    ours.insert_or_assign("height", s.height);
    ours.insert_or_assign("render_height", s.render_height);
    // render_percent is always written as 100 and is never read back by parse_settings.
    ours.insert_or_assign("render_percent", 100);
    ours.insert_or_assign("fps_cap", s.fps_cap);
    ours.insert_or_assign("frame_interpolation", s.frame_interpolation);
    ours.insert_or_assign("vsync", s.vsync);
    ours.insert_or_assign("graphics_api", word_of(graphics_api_words, s.graphics_api));
    ours.insert_or_assign("anisotropic_filtering", s.anisotropic_filtering);
    ours.insert_or_assign("upscaler", word_of(upscaler_words, s.upscaler));
    ours.insert_or_assign("upscale_quality", word_of(upscale_quality_words, s.upscale_quality));
    // Sharpness is the only integer clamped on the way out, to 0..100; 150 is written as 100.
    ours.insert_or_assign("sharpness", std::clamp<int32_t>(s.sharpness, 0, 100));
    ours.insert_or_assign("dlss_preset", word_of(dlss_preset_words, s.dlss_preset));
    ours.insert_or_assign("frame_generation", word_of(frame_generation_words, s.frame_generation));
    ours.insert_or_assign("perf_overlay", s.perf_overlay);
    ours.insert_or_assign("perf_overlay_scale", s.perf_overlay_scale);
    ours.insert_or_assign("language", s.language);
    ours.insert_or_assign("keyboard_controls", s.keyboard_controls);
    ours.insert_or_assign("vibration", s.vibration);
    ours.insert_or_assign("invert_camera_y", s.invert_camera_y);

    toml::table keyboard;
    for (int action = 0; action < binding_action_count; ++action) {
        // Each action is written as a two-element array, column 0 then column 1, the shape
        // read_keyboard reads back.
        keyboard.insert_or_assign(binding_actions[action].key,
                                  toml::array{s.key_bindings[action][0], s.key_bindings[action][1]});
    }
    ours.insert_or_assign("keyboard", std::move(keyboard));

    toml::table launcher;
    launcher.insert_or_assign("music", s.music);
    launcher.insert_or_assign("animated_background", s.animated_background);
    // Written as a double so the key holds a float, which read_music_volume takes as it is.
    launcher.insert_or_assign("music_volume", static_cast<double>(s.music_volume));
    launcher.insert_or_assign("stay_open", s.stay_open);
    ours.insert_or_assign("launcher", std::move(launcher));

    // Keys the launcher does not know (the game's own, or a newer launcher's) survive.
    toml::table table = parse_table(old_text);
    // Each of our values is copied over the old table's key of the same name; since [keyboard] and
    // [launcher] are replaced as whole tables, any keys the old file had inside those sections are
    // dropped.
    for (const auto& [key, value] : ours) value.visit([&, &key = key](const auto& v) { table.insert_or_assign(key, v); });

    const std::optional<std::string> text = printed_to_load_back(table, ours);
    // restore_unsafe_characters runs on the printed text, the counterpart of the
    // hide_unsafe_characters call applied when the old text was parsed.
    return text ? with_crlf(restore_unsafe_characters(*text)) : std::string();
}

int32_t reconcile_frame_generation(int32_t frame_generation, int driver_smooth_motion_state)
{
    // Only the two clashing cases change: driver on with Off becomes SmoothMotion, and driver off
    // with SmoothMotion becomes Off; an unknown state (-1) or any other frame generation choice
    // stays as given.
    if (driver_smooth_motion_state == 1 && frame_generation == FrameGeneration::Off)
        return FrameGeneration::SmoothMotion;
    if (driver_smooth_motion_state == 0 && frame_generation == FrameGeneration::SmoothMotion)
        return FrameGeneration::Off;
    return frame_generation;
}
