// What the main loop does after each presented frame: the profile job's result, the
// Smooth Motion sync and the screen's one-shot requests, in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/launcher_state.hpp"

// One entry of the table below: any function or captureless lambda of that signature.
// It has no empty state, so a table that leaves an entry out (or gives it nullptr) does
// not compile, and no request of the screen can be swallowed without a trace.
template <typename Signature>
class Action;

template <typename Result, typename... Args>
class Action<Result(Args...)> {
public:
    // A function by name, an overloaded one too (the signature picks it).
    constexpr Action(Result (*fn)(Args...)) : fn_(fn) {}
    // A captureless lambda.
    template <typename Lambda>
        requires std::is_convertible_v<Lambda, Result (*)(Args...)>
    constexpr Action(Lambda fn) : fn_(fn)
    {
    }
    Action(std::nullptr_t) = delete;
    Result operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }

private:
    Result (*fn_)(Args...);
};

// The subsystems the dispatch hands the screen's requests to: the launcher's own table
// (make_launcher_actions), or a test's fakes. Built with designated initialisers that name
// every entry; it is the dispatch's seam only, and the rest of the launcher calls its
// subsystems directly.
struct LauncherActions {
    // Driver profile
    Action<int()> take_profile_result;  // the pending result, or -1
    Action<void(LauncherState&, int result)> apply_profile_result;
    Action<void(LauncherState&)> sync_smooth_motion;  // frame_generation changed
    // Settings
    Action<std::string(const Settings&)> save_settings;  // empty: saved; else why not
    // The live save's write, off the GUI thread.
    Action<void(const Settings&)> save_settings_in_background;
    // The result of a write in the background that ended since the last call, or none.
    Action<std::optional<std::string>()> take_background_save_result;
    // Asks whether to start the game although the changes could not be saved; true: Yes.
    Action<bool(const std::string& reason)> start_with_previous_settings;
    // Game session
    Action<void(LauncherState&)> play_game;  // after the save: launch, then close or stay open
    Action<void(LauncherState&)> focus_game;
    Action<void(LauncherState&)> record_title;
    // Game files
    Action<void(LauncherState&)> install_disc_image;
    Action<bool(LauncherState&, uint64_t now_ms)> poll_disc_image_install;  // true: an install ended
    Action<void(LauncherState&)> refresh_image_name;
    Action<void(LauncherState&)> install_vkd3d;
    Action<void()> open_logs_folder;
    Action<void()> open_game_folder;
    // Title background and music
    Action<void(LauncherState&)> remove_title_background;
    Action<bool()> title_music_loaded;
    Action<void(LauncherState&)> load_title_music;
    Action<void(LauncherState&)> start_title_music;
};

// While the game runs, an option change reaches it through the file 200 ms after the
// first unsaved change (not the last), so a burst of changes is one write.
constexpr uint64_t live_save_delay_ms = 200;

// A live save that failed is tried again no sooner than this.
constexpr uint64_t live_save_retry_ms = 1000;

// Decides the live save for this turn; true when the file must be written now.
bool live_save_due(LauncherState& state, uint64_t now_ms);

// A save's result on the state: the settings are marked clean when it worked (empty
// reason); else they stay marked changed. Returns the reason.
std::string settle_save(LauncherState& state, std::string reason);

// A save's result on the status line: a failure says why; a success withdraws an earlier
// failure, which no longer holds.
void report_save(LauncherState& state, const std::string& reason);

// Runs the per-frame dispatch once. now_ms is the system tick count in milliseconds.
void dispatch_requests(LauncherState& state, const LauncherActions& actions, uint64_t now_ms);
