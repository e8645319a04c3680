/*
 * Implements the shared test helpers. A vectored exception handler feeds OutputDebugStringA text
 * into one process-wide buffer, which DebugOutputCapture reads and clears under a mutex.
 * TempFolder and ScopedEnv undo their changes to the file system and the environment in their
 * destructors, and DirectXRegistryEntry does the same for its HKLM key. The Direct3D helpers
 * create a device and textures, read a texture back through a staging copy, and compare the result
 * with a CPU bilinear reference. Failures a test cannot go on from are thrown as
 * std::runtime_error.
 */
#include "upscaler_test_support.hpp"

#include <dxgi.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace upscaler_test {
namespace {

// The handler may append from whichever thread raised the string, so every read, append and clear
// of gCaptured takes this lock.
std::mutex gCaptureLock;
std::string gCaptured;
PVOID gHandler = nullptr;

// Catches the exception that OutputDebugStringA raises and appends its text to gCaptured.
LONG CALLBACK CaptureDebugString(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // Debug text arrives as DBG_PRINTEXCEPTION_C, with its length in the first parameter and its
    // address in the second; any other exception is passed on to later handlers untouched.
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    std::lock_guard<std::mutex> lock(gCaptureLock);
    // The length counts the terminator.
    gCaptured.append(text, length > 0 ? length - 1 : 0);
    // Resuming at the raising call ends the exception here, so no later handler sees the string.
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

DebugOutputCapture::DebugOutputCapture()
{
    // Emptied first, so text left by an earlier capture is not reported again.
    Clear();
    // A first argument of 1 puts the handler ahead of those already installed.
    gHandler = AddVectoredExceptionHandler(1, CaptureDebugString);
}

// Only unregisters; the collected text stays in the buffer until the next Clear or constructor.
DebugOutputCapture::~DebugOutputCapture() { RemoveVectoredExceptionHandler(gHandler); }

std::string DebugOutputCapture::Text() const
{
    std::lock_guard<std::mutex> lock(gCaptureLock);
    return gCaptured;
}

// Splits on '\n' only. A trailing newline adds no empty line, but two in a row do: "a\n\nb\n"
// gives "a", "" and "b", and empty text gives no lines at all.
std::vector<std::string> DebugOutputCapture::Lines() const
{
    std::vector<std::string> lines;
    const std::string text = Text();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void DebugOutputCapture::Clear()
{
    std::lock_guard<std::mutex> lock(gCaptureLock);
    gCaptured.clear();
}

// Cuts the program's full path at its last backslash, which leaves the folder without a trailing
// separator.
std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\'));
}

// Copies each byte into one wide character, so ASCII text comes through unchanged.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Keeps characters below 128 and turns every other one into '?', so the result suits exception
// messages but cannot be converted back.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += static_cast<char>(c < 128 ? c : '?');
    return out;
}

namespace {

// Depth first: files are deleted and subfolders recursed into, and the folder itself is removed
// last, which only works once it is empty. Every failure is ignored.
void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
            else DeleteFileW(child.c_str()); // a module still loaded stays; the prefix is scratch space
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

} // namespace

TempFolder::TempFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends with a backslash, so the name is appended directly. The process id keeps
    // concurrent test programs apart, and the removal clears whatever an earlier program with the
    // same id left.
    path_ = std::wstring(temp) + L"vorx_" + name + L"_" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(path_);
    // Only this one level is created, so the temporary folder itself must already exist.
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

// Walks the relative path one backslash-separated part at a time, creating each level and ignoring
// those that exist: "a\\b" creates Path()\\a, then Path()\\a\\b, and returns the latter.
std::wstring TempFolder::Make(const std::wstring& relative) const
{
    std::wstring path = path_;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        path += L"\\" + relative.substr(start, end - start);
        CreateDirectoryW(path.c_str(), nullptr);
        start = end + 1;
    }
    return path;
}

void CopyInto(const std::wstring& from, const std::wstring& toFolder, const std::wstring& name)
{
    const std::wstring to = toFolder + L"\\" + name;
    // FALSE lets CopyFileW overwrite an existing target; a failure throws with both paths
    // narrowed.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        throw std::runtime_error("cannot copy " + Narrow(from) + " to " + Narrow(to));
    }
}

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name)
{
    // 32767 characters plus the terminator is the largest environment value Windows allows, so the
    // buffer always fits.
    wchar_t buffer[32768];
    const DWORD got = GetEnvironmentVariableW(name, buffer, 32768);
    // GetEnvironmentVariableW returns 0 both for a missing variable and for an empty one, so the
    // last error tells them apart; an empty variable is remembered as present with an empty value.
    had_ = got > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (had_) old_.assign(buffer, got);
    SetEnvironmentVariableW(name, value);
}

// Restores the saved value, or deletes the variable when it did not exist before.
ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

ComPtr<ID3D11Device> CreateDevice()
{
    ComPtr<ID3D11Device> device;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
    // Only feature level 11_0 on the default hardware adapter is requested; without such a device
    // the test cannot run, so this throws.
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1, D3D11_SDK_VERSION,
                                 &device, nullptr, nullptr))) {
        throw std::runtime_error("no Direct3D 11 device");
    }
    return device;
}

// AddRef followed by Release leaves the count unchanged and returns it, which gives the number of
// references held before the call; tests compare these numbers before and after library calls.
ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

Rgba8Image TestPattern(std::uint32_t width, std::uint32_t height)
{
    Rgba8Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
            // Red rises from 0 at the left edge to 255 at the right; at width 64, x = 32 gives
            // 32*255/63 = 129. A width or height of 1 divides by 1 instead of 0.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            // Blue alternates between 20 and 230 in 4x4 checks, so edges survive into the upscaled
            // output.
            p[2] = static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) ? 230 : 20);
            p[3] = 255;
        }
    }
    return image;
}

ComPtr<ID3D11Texture2D> CreateTexture(ID3D11Device* device, std::uint32_t width, std::uint32_t height,
                                      DXGI_FORMAT format, UINT bindFlags, const void* initial, UINT rowPitch)
{
    // One mip level, one array slice, no multisampling and default usage. rowPitch is only read
    // when initial data is given.
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    D3D11_SUBRESOURCE_DATA data{initial, rowPitch, 0};
    ComPtr<ID3D11Texture2D> texture;
    if (FAILED(device->CreateTexture2D(&desc, initial ? &data : nullptr, &texture))) {
        throw std::runtime_error("cannot create a texture");
    }
    return texture;
}

Rgba8Image ReadBack(ID3D11Device* device, ID3D11Texture2D* texture)
{
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    // A default-usage texture cannot be mapped, so its description is reused for a CPU-readable
    // staging copy, with bind and misc flags cleared as staging textures allow none.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging))) throw std::runtime_error("no staging texture");
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    context->CopyResource(staging.Get(), texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // A read Map on the immediate context waits for the copy to finish before it returns the data.
    if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) throw std::runtime_error("cannot map");
    Rgba8Image image{desc.Width, desc.Height, std::vector<std::uint8_t>(std::size_t{desc.Width} * desc.Height * 4)};
    // Rows are copied one at a time because the mapped RowPitch may be wider than width*4. Four
    // bytes per texel are assumed, which matches RGBA8 textures.
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&image.pixels[std::size_t{y} * desc.Width * 4],
                    static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{y} * mapped.RowPitch,
                    std::size_t{desc.Width} * 4);
    }
    context->Unmap(staging.Get(), 0);
    return image;
}

Rgba8Image BilinearReference(const Rgba8Image& input, std::uint32_t outWidth, std::uint32_t outHeight, float jitterX,
                             float jitterY)
{
    Rgba8Image out{outWidth, outHeight, std::vector<std::uint8_t>(std::size_t{outWidth} * outHeight * 4)};
    const double sx = static_cast<double>(input.width) / outWidth;
    const double sy = static_cast<double>(input.height) / outHeight;
    // Reads one channel with its coordinates clamped into the image, so samples past an edge
    // repeat the edge texel.
    auto at = [&](long x, long y, int c) {
        x = std::clamp<long>(x, 0, static_cast<long>(input.width) - 1);
        y = std::clamp<long>(y, 0, static_cast<long>(input.height) - 1);
        return static_cast<double>(input.pixels[(static_cast<std::size_t>(y) * input.width + x) * 4 + c]);
    };
    for (std::uint32_t y = 0; y < outHeight; ++y) {
        for (std::uint32_t x = 0; x < outWidth; ++x) {
            // The output texel's centre is scaled into input space, then the half texel is taken
            // off so that input centres sit at whole numbers. For 64 to 128 (sx = 0.5), x = 1
            // gives px = 0.25, or 0.75 of texel 0 and 0.25 of texel 1. At x = 0, px = -0.25 and
            // the neighbour at -1 is clamped to 0.
            const double px = (x + 0.5) * sx - 0.5 - jitterX;
            const double py = (y + 0.5) * sy - 0.5 - jitterY;
            const double fx = std::floor(px), fy = std::floor(py);
            const double tx = px - fx, ty = py - fy;
            const long ix = static_cast<long>(fx), iy = static_cast<long>(fy);
            // Alpha is interpolated like the colours, and each result is rounded to the nearest
            // byte.
            for (int c = 0; c < 4; ++c) {
                const double top = at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx;
                const double bottom = at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx;
                out.pixels[(std::size_t{y} * outWidth + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

double MeanDifference(const Rgba8Image& a, const Rgba8Image& b)
{
    // Images of different sizes give 1e9, so any bound a test sets fails.
    if (a.width != b.width || a.height != b.height) return 1e9;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 != 3) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    }
    // Alpha is skipped, so the sum is divided by the width*height*3 colour channels.
    return sum / (double(a.pixels.size()) * 3.0 / 4.0);
}

int MaxDifference(const Rgba8Image& a, const Rgba8Image& b)
{
    // Alpha counts here. Different sizes give 256, one more than any possible byte difference.
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

DirectXRegistryEntry::DirectXRegistryEntry(const std::wstring& subkey, LUID luid, const std::uint64_t* driverVersion)
    : subkey_(L"SOFTWARE\\Microsoft\\DirectX\\" + subkey)
{
    HKEY key = nullptr;
    // The key is created, or opened if it exists, under HKLM, so the test program needs write
    // access there and throws without it.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot write the DirectX registry key");
    }
    // HighPart goes through uint32 first so that a negative value does not sign-extend into the
    // top bits; HighPart 1 with LowPart 0x10 is stored as 0x100000010.
    const std::uint64_t luidValue = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(luid.HighPart)) << 32) |
                                    luid.LowPart;
    RegSetValueExW(key, L"AdapterLuid", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&luidValue), sizeof(luidValue));
    if (driverVersion != nullptr) {
        RegSetValueExW(key, L"DriverVersion", 0, REG_QWORD, reinterpret_cast<const BYTE*>(driverVersion),
                       sizeof(*driverVersion));
    }
    RegCloseKey(key);
}

// Deletes the key this object wrote, together with its values.
DirectXRegistryEntry::~DirectXRegistryEntry() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, subkey_.c_str()); }

LUID AdapterLuid(ID3D11Device* device)
{
    // Goes from the device to its DXGI interface and on to the adapter, whose LUID the registry
    // entries are written for.
    ComPtr<IDXGIDevice> dxgi;
    device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(dxgi.GetAddressOf()));
    ComPtr<IDXGIAdapter> adapter;
    dxgi->GetAdapter(&adapter);
    DXGI_ADAPTER_DESC desc{};
    adapter->GetDesc(&desc);
    return desc.AdapterLuid;
}

} // namespace upscaler_test
