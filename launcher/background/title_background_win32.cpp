#include "background/title_background_win32.hpp"

#include <windows.h>

#include <d3d11.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "background/picture_decode_win32.hpp"
#include "background/title_recording.hpp"
#include "shell/com_release_win32.hpp"
#include "gamefiles/paths.hpp"
#include "shell/device_win32.hpp"
#include "shell/launcher_state.hpp"

namespace fs = std::filesystem;

namespace {

// Written by the GUI thread only while no loader runs, so the loader reads them freely.
uint32_t frame_count = 0;
int64_t playback_start = 0;  // steady clock, nanoseconds
PixelBox prompt;
fs::path frames_folder;

std::atomic<bool> loader_stop{false};
int64_t last_index = -1;  // the loader's own between its start and its join
std::thread loader;
std::atomic<uint64_t> handed_over{0};
std::atomic<uint64_t> decode_attempts{0};

// The hand-over between the loader and the main loop: one picture, never a queue.
struct FrameSlot {
    std::mutex lock;
    std::vector<uint8_t> pixels;  // BGRA
    uint32_t width = 0, height = 0;
    int64_t index = -1;  // which picture of the recording the pixels are; -1 while empty
    bool frame_ready = false;
} slot;

ID3D11Texture2D* frame_texture = nullptr;
ID3D11ShaderResourceView* frame_view = nullptr;
// Pictures reach frame_texture through these, in turn: a staging texture is plain memory
// that stays (no upload memory taken per picture), and with two the one written was last
// copied from two pictures ago, so its map never waits for that copy.
ID3D11Texture2D* staging[2] = {};
unsigned next_staging = 0;
ID3D11ShaderResourceView* logo_view = nullptr;

int64_t steady_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// info.txt is a few lines; anything beyond a megabyte is not one the game wrote.
constexpr size_t info_text_cap = size_t(1) << 20;

// The whole file, or nothing when it is larger than info_text_cap: a count read from a
// line cut at the cap ("frames=12" of "frames=1234") would be a wrong count, not none.
std::string read_small_text(const fs::path& file)
{
    std::string text;
    FILE* f = _wfopen(file.c_str(), L"rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; text.size() <= info_text_cap && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    if (text.size() > info_text_cap) text.clear();
    return text;
}

void frame_loader()
{
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    IWICImagingFactory* factory = create_imaging_factory();
    if (!factory) {
        if (com) CoUninitialize();
        return;
    }
    DecodedPicture picture;
    while (!loader_stop.load()) {
        const uint32_t index = frame_index_at(steady_now_ns() - playback_start, frame_count);
        if (index == last_index) {
            Sleep(4);
            continue;
        }
        // A picture that fails stays failed for its whole index period: the one on screen
        // stays up and the loop does not hammer a broken file.
        decode_attempts.fetch_add(1);
        if (!decode_picture(factory, frames_folder / picture_file_name(index), GUID_WICPixelFormat32bppBGRA,
                            picture)) {
            last_index = index;
            continue;
        }
        take_red_out(picture.pixels.data(), picture.width, picture.height, prompt);
        {
            std::lock_guard<std::mutex> hold(slot.lock);
            slot.pixels.swap(picture.pixels);
            slot.width = picture.width;
            slot.height = picture.height;
            slot.index = index;
            slot.frame_ready = true;
            last_index = index;
        }
        handed_over.fetch_add(1);
        // picture.pixels now holds the slot's previous buffer; the next decode reuses it.
    }
    factory->Release();
    if (com) CoUninitialize();
}

ID3D11ShaderResourceView* create_logo_view(const LogoCutout& logo)
{
    ID3D11Device* device = graphics_device();
    if (!device || logo.width == 0 || logo.height == 0) return nullptr;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = logo.width;
    desc.Height = logo.height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const D3D11_SUBRESOURCE_DATA data{logo.rgba.data(), logo.width * 4, 0};
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    if (SUCCEEDED(device->CreateTexture2D(&desc, &data, &texture))) device->CreateShaderResourceView(texture, nullptr, &view);
    release(texture);  // the view keeps it alive
    return view;
}

// The logo and the prompt from the first three seconds of the recording.
void analyse_recording(LauncherState& state)
{
    IWICImagingFactory* factory = create_imaging_factory();
    if (!factory) return;
    RecordingAnalysis analysis;
    DecodedPicture picture;
    for (const uint32_t index : sampled_picture_indexes(frame_count)) {
        if (!decode_picture(factory, frames_folder / picture_file_name(index), GUID_WICPixelFormat32bppRGBA, picture))
            continue;
        if (!analyse_picture(analysis, picture.pixels.data(), picture.width, picture.height)) continue;
        logo_view = create_logo_view(analysis.logo);
        if (logo_view) {
            state.logo_image = logo_view;
            state.logo_aspect = float(analysis.logo.width) / float(analysis.logo.height);
            ++state.logo_generation;
        }
    }
    prompt = prompt_rect(analysis);
    factory->Release();
}

void release_frame_textures()
{
    release(frame_view);
    release(frame_texture);
    for (ID3D11Texture2D*& texture : staging) release(texture);
}

bool ensure_frame_texture(LauncherState& state, uint32_t width, uint32_t height)
{
    if (frame_texture) {
        D3D11_TEXTURE2D_DESC desc{};
        frame_texture->GetDesc(&desc);
        if (desc.Width == width && desc.Height == height) return true;
    }
    // The screen must never hold the view released here: it points at the new one only
    // once a picture has been copied into it.
    state.background_frame = nullptr;
    release_frame_textures();
    ID3D11Device* device = graphics_device();
    if (!device) return false;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    // Not a dynamic texture: mapped with discard 30 times a second, it made Wine's Direct3D
    // hold another 64 MiB of upload memory for good.
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    bool ok = SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &frame_texture)) &&
              SUCCEEDED(device->CreateShaderResourceView(frame_texture, nullptr, &frame_view));
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    for (ID3D11Texture2D*& texture : staging) ok = ok && SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &texture));
    if (!ok) release_frame_textures();
    return ok;
}

}  // namespace

void stop_title_background(LauncherState& state)
{
    loader_stop.exchange(true);
    if (loader.joinable()) loader.join();
    loader_stop.exchange(false);
    frame_count = 0;
    prompt = {};
    {
        // A picture still waiting in the slot belongs to the background that just ended; left
        // there, the next upload would bring a stopped (or removed) recording back on screen.
        std::lock_guard<std::mutex> hold(slot.lock);
        slot.frame_ready = false;
        slot.index = -1;
        std::vector<uint8_t>().swap(slot.pixels);
    }
    release_frame_textures();
    release(logo_view);
    state.background_frame = nullptr;
    if (state.logo_image) ++state.logo_generation;
    state.logo_image = nullptr;
    state.background_recorded = false;
}

void start_title_background(LauncherState& state)
{
    stop_title_background(state);
    const fs::path title = title_dir();
    const uint32_t count = frame_count_from_info(read_small_text(title / L"info.txt"));
    if (count == 0) return;

    frame_count = count;
    last_index = -1;
    frames_folder = title / L"frames";
    playback_start = steady_now_ns();
    handed_over.store(0);
    decode_attempts.store(0);
    state.background_recorded = true;
    analyse_recording(state);
    try {
        loader = std::thread(frame_loader);
    } catch (const std::system_error&) {
        // An exhausted system: the recording stays known (and removable), it just does not play.
    }
}

void upload_background_frame(LauncherState& state)
{
    std::lock_guard<std::mutex> hold(slot.lock);
    if (!slot.frame_ready) return;
    slot.frame_ready = false;
    if (!ensure_frame_texture(state, slot.width, slot.height)) {
        state.background_frame = nullptr;
        return;
    }
    ID3D11DeviceContext* context = graphics_context();
    ID3D11Texture2D* buffer = staging[next_staging];
    wait_for_previous_frame();  // the map waits for the GPU's queue, busily under Wine
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // A failed map leaves the screen as it was: the previous picture when the texture was
    // reused, none when it was just made (and so holds nothing yet).
    if (!context || FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE, 0, &mapped))) return;
    const size_t row = size_t(slot.width) * 4;
    for (uint32_t y = 0; y < slot.height; ++y)
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch, slot.pixels.data() + y * row, row);
    context->Unmap(buffer, 0);
    context->CopyResource(frame_texture, buffer);
    next_staging ^= 1;
    state.background_frame = frame_view;
    state.background_aspect = float(slot.width) / float(slot.height);
}

void remove_title_background(LauncherState& state)
{
    stop_title_background(state);
    std::error_code ignored;
    fs::remove_all(title_dir(), ignored);
}

bool title_loader_running() { return loader.joinable(); }
PixelBox title_prompt_rect() { return prompt; }
uint64_t title_pictures_handed_over() { return handed_over.load(); }
uint64_t title_picture_decode_attempts() { return decode_attempts.load(); }
int64_t title_slot_picture_index()
{
    std::lock_guard<std::mutex> hold(slot.lock);
    return slot.index;
}
