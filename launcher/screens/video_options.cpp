/*
 * Keeps video-setting behaviour that must match wherever it is shown. frame_rate_list wraps
 * choice_list over settings.fps_cap and clears settings.frame_interpolation only after a pick. The
 * two help functions choose a message from the current settings and runtime flags in
 * LauncherState. Stored values are clamped before they are compared, so out-of-range settings
 * still get a message.
 */
#include "screens/video_options.hpp"

#include <algorithm>

#include "shell/launcher_state.hpp"

bool frame_rate_list(const char* id, float x, float y, float width) {
    Settings& settings = widget_state().settings;
    if (!choice_list(id, settings.fps_cap, frame_rate_choices, frame_rate_shown, x, y, width)) return false;
    // Reached only when choice_list reported a pick, so merely drawing the list leaves
    // interpolation alone.
    settings.frame_interpolation = 0;
    return true;
}

const char* graphics_api_help(const LauncherState& state) {
    // While the game runs, this message replaces every per-API message.
    if (state.game_running) return "Takes effect the next time the game starts.";
    // clamp_to_list maps any out-of-range graphics_api to index 0 or 2; any index that is neither
    // the D3D12 nor the Vulkan case gets the default text.
    switch (shown_choice(state.settings.graphics_api, graphics_api_choices, 3, clamp_to_list)) {
    case GraphicsApi::D3D12: return "The port's own renderer.";
    case GraphicsApi::Vulkan:
        return state.vulkan_layer_present ? "Direct3D 12 run on Vulkan through vkd3d-proton."
                                          : "Needs vkd3d-proton: Advanced > Vulkan.";
    default: return "The port's Direct3D 11 renderer.";
    }
}

const char* frame_generation_help(const LauncherState& state) {
    // Clamped into 0 to Count - 1, so a corrupt stored value still selects one of the messages
    // below.
    const int32_t value = std::clamp<int32_t>(state.settings.frame_generation, 0, FrameGeneration::Count - 1);
    if (value == FrameGeneration::SmoothMotion) {
        // A negative smooth_motion_state selects the requirements message before the game-running
        // check.
        if (state.smooth_motion_state < 0) return "Needs an NVIDIA RTX 40 or 50 series GPU and its driver.";
        if (state.game_running)
            return "Set in NVIDIA's driver for the game. The driver starts it with the game: restart the game to "
                   "switch it.";
        return "NVIDIA's driver adds a frame between each, on all three APIs. Set in the driver's profile for the "
               "game; Windows may ask to allow it.";
    }
    const int32_t api = std::clamp<int32_t>(state.settings.graphics_api, 0, GraphicsApi::Count - 1);
    // Checked before the Off and Fsr cases, so every enabled mode other than Smooth Motion shows
    // this message under D3D11.
    if (value != FrameGeneration::Off && api == GraphicsApi::D3D11)
        return "Needs Direct3D 12. Smooth Motion works on Direct3D 11.";
    if (value == FrameGeneration::Off)
        return "Generated frames between the game's own: smoother motion, the game itself unchanged. Switches as "
               "the game runs.";
    if (value == FrameGeneration::Fsr) return "A generated frame between each real one: about twice the frames shown, on any GPU.";
    return "NVIDIA's frame generation, with Reflex for low latency. RTX 40 or 50 series.";
}
