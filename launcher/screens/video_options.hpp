// The video options' choice tables and help rules, shared by the VIDEO page and the
// quick-settings grid on HOME so both show and store a value the same way.
#pragma once

#include "screens/row_layout.hpp"

struct LauncherState;

inline constexpr Choice display_mode_choices[] = {{"Fullscreen", 0}, {"Borderless", 1}, {"Windowed", 2}};
inline constexpr Choice graphics_api_choices[] = {{"Direct3D 12", 0}, {"Vulkan", 1}, {"Direct3D 11", 2}};
inline constexpr Choice render_height_choices[] = {
    {"Match the window", 0}, {"480p (original Xbox)", 480}, {"720p", 720},
    {"1080p", 1080},         {"1440p", 1440},               {"2160p (4K)", 2160}};
inline constexpr Choice upscaler_choices[] = {
    {"Off", 0}, {"DLSS (NVIDIA RTX)", 1}, {"FSR (any GPU)", 2}, {"Vorx (any GPU)", 3}};
inline constexpr Choice upscale_quality_choices[] = {
    {"Native AA (DLAA)", 0}, {"Quality", 1}, {"Balanced", 2}, {"Performance", 3}, {"Ultra Performance", 4}};
inline constexpr Choice dlss_preset_choices[] = {{"Default (NVIDIA's pick)", 0},
                                                 {"K: transformer, best quality", 1},
                                                 {"J: transformer, less ghosting", 2},
                                                 {"M: transformer, performance", 3},
                                                 {"L: transformer, ultra performance", 4}};
inline constexpr Choice texture_filtering_choices[] = {
    {"Off (as the game asks)", 0}, {"2x", 2}, {"4x", 4}, {"8x", 8}, {"16x", 16}};
inline constexpr Choice frame_rate_choices[] = {{"30 (original)", 30}, {"60", 60},       {"120", 120},
                                                {"144", 144},          {"240", 240},     {"Monitor refresh rate", 1},
                                                {"Unlimited", 0}};
inline constexpr Choice frame_generation_choices[] = {
    {"Off", 0},  {"AMD FSR (any GPU)", 1}, {"DLSS 2x (RTX 40/50)", 2}, {"DLSS 3x (RTX 50)", 3},
    {"DLSS 4x (RTX 50)", 4}, {"NVIDIA Smooth Motion (RTX 40/50)", 5}};
inline constexpr Choice perf_overlay_choices[] = {
    {"Off", 0}, {"FPS counter", 1}, {"Detailed (FPS, CPU, RAM, VRAM)", 2}};
inline constexpr Choice perf_overlay_scale_choices[] = {{"Automatic (by resolution)", 0},
                                                        {"Small (100%)", 100},
                                                        {"Medium (150%)", 150},
                                                        {"Large (200%)", 200},
                                                        {"Extra large (300%)", 300}};

// Unlisted frame rates show "60"; the other non-enumerated lists fall back to their first choice.
constexpr ShownRule frame_rate_shown = listed_or(1);
constexpr ShownRule first_unless_listed = listed_or(0);

// A Frame rate pick also drops the game's frame interpolation, wherever it is made.
bool frame_rate_list(const char* id, float x, float y, float width);

// Help of the Graphics API row and of the Frame generation row; nullptr for none.
const char* graphics_api_help(const LauncherState& state);
const char* frame_generation_help(const LauncherState& state);
