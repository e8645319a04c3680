// Entry and main loop of VandrelsLauncher.
#include <windows.h>

#include <shellscalingapi.h>

#include <cstdlib>
#include <cwchar>
#include <thread>

#include "background/title_background_win32.hpp"
#include "background/title_music.hpp"
#include "driverprofile/smooth_motion.hpp"
#include "driverprofile/smooth_motion_helper.hpp"
#include "gamefiles/disc_image_install.hpp"
#include "gamefiles/leftovers.hpp"
#include "gamefiles/paths.hpp"
#include "gamefiles/vulkan_layer.hpp"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "imgui_internal.h"
#include "screens/hero_layers.hpp"
#include "screens/launcher_screen.hpp"
#include "settings/key_name.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_writer.hpp"
#include "shell/crash_report_win32.hpp"
#include "shell/device_win32.hpp"
#include "shell/fonts_style.hpp"
#include "shell/gamepad_win32.hpp"
#include "shell/launcher_globals_win32.hpp"
#include "shell/window_geometry.hpp"

namespace {
constexpr wchar_t window_class_name[] = L"VandrelsLauncher";
constexpr wchar_t window_title[] = L"The Vandrels";
constexpr DWORD window_style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int program_icon = 101;

WindowGeometry primary_monitor_geometry()
{
    const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpi_x = 0, dpi_y = 0;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) dpi_x = 96;
    MONITORINFO info = {sizeof(info)};
    GetMonitorInfoW(monitor, &info);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, window_style, FALSE, 0, dpi_x);
    const ScreenRect work{int(info.rcWork.left), int(info.rcWork.top), int(info.rcWork.right), int(info.rcWork.bottom)};
    return compute_window_geometry(int(dpi_x), work, ScreenRect{int(frame.left), int(frame.top), int(frame.right), int(frame.bottom)});
}

bool register_window_class(HINSTANCE instance)
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = launcher_window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(program_icon));
    wc.hIconSm = HICON(LoadImageW(instance, MAKEINTRESOURCEW(program_icon), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = window_class_name;
    return RegisterClassExW(&wc) != 0;
}

// Another launcher owns the mutex: bring its window forward instead of opening a second one.
void bring_other_instance_forward()
{
    if (const HWND other = FindWindowW(window_class_name, nullptr)) {
        ShowWindow(other, SW_RESTORE);
        SetForegroundWindow(other);
    }
}

// What the first frame does not need: the title music (with the audio engine it brings
// up) and the hero's pictures of its still layers. They start right after that frame is presented,
// so the window shows its face sooner; the music's own step at the end of the turn then
// finds them as it would have.
void after_first_frame(LauncherState& state)
{
    load_title_music(state);
    start_title_music(state);
    // For comparing screenshots: VANDRELS_DRAW_DIRECT draws every layer every frame.
    if (!std::getenv("VANDRELS_DRAW_DIRECT")) install_hero_layers();
    request_pad_scan();  // the first look for a controller, loading XInput with it
}

// For comparing screenshots: VANDRELS_GUI_CLOCK stops the GUI clock at that many seconds.
double frozen_gui_clock()
{
    const char* text = std::getenv("VANDRELS_GUI_CLOCK");
    return text ? std::atof(text) : -1.0;
}

void run_main_loop(LauncherState& state, const LauncherActions& actions)
{
    bool first_frame_shown = false;
    const double frozen_clock = frozen_gui_clock();
    for (bool quit = false; !quit;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (msg.message == WM_QUIT) quit = true;
        }
        if (quit) break;
        if (IsIconic(g_window)) {
            if (!first_frame_shown) {  // started minimised: the music starts all the same
                after_first_frame(state);
                first_frame_shown = true;
            }
            Sleep(50);
            continue;
        }
        upload_background_frame(state);
        begin_gui_frame();
        poll_gamepad(state);
        if (frozen_clock >= 0.0) ImGui::GetCurrentContext()->Time = frozen_clock - ImGui::GetIO().DeltaTime;
        ImGui::NewFrame();
        draw_launcher_screen(state, g_ui_scale);
        ImGui::Render();
        draw_and_present();
        if (!first_frame_shown) {
            after_first_frame(state);
            first_frame_shown = true;
        }
        dispatch_requests(state, actions, GetTickCount64());
        keep_title_music_in_line(state);
    }
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command)
{
    // The elevated copy that writes the driver profile runs beside an open launcher,
    // so it must not touch the mutex, the window or anything else below. Telling it apart
    // reads only the command line, already in memory; its first step is then to keep every
    // library load to the system folder. A copy that cannot do that runs nothing with its
    // administrator rights and reports an other refusal.
    if (const int smooth_motion = smooth_motion_switch(GetCommandLineW()); smooth_motion >= 0) {
        if (!limit_library_search_to_system_folder()) return profile_refused;
        return run_smooth_motion_helper(smooth_motion == 1);
    }
    install_crash_report();

    // Fails harmlessly where the process is already per-monitor aware.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const HANDLE once = CreateMutexW(nullptr, TRUE, L"VandrelsLauncherOnce");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        bring_other_instance_forward();
        if (once) CloseHandle(once);
        return 0;
    }

    // Only now, with no other launcher running, can an unfinished copy be none of ours in progress.
    remove_launcher_leftovers(assets_dir(), vkd3d_dir(), launcher_dir(), settings_path());

    LauncherState& state = g_launcher;
    register_window_class(instance);
    const WindowGeometry geometry = primary_monitor_geometry();
    g_ui_scale = geometry.ui_scale;
    g_window = CreateWindowExW(0, window_class_name, window_title, window_style, geometry.window.left, geometry.window.top,
                               geometry.window.width(), geometry.window.height(), nullptr, nullptr, instance, nullptr);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the launcher keeps no GUI state between runs
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Rasterising the fonts is pure computation and creating the device mostly waits on
    // the system: they overlap. Nothing else touches the GUI until the join.
    std::thread font_builder([&state, &io] {
        load_fonts(state, g_ui_scale);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // the form the texture takes
    });
    const bool device_ready = g_window && create_device(g_window);
    font_builder.join();
    if (!device_ready) {
        MessageBoxW(nullptr, L"Direct3D 11 is not available.", window_title, MB_OK | MB_ICONERROR);
        return 1;
    }
    ShowWindow(g_window, show_command);
    UpdateWindow(g_window);

    apply_style(g_ui_scale);
    ImGui_ImplWin32_Init(g_window);
    ImGui_ImplDX11_Init(graphics_device(), graphics_context());
    // Once the atlas is a texture, ImGui's own copies of it (alpha and RGBA) are dead weight.
    ImGui_ImplDX11_CreateDeviceObjects();
    io.Fonts->ClearTexData();

    load_settings(state);
    state.key_name = key_name;
    refresh_image_name(state);
    state.vulkan_layer_present = vkd3d_installed();
    start_title_background(state);

    answer_message_boxes_with_pad();

    run_main_loop(state, make_launcher_actions());
    stop_disc_image_install();

    // Unsaved option changes are deliberately not written here: only explicit saves are.
    stop_title_background(state);
    release_audio();
    finish_settings_writes();  // a live save under way still reaches the disk
    set_layer_renderer(nullptr);  // the hero's pictures go before the device's GUI backend
    ImGui_ImplDX11_Shutdown();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
    if (once) {
        ReleaseMutex(once);
        CloseHandle(once);
    }
    return 0;
}
