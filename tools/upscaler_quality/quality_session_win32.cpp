/*
 * Loads the driver library's exports by name, wraps one of its contexts, and supplies the Direct3D
 * 11 pieces a quality run needs. These are a device, input textures filled from scene frames, an
 * output target read back as floats, and GPU timing. DriverLibrary::Load must succeed before a
 * VorxContext is built from it. The context holds only a reference to the library object, so that
 * object must outlive it. The constructor creates the extension context and then the driver
 * context; Init must run before Execute and also fetches the input resolution that InputSize
 * returns.
 */
#include "quality_session_win32.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quality {
namespace {

// Looks up one export and casts it to the pointer type of fn, which the template takes from the
// member being written; returns false when the name is missing.
template <typename Fn>
bool Entry(HMODULE module, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

// One mip level and one sample. The creation result is not checked, so a failure yields a null
// pointer that callers test.
ComPtr<ID3D11Texture2D> Texture(ID3D11Device* device, std::uint32_t w, std::uint32_t h, DXGI_FORMAT format,
                                UINT bind, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0)
{
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = w;
    desc.Height = h;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = usage;
    desc.BindFlags = bind;
    desc.CPUAccessFlags = cpu;
    ComPtr<ID3D11Texture2D> texture;
    device->CreateTexture2D(&desc, nullptr, &texture);
    return texture;
}

// Logging callback that writes the message to stderr and ignores its level.
void PrintError(const char* message, vorx_logging_level_t) { std::fprintf(stderr, "%s\n", message); }

} // namespace

// Requests only feature level 11_0 on a hardware driver; if creation fails, the pointer stays
// null.
ComPtr<ID3D11Device> CreateDevice()
{
    ComPtr<ID3D11Device> device;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
    D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1, D3D11_SDK_VERSION, &device, nullptr,
                      nullptr);
    return device;
}

// The && chain stops at the first missing export and returns false; module keeps its handle even
// then.
bool DriverLibrary::Load(const std::wstring& path)
{
    module = LoadLibraryW(path.c_str());
    return module != nullptr && Entry(module, "_KRVA_D3D11_CreateDeviceExtensionContext", createExt) &&
           Entry(module, "_KRVA_DestroyDeviceExtensionContext", destroyExt) &&
           Entry(module, "_KRVA_D3D11_VorxCreateContext", create) &&
           Entry(module, "_KRVA_D3D11_VorxDestroyContext", destroy) && Entry(module, "_KRVA_D3D11_VorxInit", init) &&
           Entry(module, "_KRVA_D3D11_VorxExecute", execute) &&
           Entry(module, "_KRVA_D3D11_VorxGetInputResolution", inputResolution) &&
           Entry(module, "_KRVA_D3D11_VorxForceLegacyScaleFactors", legacy) &&
           Entry(module, "_KRVA_D3D11_VorxGetProfilingData", profiling) &&
           Entry(module, "_KRVA_D3D11_VorxSetJitterScale", setJitterScale) &&
           Entry(module, "_KRVA_D3D11_VorxSetLoggingCallback", setLogging);
}

// For a path like X\run.exe the folder keeps its final backslash. With no backslash at all, rfind
// gives npos, npos + 1 wraps to 0, and only the bare file name is returned.
std::wstring LibraryBesideProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.rfind(L'\\') + 1);
    return folder + L"kvgext64.dll";
}

// A failure leaves ext_ or driver_ null, so Ready reports false and the destructor frees only what
// was made.
VorxContext::VorxContext(const DriverLibrary& library, ID3D11Device* device) : library_(library)
{
    KrvaExtensionInfo info{};
    info.requestedExtensionVersion = {4, 14, 0};
    if (FAILED(library_.createExt(device, &ext_, &info, nullptr))) {
        ext_ = nullptr;
        return;
    }
    if (library_.create(ext_, &driver_) != VORX_RESULT_SUCCESS) {
        driver_ = nullptr;
        return;
    }
    // Reached only when both contexts exist; library errors then go to stderr.
    library_.setLogging(ext_, driver_, VORX_LOGGING_LEVEL_ERROR, PrintError);
}

VorxContext::~VorxContext()
{
    // The driver context goes first, since it was created from the extension context.
    if (driver_) library_.destroy(ext_, driver_);
    if (ext_) library_.destroyExt(&ext_);
}

vorx_result_t VorxContext::Init(std::uint32_t outW, std::uint32_t outH, std::uint32_t preset, std::uint32_t flags,
                                bool legacyScaleFactors)
{
    // Set before init and before the resolution query that follows.
    library_.legacy(ext_, driver_, legacyScaleFactors ? 1 : 0);
    const vorx_d3d11_init_params_t params{{outW, outH}, preset, flags};
    const vorx_result_t result = library_.init(ext_, driver_, &params);
    if (result != VORX_RESULT_SUCCESS) return result;
    const vorx_2d_t output{outW, outH};
    // Stores in input_ the input resolution for this output size and preset; a failed init returns
    // early and leaves input_ as it was.
    return library_.inputResolution(ext_, driver_, &output, preset, &input_);
}

vorx_result_t VorxContext::Execute(const vorx_d3d11_execute_params_t& params)
{
    return library_.execute(ext_, driver_, &params);
}

// All three textures are shader resources at the full input size, but only colour gets a view
// here. Returns false if any texture is missing or the view fails.
bool FrameTextures::Create(ID3D11Device* device, std::uint32_t w, std::uint32_t h, bool floatColor)
{
    width = w;
    height = h;
    hdr = floatColor;
    color = Texture(device, width, height, hdr ? DXGI_FORMAT_R32G32B32A32_FLOAT : DXGI_FORMAT_R8G8B8A8_UNORM,
                    D3D11_BIND_SHADER_RESOURCE);
    motion = Texture(device, width, height, DXGI_FORMAT_R32G32_FLOAT, D3D11_BIND_SHADER_RESOURCE);
    depth = Texture(device, width, height, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_SHADER_RESOURCE);
    return color && motion && depth && SUCCEEDED(device->CreateShaderResourceView(color.Get(), nullptr, &colorView));
}

void FrameTextures::Upload(ID3D11DeviceContext* context, const scene::InputFrame& frame)
{
    // A smaller frame goes into the top-left corner (dynamic resolution).
    const D3D11_BOX area{0, 0, 0, frame.width, frame.height, 1};
    // Row pitches are bytes per pixel times frame width: 16 for float RGBA, 4 for 8-bit RGBA, 8
    // for the two-float motion and 4 for depth. The box limits writes to the frame's own size,
    // which must not exceed the textures.
    if (hdr) {
        context->UpdateSubresource(color.Get(), 0, &area, frame.rgbaFloat.data(), frame.width * 16, 0);
    } else {
        context->UpdateSubresource(color.Get(), 0, &area, frame.rgba.data(), frame.width * 4, 0);
    }
    context->UpdateSubresource(motion.Get(), 0, &area, frame.motion.data(), frame.width * 8, 0);
    context->UpdateSubresource(depth.Get(), 0, &area, frame.depth.data(), frame.width * 4, 0);
}

// The texture is both render target and shader resource; the staging copy, with the same size and
// format, is what the CPU maps.
bool OutputTexture::Create(ID3D11Device* device, std::uint32_t w, std::uint32_t h, bool floatFormat)
{
    width = w;
    height = h;
    hdr = floatFormat;
    const DXGI_FORMAT format = hdr ? DXGI_FORMAT_R32G32B32A32_FLOAT : DXGI_FORMAT_R8G8B8A8_UNORM;
    texture = Texture(device, w, h, format, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    staging = Texture(device, w, h, format, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    return texture && staging && SUCCEEDED(device->CreateRenderTargetView(texture.Get(), nullptr, &view));
}

scene::Picture OutputTexture::Read(ID3D11DeviceContext* context)
{
    scene::Picture picture;
    picture.width = width;
    picture.height = height;
    // Sized before the map, so a failed map still returns a zero-filled picture of full size.
    picture.rgb.resize(std::size_t{width} * height * 3);
    context->CopyResource(staging.Get(), texture.Get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return picture;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by RowPitch, which can be wider than the packed row.
        const auto* row = static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{y} * mapped.RowPitch;
        const auto* floats = reinterpret_cast<const float*>(row);
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Alpha is dropped. 8-bit values become fractions, so 128 reads as 0.502, while
                // float values pass unchanged, values above 1 included.
                picture.rgb[(std::size_t{y} * width + x) * 3 + c] = hdr ? floats[x * 4 + c] : row[x * 4 + c] / 255.0f;
            }
        }
    }
    context->Unmap(staging.Get(), 0);
    return picture;
}

// Ends an event query and spins, yielding with Sleep(0), until the GPU reports it; returns at once
// if the query cannot be made.
void WaitIdle(ID3D11Device* device)
{
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    ComPtr<ID3D11Query> event;
    if (FAILED(device->CreateQuery(&desc, &event))) return;
    context->End(event.Get());
    BOOL done = FALSE;
    while (context->GetData(event.Get(), &done, sizeof(done), 0) != S_OK) Sleep(0);
}

// Returns -1 if any of the three queries cannot be created.
double GpuMilliseconds(ID3D11Device* device, const std::function<void()>& work)
{
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    D3D11_QUERY_DESC disjointDesc{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    D3D11_QUERY_DESC stampDesc{D3D11_QUERY_TIMESTAMP, 0};
    ComPtr<ID3D11Query> disjoint, begin, end;
    if (FAILED(device->CreateQuery(&disjointDesc, &disjoint)) || FAILED(device->CreateQuery(&stampDesc, &begin)) ||
        FAILED(device->CreateQuery(&stampDesc, &end))) {
        return -1.0;
    }
    // Drains earlier submissions before the first timestamp is issued.
    WaitIdle(device);
    context->Begin(disjoint.Get());
    context->End(begin.Get());
    work();
    context->End(end.Get());
    // The disjoint query brackets both timestamps, and its frequency converts ticks to time.
    context->End(disjoint.Get());
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT clock{};
    UINT64 t0 = 0, t1 = 0;
    while (context->GetData(disjoint.Get(), &clock, sizeof(clock), 0) != S_OK) Sleep(0);
    while (context->GetData(begin.Get(), &t0, sizeof(t0), 0) != S_OK) Sleep(0);
    while (context->GetData(end.Get(), &t1, sizeof(t1), 0) != S_OK) Sleep(0);
    // A disjoint interval, a zero frequency or a clock that went backwards all give -1.
    if (clock.Disjoint || clock.Frequency == 0 || t1 < t0) return -1.0;
    // For example, 2,500,000 ticks at a frequency of 1,000,000,000 give 2.5 ms.
    return static_cast<double>(t1 - t0) * 1000.0 / static_cast<double>(clock.Frequency);
}

} // namespace quality
