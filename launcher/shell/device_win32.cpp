#include "shell/device_win32.hpp"

#include <algorithm>

#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "shell/com_release_win32.hpp"
#include "shell/system_library_win32.hpp"

namespace {
ID3D11Device* device = nullptr;
ID3D11DeviceContext* context = nullptr;
IDXGISwapChain* swap_chain = nullptr;
ID3D11RenderTargetView* render_target = nullptr;
// Signalled when the GPU has finished the frame presented last.
ID3D11Query* frame_done = nullptr;
bool frame_in_flight = false;
// One refresh of the window's display in performance-counter ticks, and when the last
// frame was presented (0: none yet).
LONGLONG refresh_ticks = 0;
LONGLONG last_present = 0;

LONGLONG ticks_now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG ticks_per_second()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return frequency;
}

// The refresh rate of the display showing the window; 60 Hz where it reports none.
LONGLONG display_refresh_ticks(HWND window)
{
    MONITORINFOEXW monitor = {};
    monitor.cbSize = sizeof(monitor);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    DWORD hertz = 60;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) &&
        EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        hertz = mode.dmDisplayFrequency;
    return ticks_per_second() / hertz;
}

// At the system's default timer period a Sleep(1) can take 16 ms, a whole frame. Asked
// for once, for the process's life, when a frame is first waited for: not before the
// first frame, whose start it would only slow down.
void ask_for_a_millisecond_timer()
{
    using TimeBeginPeriod = UINT(WINAPI*)(UINT);
    static const bool asked = [] {
        const auto begin_period = system_function<TimeBeginPeriod>(L"winmm.dll", "timeBeginPeriod");
        return begin_period && begin_period(1) == 0;
    }();
    (void)asked;
}

// Presenting with vertical sync paces frames to the display. Where Present returns at once
// instead (vertical sync forced off in a driver's panel, a virtual display), the launcher
// would draw as fast as the processor lets it and keep every core busy for a page that
// barely moves; so a frame that comes sooner than one refresh after the last one waits
// out the rest of that refresh.
void keep_to_the_refresh_rate()
{
    if (last_present != 0) {
        const LONGLONG early = last_present + refresh_ticks - ticks_now();
        const DWORD milliseconds = DWORD(std::max<LONGLONG>(early, 0) * 1000 / ticks_per_second());
        if (milliseconds > 0) {
            ask_for_a_millisecond_timer();
            Sleep(milliseconds);
        }
    }
    last_present = ticks_now();
}

void release_all()
{
    release(frame_done);
    frame_in_flight = false;
    release(render_target);
    release(swap_chain);
    release(context);
    release(device);
}

bool create_with(D3D_DRIVER_TYPE driver, HWND window)
{
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;  // size 0 x 0: taken from the client area
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;

    // Loaded at run time from the system folder, never from beside the launcher.
    static const auto create_device_and_swap_chain = system_function<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(
        L"d3d11.dll", "D3D11CreateDeviceAndSwapChain");
    if (!create_device_and_swap_chain) return false;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL reached = {};
    const HRESULT hr = create_device_and_swap_chain(nullptr, driver, nullptr, 0, levels, 2, D3D11_SDK_VERSION, &desc,
                                                    &swap_chain, &device, &reached, &context);
    if (FAILED(hr)) {
        release_all();
        return false;
    }
    return true;
}
}  // namespace

bool create_device(HWND window)
{
    release_all();
    // WARP keeps the launcher usable on machines whose GPU driver lacks Direct3D 11.
    if (!create_with(D3D_DRIVER_TYPE_HARDWARE, window) && !create_with(D3D_DRIVER_TYPE_WARP, window)) return false;

    ID3D11Texture2D* back_buffer = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, IID_PPV_ARGS(&back_buffer)))) {
        release_all();
        return false;
    }
    const HRESULT hr = device->CreateRenderTargetView(back_buffer, nullptr, &render_target);
    back_buffer->Release();
    if (FAILED(hr)) {
        release_all();
        return false;
    }
    const D3D11_QUERY_DESC event = {D3D11_QUERY_EVENT, 0};
    if (FAILED(device->CreateQuery(&event, &frame_done))) frame_done = nullptr;  // then frames are not paced
    refresh_ticks = display_refresh_ticks(window);
    last_present = 0;
    return true;
}

ID3D11Device* graphics_device() { return device; }
ID3D11DeviceContext* graphics_context() { return context; }

void begin_gui_frame()
{
    ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
}

// Never longer than a quarter of a second: a frame that never reports done (a lost device)
// must not stop the window.
void wait_for_previous_frame()
{
    if (!frame_in_flight) return;
    frame_in_flight = false;
    for (int slept = 0; slept < 250; ++slept) {
        BOOL done = FALSE;
        if (context->GetData(frame_done, &done, sizeof(done), 0) != S_FALSE) return;
        ask_for_a_millisecond_timer();
        Sleep(1);
    }
    release(frame_done);  // a driver that never signals it: frames go unpaced from now on
}

void draw_and_present()
{
    // The window colour #100d0d: the screen relies on it and draws no window fill of its own.
    static const float clear_colour[4] = {0.063f, 0.051f, 0.051f, 1.0f};
    wait_for_previous_frame();
    context->OMSetRenderTargets(1, &render_target, nullptr);
    context->ClearRenderTargetView(render_target, clear_colour);
    ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    swap_chain->Present(1, 0);
    if (frame_done) {
        context->End(frame_done);
        frame_in_flight = true;
    }
    keep_to_the_refresh_rate();
}
