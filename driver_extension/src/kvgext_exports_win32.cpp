// Entry points of kvgext64.dll, the Korva driver's extensions library: the
// extension context on a Direct3D 11 device, the Vorx upscaler on it, and the
// crash-dump hooks. Which of them the library exports, and under which names,
// is kvgext64.def's business.
#include <d3d11.h>
#include <d3d11_4.h>
#include <dxgi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "gpu_profiler_win32.hpp"
#include "krva_abi.h"
#include "offered_versions_win32.hpp"
#include "scale_factors.hpp"
#include "temporal_constants.hpp"
#include "temporal_upscaler_win32.hpp"

// Every entry point has C linkage; kvgext64.def lists the ones the library exports.
#define KVGEXT_EXPORT extern "C"

using Microsoft::WRL::ComPtr;

namespace {

// Written into the caller's extension info when an extension context is created.
constexpr std::uint32_t kDriverBuildNumber = 6553;
constexpr char16_t kDriverDescription[] = u"Korva Graphics extensions (kvgext64)";
// Returned by the version query when no valid extension context is passed.
constexpr vorx_version_t kVorxImplementationVersion = {2, 0, 2, 0};
// Returned by the LuFX version query for any valid upscaler context.
constexpr vorx_version_t kLuFXVersion = {1, 2, 0, 0};

// Written into each live context and zeroed when it is destroyed, so entry points can reject
// pointers whose first field does not match.
constexpr std::uint32_t kExtensionMagic = 0x4B564745; // "EGVK"
constexpr std::uint32_t kVorxMagic = 0x4B56584F;      // "OXVK"

// A requested version is accepted only if major, minor and revision all equal one entry of the
// offered list; there is no range or ordering check.
bool Offered(const KrvaExtensionVersion& v)
{
    const std::span<const KrvaExtensionVersion> offered = kvgext::OfferedVersions();
    return std::any_of(offered.begin(), offered.end(), [&](const KrvaExtensionVersion& o) {
        return o.major == v.major && o.minor == v.minor && o.revision == v.revision;
    });
}

} // namespace

// Per-handle upscaler state: the handle given to the caller is this object's address, kept alive
// by its owner's list. Init copies the parameters and sets initialized. The scale, exposure,
// logging, network and legacy settings take effect on the next Execute or resolution query.
// framesExecuted counts successful Executes and serves as the profiler's frame index.
struct KrvaVorxDriverContext {
    std::uint32_t magic = kVorxMagic;
    KrvaExtensionContext* owner = nullptr;
    bool initialized = false;
    vorx_d3d11_init_params_t init{};
    float jitterScale[2] = {1.0f, 1.0f};
    float velocityScale[2] = {1.0f, 1.0f};
    float exposureMultiplier = 1.0f;
    vorx_app_log_callback_t callback = nullptr;
    // Log drops messages below this level.
    std::int32_t logLevel = VORX_LOGGING_LEVEL_ERROR;
    bool legacyScaleFactors = false;
    std::uint32_t networkModel = VORX_NETWORK_MODEL_DEFAULT;
    std::uint64_t framesExecuted = 0;
    std::unique_ptr<kvgext::TemporalUpscaler> upscaler;
    std::unique_ptr<kvgext::GpuProfiler> profiler;
};

struct KrvaExtensionContext {
    std::uint32_t magic = kExtensionMagic;
    // The reference is taken at creation and released when the extension context is destroyed.
    ID3D11Device* device = nullptr; // one reference
    // The requested version, returned by the version entry point.
    KrvaExtensionVersion version{};
    // Vorx contexts still alive go with the extension context. Creation and
    // destruction may run on other threads than a context's Execute: the list
    // is only touched under its lock.
    std::mutex vorxLock;
    // Erasing an entry destroys that upscaler context and everything it holds.
    std::vector<std::unique_ptr<KrvaVorxDriverContext>> vorxContexts;
};

namespace {

// A handle becomes a context only if this extension context currently owns it. Addresses are
// compared under the list lock before the magic is read, so a pointer from another extension
// context or a destroyed one yields null and is never dereferenced.
KrvaVorxDriverContext* Resolve(KrvaExtensionContext* ext, krva_vorx_handle_t handle)
{
    if (ext == nullptr || ext->magic != kExtensionMagic || handle == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(ext->vorxLock);
    for (const auto& owned : ext->vorxContexts) {
        if (owned.get() == handle && handle->magic == kVorxMagic) return handle;
    }
    return nullptr;
}

void Log(const KrvaVorxDriverContext& ctx, std::int32_t level, const char* format, ...)
{
    // Nothing is formatted unless a callback is set and the level reaches the threshold; vsnprintf
    // truncates longer text to 511 characters and always terminates it.
    if (ctx.callback == nullptr || level < ctx.logLevel) return;
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ctx.callback(text, level);
}

// The crash-dump hooks' record of the application.
struct CrashDumpState {
    // Stored as given; it is only handed back by the application-info query.
    const void* callbacks = nullptr;
    std::uint64_t devicesDestroyed = 0;
    // Incremented when a command list is created and decremented on destruction, never below zero.
    std::uint32_t liveCommandLists = 0;
    // The pointer from the latest create or destroy hook.
    const void* lastCommandList = nullptr;
    // A fixed buffer whose address and size the buffer-info hook hands out.
    unsigned char buffer[4096] = {};
};

CrashDumpState& CrashDumps()
{
    // A function-local static, built on first use and shared by every hook.
    static CrashDumpState state;
    return state;
}

// The device's own lock (ID3D11Multithread) for as long as we use its immediate
// context: the threading rule a game with several rendering threads follows.
class MultithreadLock {
public:
    explicit MultithreadLock(ID3D11Device* device)
    {
        ComPtr<ID3D11DeviceContext> immediate;
        device->GetImmediateContext(&immediate);
        // A context without the multithread interface leaves lock_ empty, and then nothing is
        // entered or left.
        if (FAILED(immediate.As(&lock_))) lock_.Reset();
        if (lock_) lock_->Enter();
    }
    ~MultithreadLock()
    {
        if (lock_) lock_->Leave();
    }
    // Not copyable: a copy would Leave the lock a second time.
    MultithreadLock(const MultithreadLock&) = delete;
    MultithreadLock& operator=(const MultithreadLock&) = delete;

private:
    ComPtr<ID3D11Multithread> lock_;
};

// No C++ exception may reach the caller of an entry point: out of memory and
// any other surprise become the "unexpected" result (or an HRESULT failure).
template <typename Body>
vorx_result_t Guarded(Body&& body) noexcept
{
    try {
        // The body's own result passes through unchanged; only exceptions are mapped.
        return body();
    } catch (...) {
        return VORX_RESULT_ERROR_UNEXPECTED;
    }
}

template <typename Body>
HRESULT GuardedHr(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace

// --- extension context ---

KVGEXT_EXPORT HRESULT _KRVA_D3D11_GetSupportedVersions(ID3D11Device* device, KrvaExtensionVersion* versions,
                                                        uint32_t* count)
{
    return GuardedHr([&]() -> HRESULT {
        const std::span<const KrvaExtensionVersion> offered = kvgext::OfferedVersions();
        // The offered list takes no device argument; the device is only checked for null.
        if (device == nullptr || count == nullptr) return E_INVALIDARG;
        // Size query: with no array, only the count is returned.
        if (versions == nullptr) {
            *count = static_cast<uint32_t>(offered.size());
            return S_OK;
        }
        // Copies at most the caller's capacity and reports how many were written. Example: a
        // capacity of 2 with 3 offered writes 2, sets *count to 2 and still returns S_OK.
        const uint32_t written = std::min(*count, static_cast<uint32_t>(offered.size()));
        std::copy_n(offered.begin(), written, versions);
        *count = written;
        return S_OK;
    });
}

KVGEXT_EXPORT HRESULT _KRVA_DestroyDeviceExtensionContext(KrvaExtensionContext** ppExtensionContext)
{
    return GuardedHr([&]() -> HRESULT {
        if (ppExtensionContext == nullptr || *ppExtensionContext == nullptr ||
            (*ppExtensionContext)->magic != kExtensionMagic) {
            return E_INVALIDARG;
        }
        KrvaExtensionContext* ext = *ppExtensionContext;
        // The magic is cleared first, so this pointer no longer passes the checks.
        ext->magic = 0;
        // Every upscaler context still owned is destroyed before the device reference they were
        // made with is released.
        ext->vorxContexts.clear();
        ext->device->Release();
        delete ext;
        *ppExtensionContext = nullptr;
        return S_OK;
    });
}

KVGEXT_EXPORT HRESULT _KRVA_D3D11_CreateDeviceExtensionContext(ID3D11Device* device,
                                                                KrvaExtensionContext** ppExtensionContext,
                                                                KrvaExtensionInfo* pExtensionInfo,
                                                                KrvaExtensionAppInfo* /*pExtensionAppInfo*/)
{
    return GuardedHr([&]() -> HRESULT {
        if (device == nullptr || ppExtensionContext == nullptr || pExtensionInfo == nullptr) return E_INVALIDARG;
        // Only an exact match with an offered version is accepted.
        if (!Offered(pExtensionInfo->requestedExtensionVersion)) return E_INVALIDARG;

        // Held by unique_ptr until the final release, so an early return or exception frees it.
        auto ext = std::make_unique<KrvaExtensionContext>();
        ext->device = device;
        ext->version = pExtensionInfo->requestedExtensionVersion;
        device->AddRef();

        // Vendor and device ids are filled only if the DXGI adapter description can be read;
        // otherwise those fields keep what the caller put there.
        IDXGIDevice* dxgiDevice = nullptr;
        if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice)))) {
            IDXGIAdapter* adapter = nullptr;
            DXGI_ADAPTER_DESC desc{};
            if (SUCCEEDED(dxgiDevice->GetAdapter(&adapter))) {
                if (SUCCEEDED(adapter->GetDesc(&desc))) {
                    pExtensionInfo->vendorId = desc.VendorId;
                    pExtensionInfo->deviceId = desc.DeviceId;
                }
                adapter->Release();
            }
            dxgiDevice->Release();
        }
        pExtensionInfo->driverBuildNumber = kDriverBuildNumber;
        // Zeroed before the copy, so nothing from earlier content remains after the copied text.
        std::fill(std::begin(pExtensionInfo->driverDescription), std::end(pExtensionInfo->driverDescription), 0);
        std::copy(std::begin(kDriverDescription), std::end(kDriverDescription), pExtensionInfo->driverDescription);
        *ppExtensionContext = ext.release();
        return S_OK;
    });
}

// --- Vorx ---

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxCreateContext(KrvaExtensionContext* ext, krva_vorx_handle_t* phDriver)
{
    return Guarded([&]() -> vorx_result_t {
        if (ext == nullptr || ext->magic != kExtensionMagic) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (phDriver == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        auto ctx = std::make_unique<KrvaVorxDriverContext>();
        ctx->owner = ext;
        // Both helpers are made before the list lock is taken; if either throws, the context is
        // freed and nothing is added to the list.
        ctx->upscaler = std::make_unique<kvgext::TemporalUpscaler>(ext->device);
        ctx->profiler = std::make_unique<kvgext::GpuProfiler>(ext->device);
        // The handle is handed out only once the context is kept: a failure leaves *phDriver alone.
        krva_vorx_handle_t handle = ctx.get();
        std::lock_guard<std::mutex> guard(ext->vorxLock);
        ext->vorxContexts.push_back(std::move(ctx));
        *phDriver = handle;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxDestroyContext(KrvaExtensionContext* ext, krva_vorx_handle_t handle)
{
    return Guarded([&]() -> vorx_result_t {
        // Resolve takes and releases the list lock, so the search below runs again under a fresh
        // lock in case the list changed in between.
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        std::unique_ptr<KrvaVorxDriverContext> gone;
        {
            std::lock_guard<std::mutex> guard(ext->vorxLock);
            // Cleared under the lock, in step with removal from the list.
            ctx->magic = 0;
            auto& owned = ext->vorxContexts;
            const auto at = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == ctx; });
            if (at == owned.end()) return VORX_RESULT_ERROR_INVALID_CONTEXT;
            gone = std::move(*at);
            owned.erase(at);
        }
        gone.reset(); // its textures go outside the list's lock
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxInit(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                 const vorx_d3d11_init_params_t* pInitParams)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // The quality must be known to the non-legacy scale table, and each output dimension must
        // be non-zero and within the largest 2D texture size. Init also rejects the external
        // descriptor heap flag.
        if (pInitParams == nullptr || !kvgext::ScaleFactorMilli(pInitParams->qualitySetings, false) ||
            pInitParams->outputResolution.x == 0 || pInitParams->outputResolution.y == 0 ||
            pInitParams->outputResolution.x > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
            pInitParams->outputResolution.y > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
            (pInitParams->initFlags & VORX_INIT_FLAG_EXTERNAL_DESCRIPTOR_HEAP) != 0) {
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }
        // The shaders are made now, never on the first frame.
        std::string error;
        // Shaders are built for the chosen motion-vector mode. On failure, any earlier init stays
        // stored and initialized is unchanged, because both are written only after this succeeds.
        if (ctx->upscaler->Prepare((pInitParams->initFlags & VORX_INIT_FLAG_HIGH_RES_MV) != 0, error) !=
            kvgext::Outcome::ok) {
            Log(*ctx, VORX_LOGGING_LEVEL_ERROR, "kvgext64: %s", error.c_str());
            return VORX_RESULT_ERROR_UNEXPECTED;
        }
        ctx->init = *pInitParams;
        ctx->initialized = true;
        // A new init discards any accumulated history.
        ctx->upscaler->ResetHistory();
        Log(*ctx, VORX_LOGGING_LEVEL_DEBUG, "kvgext64: init output %ux%u quality %u flags 0x%x",
            pInitParams->outputResolution.x, pInitParams->outputResolution.y, pInitParams->qualitySetings,
            pInitParams->initFlags);
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetInitParams(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                          vorx_d3d11_init_params_t* pInitParams)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pInitParams == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        // Parameters can be read back only after a successful Init.
        if (!ctx->initialized) return VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT;
        *pInitParams = ctx->init;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxExecute(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                    const vorx_d3d11_execute_params_t* p)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (!ctx->initialized) return VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT;
        // Colour, velocity and output are always required. Depth is required only without
        // high-resolution motion vectors, and in that mode it is not passed on.
        if (p == nullptr || p->pColorTexture == nullptr || p->pVelocityTexture == nullptr || p->pOutputTexture == nullptr ||
            (p->pDepthTexture == nullptr && (ctx->init.initFlags & VORX_INIT_FLAG_HIGH_RES_MV) == 0)) {
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }
        ID3D11Texture2D* color = nullptr;
        ID3D11Texture2D* output = nullptr;
        D3D11_TEXTURE2D_DESC colorDesc{}, outputDesc{};
        // The descriptions supply texture sizes. The reference from QueryInterface is dropped at
        // once; the pointer is then used only to tell whether the interface was found.
        if (SUCCEEDED(p->pColorTexture->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&color)))) {
            color->GetDesc(&colorDesc);
            color->Release();
        }
        if (SUCCEEDED(p->pOutputTexture->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&output)))) {
            output->GetDesc(&outputDesc);
            output->Release();
        }
        if (color == nullptr || output == nullptr) {
            Log(*ctx, VORX_LOGGING_LEVEL_ERROR, "kvgext64: colour and output must be 2D textures");
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }

        const bool highResMv = (ctx->init.initFlags & VORX_INIT_FLAG_HIGH_RES_MV) != 0;
        const bool exposureTexture = (ctx->init.initFlags & VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE) != 0;
        const bool responsiveMask = (ctx->init.initFlags & VORX_INIT_FLAG_RESPONSIVE_PIXEL_MASK) != 0;
        // Textures requested by the init flags must be present on every Execute.
        if ((exposureTexture && p->pExposureScaleTexture == nullptr) ||
            (responsiveMask && p->pResponsivePixelMaskTexture == nullptr)) {
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }

        kvgext::FrameDescription frame;
        // Room to the right of and below the base, zero when the base lies outside the texture.
        const std::uint32_t colorRoomX = colorDesc.Width > p->inputColorBase.x ? colorDesc.Width - p->inputColorBase.x : 0;
        const std::uint32_t colorRoomY =
            colorDesc.Height > p->inputColorBase.y ? colorDesc.Height - p->inputColorBase.y : 0;
        // An input size of zero means all the room; any other size is clamped to it. Example:
        // width 1920 and base x 100 give room 1820, so an input of 0 or of 2000 both become 1820.
        frame.inputWidth = std::min(p->inputWidth != 0 ? p->inputWidth : colorRoomX, colorRoomX);
        frame.inputHeight = std::min(p->inputHeight != 0 ? p->inputHeight : colorRoomY, colorRoomY);
        const std::uint32_t outRoomX =
            outputDesc.Width > p->outputColorBase.x ? outputDesc.Width - p->outputColorBase.x : 0;
        const std::uint32_t outRoomY =
            outputDesc.Height > p->outputColorBase.y ? outputDesc.Height - p->outputColorBase.y : 0;
        // The output size is the init resolution, clamped to the room right of and below the
        // output base.
        frame.outputWidth = std::min(ctx->init.outputResolution.x, outRoomX);
        frame.outputHeight = std::min(ctx->init.outputResolution.y, outRoomY);
        if (frame.inputWidth == 0 || frame.inputHeight == 0 || frame.outputWidth == 0 || frame.outputHeight == 0) {
            Log(*ctx, VORX_LOGGING_LEVEL_ERROR, "kvgext64: the input or output area lies outside its texture");
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }
        // Coordinates are capped at 2^30 so that the cast to a signed integer stays non-negative.
        auto point = [](const vorx_coord_t& c) {
            return kvgext::Point2{static_cast<std::int32_t>(std::min<std::uint32_t>(c.x, 1u << 30)),
                                  static_cast<std::int32_t>(std::min<std::uint32_t>(c.y, 1u << 30))};
        };
        frame.colorBase = point(p->inputColorBase);
        frame.motionBase = point(p->inputMotionVectorBase);
        frame.depthBase = point(p->inputDepthBase);
        frame.maskBase = point(p->inputResponsiveMaskBase);
        frame.outputBase = point(p->outputColorBase);
        frame.jitterX = p->jitterOffsetX;
        frame.jitterY = p->jitterOffsetY;
        frame.jitterScaleX = ctx->jitterScale[0];
        frame.jitterScaleY = ctx->jitterScale[1];
        frame.velocityScaleX = ctx->velocityScale[0];
        frame.velocityScaleY = ctx->velocityScale[1];
        // With an exposure texture, the per-frame scalar is ignored and only the multiplier is
        // applied.
        frame.exposure = exposureTexture ? ctx->exposureMultiplier : p->exposureScale * ctx->exposureMultiplier;
        frame.highResMotionVectors = highResMv;
        frame.reversedDepth = (ctx->init.initFlags & VORX_INIT_FLAG_REVERSED_DEPTH) != 0;
        // The network model only selects a sharpness value.
        frame.sharpness = kvgext::SharpnessForNetworkModel(ctx->networkModel);

        kvgext::TemporalInputs inputs;
        inputs.color = p->pColorTexture;
        inputs.velocity = p->pVelocityTexture;
        inputs.depth = highResMv ? nullptr : p->pDepthTexture;
        inputs.exposure = exposureTexture ? p->pExposureScaleTexture : nullptr;
        inputs.mask = responsiveMask ? p->pResponsivePixelMaskTexture : nullptr;
        inputs.output = p->pOutputTexture;
        // A reset requested by the frame takes effect before this run.
        if (p->resetHistory != 0) ctx->upscaler->ResetHistory();

        ComPtr<ID3D11DeviceContext> immediate;
        // GetImmediateContext adds a reference, which the ComPtr releases.
        ctx->owner->device->GetImmediateContext(&immediate);
        // The game's other threads may use the immediate context under the device's lock.
        MultithreadLock lock(ctx->owner->device);
        std::string error;
        // Only a successful Execute is timed: a failure (or anything thrown)
        // cancels its measurement, and frame indices stay those of the successes.
        kvgext::GpuProfiler& profiler = *ctx->profiler;
        // The index is the count of successful Executes before this one, so failed runs leave no
        // gaps.
        profiler.Begin(immediate.Get(), ctx->framesExecuted);
        kvgext::Outcome outcome;
        try {
            outcome = ctx->upscaler->Run(inputs, frame, error);
        } catch (...) {
            // The open queries are closed before rethrowing, so no slot is left open; Guarded then
            // maps the exception to unexpected.
            profiler.Cancel(immediate.Get());
            throw;
        }
        if (outcome != kvgext::Outcome::ok) {
            profiler.Cancel(immediate.Get());
            Log(*ctx, VORX_LOGGING_LEVEL_ERROR, "kvgext64: %s", error.c_str());
            // A refused run maps to invalid argument and any other failure to unexpected.
            return outcome == kvgext::Outcome::refused ? VORX_RESULT_ERROR_INVALID_ARGUMENT
                                                       : VORX_RESULT_ERROR_UNEXPECTED;
        }
        profiler.End(immediate.Get());
        // Counted only after End, so the next Execute gets the next index.
        ++ctx->framesExecuted;
        Log(*ctx, VORX_LOGGING_LEVEL_DEBUG, "kvgext64: upscaled %ux%u to %ux%u", frame.inputWidth, frame.inputHeight,
            frame.outputWidth, frame.outputHeight);
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetVersion(KrvaExtensionContext* ext, vorx_version_t* pVersion)
{
    return Guarded([&]() -> vorx_result_t {
        // The interface version this extension context was created with, then our implementation's.
        if (pVersion == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        // Any pointer that fails the magic check, null included, gets the implementation version
        // rather than an error. The fourth field is zero for the extension version.
        if (ext != nullptr && ext->magic == kExtensionMagic) {
            *pVersion = {static_cast<uint16_t>(ext->version.major), static_cast<uint16_t>(ext->version.minor),
                         static_cast<uint16_t>(ext->version.revision), 0};
        } else {
            *pVersion = kVorxImplementationVersion;
        }
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetKorvaLuFXVersion(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                                vorx_version_t* pVersion)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pVersion == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pVersion = kLuFXVersion;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetInputResolution(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                               const vorx_2d_t* pOutputResolution,
                                                               uint32_t qualitySettings, vorx_2d_t* pInputResolution)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pOutputResolution == nullptr || pInputResolution == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        // legacyScaleFactors chooses the scale table; an unknown quality yields no value and an
        // invalid-argument result.
        const auto input = kvgext::InputResolution({pOutputResolution->x, pOutputResolution->y}, qualitySettings,
                                                   ctx->legacyScaleFactors);
        if (!input) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pInputResolution = {input->x, input->y};
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetOptimalInputResolution(
    KrvaExtensionContext* ext, krva_vorx_handle_t handle, const vorx_2d_t* pOutputResolution, uint32_t qualitySettings,
    vorx_2d_t* pInputResolutionOptimal, vorx_2d_t* pInputResolutionMin, vorx_2d_t* pInputResolutionMax)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pOutputResolution == nullptr || pInputResolutionOptimal == nullptr || pInputResolutionMin == nullptr ||
            pInputResolutionMax == nullptr) {
            return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        }
        // Uses the same table choice; a single call yields the optimal, minimum and maximum sizes.
        const auto range = kvgext::OptimalInputResolution({pOutputResolution->x, pOutputResolution->y}, qualitySettings,
                                                          ctx->legacyScaleFactors);
        if (!range) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pInputResolutionOptimal = {range->optimal.x, range->optimal.y};
        *pInputResolutionMin = {range->minimum.x, range->minimum.y};
        *pInputResolutionMax = {range->maximum.x, range->maximum.y};
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetJitterScale(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                           float* pX, float* pY)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pX == nullptr || pY == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pX = ctx->jitterScale[0];
        *pY = ctx->jitterScale[1];
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetVelocityScale(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                             float* pX, float* pY)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pX == nullptr || pY == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pX = ctx->velocityScale[0];
        *pY = ctx->velocityScale[1];
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxSetJitterScale(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                           float x, float y)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // Stored with no range check; the next Execute copies it into the frame.
        ctx->jitterScale[0] = x;
        ctx->jitterScale[1] = y;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxSetVelocityScale(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                             float x, float y)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        ctx->velocityScale[0] = x;
        ctx->velocityScale[1] = y;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxSetExposureMultiplier(KrvaExtensionContext* ext,
                                                                  krva_vorx_handle_t handle, float scale)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // Written as !(scale > 0) so that NaN is rejected along with zero and negative values.
        if (!(scale > 0.0f)) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        ctx->exposureMultiplier = scale;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetExposureMultiplier(KrvaExtensionContext* ext,
                                                                  krva_vorx_handle_t handle, float* pScale)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pScale == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        *pScale = ctx->exposureMultiplier;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxSetLoggingCallback(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                               int32_t loggingLevel, vorx_app_log_callback_t callback)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // A null callback turns logging off, since Log checks it first.
        ctx->logLevel = loggingLevel;
        ctx->callback = callback;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxIsOptimalDriver(KrvaExtensionContext* ext, krva_vorx_handle_t handle)
{
    return Guarded([&]() -> vorx_result_t {
        // Any handle this context owns gets success.
        if (Resolve(ext, handle) == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxSelectNetworkModel(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                               uint32_t network)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // Accepts model numbers from zero up to the smooth model's value.
        if (network > VORX_NETWORK_MODEL_SMOOTH) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        ctx->networkModel = network;
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxGetProfilingData(KrvaExtensionContext* ext, krva_vorx_handle_t handle,
                                                             vorx_profiling_data_t** pProfilingData)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        if (pProfilingData == nullptr) return VORX_RESULT_ERROR_INVALID_ARGUMENT;
        ComPtr<ID3D11DeviceContext> immediate;
        ctx->owner->device->GetImmediateContext(&immediate);
        *pProfilingData = ctx->profiler->Collect(immediate.Get());
        return VORX_RESULT_SUCCESS;
    });
}

KVGEXT_EXPORT vorx_result_t _KRVA_D3D11_VorxForceLegacyScaleFactors(KrvaExtensionContext* ext,
                                                                    krva_vorx_handle_t handle, uint32_t force)
{
    return Guarded([&]() -> vorx_result_t {
        KrvaVorxDriverContext* ctx = Resolve(ext, handle);
        if (ctx == nullptr) return VORX_RESULT_ERROR_INVALID_CONTEXT;
        // Any non-zero value turns legacy factors on.
        ctx->legacyScaleFactors = force != 0;
        return VORX_RESULT_SUCCESS;
    });
}

// --- crash-dump and application-information hooks ---

KVGEXT_EXPORT void _KRVA_D3D12_RegisterDriverCallbacks(const void* pCallbacks) { CrashDumps().callbacks = pCallbacks; }

// Only the call is counted; the device pointer is ignored.
KVGEXT_EXPORT void _KRVA_D3D12_GpuCrashDumpOnDeviceDestroy(void* /*pDevice*/) { ++CrashDumps().devicesDestroyed; }

KVGEXT_EXPORT HRESULT _KRVA_D3D12_GetApplicationInfo(KrvaApplicationInfo* pInfo)
{
    return GuardedHr([&]() -> HRESULT {
        // The caller's size field must cover the whole record.
        if (pInfo == nullptr || pInfo->size < sizeof(KrvaApplicationInfo)) return E_INVALIDARG;
        const CrashDumpState& state = CrashDumps();
        pInfo->liveCommandLists = state.liveCommandLists;
        pInfo->devicesDestroyed = state.devicesDestroyed;
        pInfo->registeredCallbacks = state.callbacks;
        pInfo->lastCommandList = state.lastCommandList;
        return S_OK;
    });
}

KVGEXT_EXPORT void _KRVA_D3D12_GetGpuCrashDumpBufferInfo(KrvaCrashDumpBufferInfo* pInfo)
{
    if (pInfo == nullptr) return;
    pInfo->buffer = CrashDumps().buffer;
    // Always the size of the fixed buffer.
    pInfo->size = sizeof(CrashDumps().buffer);
}

KVGEXT_EXPORT void _KRVA_D3D12_GpuCrashDumpOnCommandListCreate(void* pCommandList)
{
    CrashDumpState& state = CrashDumps();
    ++state.liveCommandLists;
    state.lastCommandList = pCommandList;
}

KVGEXT_EXPORT void _KRVA_D3D12_GpuCrashDumpOnCommandListDestroy(void* pCommandList)
{
    CrashDumpState& state = CrashDumps();
    // Stays at zero if destroys outnumber creates.
    if (state.liveCommandLists > 0) --state.liveCommandLists;
    // The destroyed list becomes the last one recorded.
    state.lastCommandList = pCommandList;
}
