// The exported vorx* API of libvorx_dx11.dll, loaded as a game loads it, on a
// Korva context: Wine's real device behind a wrapper whose adapter reports
// the Korva vendor ID (and the real LUID), a supported driver version in the
// DirectX registry key, and our kvgext64.dll beside the program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/version_gate.hpp"
#include "korva_device_wrapper.hpp"
#include "krva_abi.h"
#include "upscaler_test_support.hpp"
#include "vorx_d3d11.h"

namespace {

using namespace upscaler_test;

// One call the library made to the logging callback. gLog keeps the entries in call order for the
// whole program, so tests clear it after their setup calls and inspect only the call under test.
struct LogEntry {
    std::string message;
    int level;
};
std::vector<LogEntry> gLog;
// Passed to vorxSetLoggingCallback; the message text is copied into a std::string, so the entry
// does not depend on the library's buffer after the call.
void CollectLog(const char* message, vorx_logging_level_t level) { gLog.push_back({message, level}); }

// Written for the real adapter's LUID by every KorvaContext test; SupportedButNotOptimalDriver
// adds a lower version beside it.
constexpr std::uint64_t kSupportedDriver = vorx::MakeDriverVersion(31, 0, 101, 6553);
// Used by ExecExposureNaN, which expects a NaN exposure scale to be accepted with nothing logged,
// while 0.0 is refused.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The function-local static queries a throwaway device once per program. The wrapper keeps the
// real LUID, so the registry entry written for this value also matches each test's wrapped device.
LUID RealAdapterLuid()
{
    static const LUID luid = AdapterLuid(CreateDevice().Get());
    return luid;
}

// Each test gets a fresh real device, a wrapper over it that reports KORVA_VENDOR_ID, a context
// created on the wrapper with warning-level logging, 64x36 input textures and a 128x72 output.
// TearDown destroys the context and checks that every reference the library took on the wrapper
// was given back.
class KorvaContext : public testing::Test {
protected:
    void SetUp() override
    {
        device_ = CreateDevice();
        korva_ = WrapWithAdapterIds(device_.Get(), KORVA_VENDOR_ID, 0x0470);
        // Taken before the context exists, so TearDown can compare against it once the context is
        // gone.
        baseRefs_ = RefCount(korva_.Get());
        ASSERT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx_), VORX_RESULT_SUCCESS);
        ASSERT_NE(ctx_, nullptr);
        // The context and the driver's extension context hold one reference each.
        EXPECT_EQ(RefCount(korva_.Get()), baseRefs_ + 2);
        // Messages from SetUp itself are dropped, so each test starts with an empty log.
        ASSERT_EQ(vorxSetLoggingCallback(ctx_, VORX_LOGGING_LEVEL_WARNING, CollectLog), VORX_RESULT_SUCCESS);
        gLog.clear();

        // The colour texture holds the test pattern with rows of 64 * 4 = 256 bytes. The output is
        // twice the input each way, matching the 128x72 that Init requests.
        input_ = TestPattern(64, 36);
        color_ = CreateTexture(device_.Get(), 64, 36, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE,
                               input_.pixels.data(), 64 * 4);
        // Velocity and depth are created without initial data.
        velocity_ = CreateTexture(device_.Get(), 64, 36, DXGI_FORMAT_R16G16_FLOAT, D3D11_BIND_SHADER_RESOURCE);
        depth_ = CreateTexture(device_.Get(), 64, 36, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_SHADER_RESOURCE);
        output_ = CreateTexture(device_.Get(), 128, 72, DXGI_FORMAT_R8G8B8A8_UNORM,
                                D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE);
    }

    void TearDown() override
    {
        // ctx_ stays null when an ASSERT in SetUp stopped before creation succeeded, and then
        // there is nothing to destroy.
        if (ctx_ != nullptr) {
            EXPECT_EQ(vorxDestroyContext(ctx_), VORX_RESULT_SUCCESS);
        }
        EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
        // Nothing the library made on the device outlives its context: the last references
        // are the test's own.
        color_.Reset(), velocity_.Reset(), depth_.Reset(), output_.Reset();
        // The textures are released first. korva_ goes before device_ because it wraps device_,
        // and each Reset must then return zero, so a reference still held anywhere else fails the
        // test.
        EXPECT_EQ(korva_.Reset(), 0u);
        EXPECT_EQ(device_.Reset(), 0u);
    }

    // The output resolution of 128x72 matches output_. Flags go into the third field of the init
    // params, and quality defaults to PERFORMANCE.
    vorx_result_t Init(std::uint32_t flags = 0, std::uint32_t quality = VORX_QUALITY_SETTING_PERFORMANCE)
    {
        const vorx_d3d11_init_params_t params{{128, 72}, quality, flags};
        return vorxD3D11Init(ctx_, &params);
    }

public:
    ID3D11Device* Korva() const { return korva_.Get(); }

    // Public so that the case tables' lambdas, which get only a KorvaContext&, can build a valid
    // frame. Jitter stays zero from value-initialisation, and the exposure scale is 1.0 because
    // 0.0 is refused.
    vorx_d3d11_execute_params_t Frame() const
    {
        vorx_d3d11_execute_params_t exec{};
        exec.pColorTexture = color_.Get();
        exec.pVelocityTexture = velocity_.Get();
        exec.pDepthTexture = depth_.Get();
        exec.pOutputTexture = output_.Get();
        exec.exposureScale = 1.0f;
        return exec;
    }

protected:
    // Besides returning the texts, this expects every entry at ERROR level. That holds even for
    // the "not a critical error" messages in kTextureRules, which are logged while the call
    // succeeds.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const LogEntry& e : gLog) {
            EXPECT_EQ(e.level, VORX_LOGGING_LEVEL_ERROR) << e.message;
            texts.push_back(e.message);
        }
        return texts;
    }

    // Declared first, so the registry key exists before SetUp creates the context, and destroyed
    // last, after TearDown and every other member.
    DirectXRegistryEntry driver_{L"{vorx-api-test}", RealAdapterLuid(), &kSupportedDriver};
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11Device> korva_;
    ULONG baseRefs_ = 0;
    vorx_context_handle_t ctx_ = nullptr;
    Rgba8Image input_;
    ComPtr<ID3D11Texture2D> color_, velocity_, depth_, output_;
};

// One failing argument of one export: its code and what the game's callback sees.
struct ArgumentCase {
    const char* name;
    std::function<vorx_result_t(KorvaContext&, vorx_context_handle_t)> call;
    vorx_result_t code;
    const char* message; // nullptr: nothing is logged
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

// Shared out-parameters for the cases. Only the argument that should fail is null, the others
// point here, and the values left in them are never checked.
vorx_2d_t g2d{1920, 1080};
float gFloat = 0;
vorx_version_t gVersion{};
vorx_profiling_data_t* gProfiling = nullptr;
vorx_properties_t gProperties{};
void* gPointer = nullptr;
vorx_d3d11_init_params_t gInit{};

// Builds a case lambda that starts from Frame() and applies change to e before executing. Several
// changes are joined with semicolons, because a comma would split the macro argument.
#define EXEC_WITH(change)                                                                                              \
    [](KorvaContext& t, vorx_context_handle_t h) {                                                                    \
        vorx_d3d11_execute_params_t e = t.Frame();                                                                    \
        change;                                                                                                        \
        return vorxD3D11Execute(h, &e);                                                                                \
    }

class ArgumentTests : public KorvaContext, public testing::WithParamInterface<ArgumentCase> {};

// Each case runs on an initialised context, so a refusal comes from the argument under test;
// Init's own messages are cleared before the call.
TEST_P(ArgumentTests, CodeAndMessageOnARealContext)
{
    const ArgumentCase& c = GetParam();
    ASSERT_EQ(Init(), VORX_RESULT_SUCCESS);
    gLog.clear();
    EXPECT_EQ(c.call(*this, ctx_), c.code);
    // A case that logs produces exactly one message, with the "Vorx: " prefix in front.
    const std::vector<std::string> expected =
        c.message ? std::vector<std::string>{std::string("Vorx: ") + c.message} : std::vector<std::string>{};
    EXPECT_EQ(Messages(), expected);
}

// Boundaries are tried from both sides: a jitter of exactly 0.5 or -0.5 passes while 0.5001 and
// -0.5001 fail, and quality 100 and 106 pass while 99 and 107 fail. Cases that have no context to
// log to, such as a null device or a null out-pointer at creation, expect no message. Messages are
// compared character for character.
const ArgumentCase kArgumentCases[] = {
    {"CreateNullDevice", [](KorvaContext&, vorx_context_handle_t) { vorx_context_handle_t h; return vorxD3D11CreateContext(nullptr, &h); }, -4, nullptr},
    {"CreateNullOut", [](KorvaContext& t, vorx_context_handle_t) { return vorxD3D11CreateContext(t.Korva(), nullptr); }, -4, nullptr},
    {"InitNullParams", [](KorvaContext&, vorx_context_handle_t h) { return vorxD3D11Init(h, nullptr); }, -4,
     "vorxD3D11Init(): vorx_d3d11_init_params_t* pInitParams is NULL."},
    {"InitQuality99", [](KorvaContext&, vorx_context_handle_t h) { vorx_d3d11_init_params_t p{{128, 72}, 99, 0}; return vorxD3D11Init(h, &p); }, -4,
     "vorxD3D11Init(): vorx_d3d11_init_params_t::qualitySetings is invalid."},
    {"InitQuality107", [](KorvaContext&, vorx_context_handle_t h) { vorx_d3d11_init_params_t p{{128, 72}, 107, 0}; return vorxD3D11Init(h, &p); }, -4,
     "vorxD3D11Init(): vorx_d3d11_init_params_t::qualitySetings is invalid."},
    {"InitQuality100", [](KorvaContext&, vorx_context_handle_t h) { vorx_d3d11_init_params_t p{{128, 72}, 100, 0}; return vorxD3D11Init(h, &p); }, 0, nullptr},
    {"InitQuality106", [](KorvaContext&, vorx_context_handle_t h) { vorx_d3d11_init_params_t p{{128, 72}, 106, 0}; return vorxD3D11Init(h, &p); }, 0, nullptr},
    {"InitDescriptorHeap", [](KorvaContext&, vorx_context_handle_t h) { vorx_d3d11_init_params_t p{{128, 72}, 103, 0x20}; return vorxD3D11Init(h, &p); }, -4,
     "vorxD3D11Init(): vorx for D3D11 doesn't support VORX_INIT_FLAG_EXTERNAL_DESCRIPTOR_HEAP."},
    {"GetInitNull", [](KorvaContext&, vorx_context_handle_t h) { return vorxD3D11GetInitParams(h, nullptr); }, -4, nullptr},
    {"ExecNullParams", [](KorvaContext&, vorx_context_handle_t h) { return vorxD3D11Execute(h, nullptr); }, -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t* pExecParams is NULL."},
    {"ExecJitterXBounds", EXEC_WITH(e.jitterOffsetX = 0.5f; e.jitterOffsetY = -0.5f), 0, nullptr},
    {"ExecJitterX", EXEC_WITH(e.jitterOffsetX = 0.5001f), -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::jitterOffsetX is < -0.5 or > 0.5."},
    {"ExecJitterY", EXEC_WITH(e.jitterOffsetY = -0.5001f), -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::jitterOffsetY is < -0.5 or > 0.5."},
    {"ExecExposureZero", EXEC_WITH(e.exposureScale = 0.0f), -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::exposureScale is < 0.0"},
    {"ExecExposureNaN", EXEC_WITH(e.exposureScale = kNaN), 0, nullptr},
    {"ExecColor", EXEC_WITH(e.pColorTexture = nullptr), -4, "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pColorTexture is NULL"},
    {"ExecVelocity", EXEC_WITH(e.pVelocityTexture = nullptr), -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pVelocityTexture is NULL"},
    {"ExecOutput", EXEC_WITH(e.pOutputTexture = nullptr), -4, "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pOutputTexture is NULL"},
    {"InputResOutput", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetInputResolution(h, nullptr, 100, &g2d); }, -4,
     "vorxGetInputResolution(): vorx_2d_t *pOutputResolution is NULL."},
    {"InputResInput", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetInputResolution(h, &g2d, 100, nullptr); }, -4,
     "vorxGetInputResolution(): vorx_2d_t *pInputResolution is NULL."},
    {"InputResQuality", [](KorvaContext&, vorx_context_handle_t h) { vorx_2d_t in{}; return vorxGetInputResolution(h, &g2d, 107, &in); }, -4,
     "vorxGetInputResolution(): qualitySettings are invalid."},
    {"OptimalOutput", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetOptimalInputResolution(h, nullptr, 100, &g2d, &g2d, &g2d); }, -4,
     "vorxGetOptimalInputResolution(): vorx_2d_t *pOutputResolution is NULL."},
    {"OptimalOptimal", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetOptimalInputResolution(h, &g2d, 100, nullptr, &g2d, &g2d); }, -4,
     "vorxGetOptimalInputResolution(): vorx_2d_t *pInputResolutionOptimal is NULL."},
    {"OptimalMin", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetOptimalInputResolution(h, &g2d, 100, &g2d, nullptr, &g2d); }, -4,
     "vorxGetOptimalInputResolution(): vorx_2d_t *pInputResolutionMin is NULL."},
    {"OptimalMax", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetOptimalInputResolution(h, &g2d, 100, &g2d, &g2d, nullptr); }, -4,
     "vorxGetOptimalInputResolution(): vorx_2d_t *pInputResolutionMax is NULL."},
    {"OptimalQuality", [](KorvaContext&, vorx_context_handle_t h) { vorx_2d_t a{}, b{}, c{}; return vorxGetOptimalInputResolution(h, &g2d, 99, &a, &b, &c); }, -4,
     "vorxGetOptimalInputResolution(): qualitySettings are invalid."},
    {"GetJitterX", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetJitterScale(h, nullptr, &gFloat); }, -4, nullptr},
    {"GetJitterY", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetJitterScale(h, &gFloat, nullptr); }, -4, nullptr},
    {"GetVelocityX", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetVelocityScale(h, nullptr, &gFloat); }, -4, nullptr},
    {"GetVelocityY", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetVelocityScale(h, &gFloat, nullptr); }, -4, nullptr},
    {"SetExposureZero", [](KorvaContext&, vorx_context_handle_t h) { return vorxSetExposureMultiplier(h, 0.0f); }, -4,
     "vorxSetExposureMultiplier(): scale is <= 0.0"},
    {"SetExposureNegative", [](KorvaContext&, vorx_context_handle_t h) { return vorxSetExposureMultiplier(h, -2.0f); }, -4,
     "vorxSetExposureMultiplier(): scale is <= 0.0"},
    {"GetExposureNull", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetExposureMultiplier(h, nullptr); }, -4, nullptr},
    {"ProfilingNull", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetProfilingData(h, nullptr); }, -4,
     "vorxGetProfilingData(): vorx_profiling_data_t **pProfilingData is NULL."},
    {"VersionNull", [](KorvaContext&, vorx_context_handle_t) { return vorxGetVersion(nullptr); }, -4, nullptr},
    {"LuFXNull", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetKorvaLuFXVersion(h, nullptr); }, -4, nullptr},
    {"PropertiesOutputFirst", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetProperties(h, nullptr, nullptr); }, -4,
     "vorxGetProperties(): vorx_2d_t *pOutputResolution is NULL."},
    {"PropertiesBinding", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetProperties(h, nullptr, &g2d); }, -4,
     "vorxGetProperties(): vorx_properties_t *pBindingProperties is NULL."},
    {"PropertiesUnsupported", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetProperties(h, &gProperties, &g2d); }, -10, nullptr},
    {"PipelineUnsupported", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetPipelineBuildStatus(h); }, -10, nullptr},
    {"DumpNull", [](KorvaContext&, vorx_context_handle_t h) { return vorxStartDump(h, nullptr); }, -4,
     "vorxStartDump(): vorx_dump_parameters_t *dump_parameters is NULL."},
    {"DumpPathNull", [](KorvaContext&, vorx_context_handle_t h) { vorx_dump_parameters_t d{}; return vorxStartDump(h, &d); }, -4,
     "vorxStartDump(): const char* vorx_dump_parameters_t::path is NULL."},
    {"DumpNotImplemented", [](KorvaContext&, vorx_context_handle_t h) { vorx_dump_parameters_t d{"dump", 0, 1, 0}; return vorxStartDump(h, &d); }, -7, nullptr},
    {"ParamFNotImplemented", [](KorvaContext&, vorx_context_handle_t h) { return vorxSetContextParameterF(h, 1, 2.0f); }, -7, nullptr},
    {"ParamPWrongSize", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetContextParameterP(h, CONTEXT_PARAM_D3D11_DEVICE, 4, &gPointer); }, -4, nullptr},
    {"ParamPUnknown", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetContextParameterP(h, 0x1234, 8, &gPointer); }, -4, nullptr},
    {"ParamPNullOut", [](KorvaContext&, vorx_context_handle_t h) { return vorxGetContextParameterP(h, CONTEXT_PARAM_D3D11_DEVICE, 8, nullptr); }, -4, nullptr},
};

// Names each instantiated test after its case, so a failure names the argument.
INSTANTIATE_TEST_SUITE_P(EveryExport, ArgumentTests, testing::ValuesIn(kArgumentCases),
                         [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// A null handle is refused by every function with -4, and as there is no
// context to log to, nothing is reported anywhere.
TEST_F(KorvaContext, NullHandleIsRefusedEverywhere)
{
    // A real, initialised context exists during the calls, so each -4 comes from the null handle
    // alone and not from the library's state.
    ASSERT_EQ(Init(), VORX_RESULT_SUCCESS);
    gLog.clear();
    // Started after Init, so only debugger output from the calls below would show up in Text().
    DebugOutputCapture debugger;
    const vorx_d3d11_execute_params_t exec = Frame();
    vorx_2d_t a{}, b{}, c{};
    vorx_dump_parameters_t dump{"dump", 0, 1, 0};
    // Every export that takes a context handle, each given otherwise usable arguments.
    const std::vector<std::function<vorx_result_t()>> calls = {
        [] { return vorxDestroyContext(nullptr); },
        [&] { return vorxD3D11Init(nullptr, &gInit); },
        [&] { return vorxD3D11GetInitParams(nullptr, &gInit); },
        [&] { return vorxD3D11Execute(nullptr, &exec); },
        [&] { return vorxGetInputResolution(nullptr, &g2d, 100, &a); },
        [&] { return vorxGetOptimalInputResolution(nullptr, &g2d, 100, &a, &b, &c); },
        [] { return vorxGetJitterScale(nullptr, &gFloat, &gFloat); },
        [] { return vorxSetJitterScale(nullptr, 1, 1); },
        [] { return vorxGetVelocityScale(nullptr, &gFloat, &gFloat); },
        [] { return vorxSetVelocityScale(nullptr, 1, 1); },
        [] { return vorxSetExposureMultiplier(nullptr, 1); },
        [] { return vorxGetExposureMultiplier(nullptr, &gFloat); },
        [] { return vorxSetLoggingCallback(nullptr, 0, CollectLog); },
        [] { return vorxIsOptimalDriver(nullptr); },
        [] { return vorxSelectNetworkModel(nullptr, 0); },
        [] { return vorxGetProfilingData(nullptr, &gProfiling); },
        [] { return vorxForceLegacyScaleFactors(nullptr, 1); },
        [] { return vorxGetKorvaLuFXVersion(nullptr, &gVersion); },
        [] { return vorxGetContextParameterP(nullptr, CONTEXT_PARAM_D3D11_DEVICE, 8, &gPointer); },
        [] { return vorxGetProperties(nullptr, &gProperties, &g2d); },
        [] { return vorxGetPipelineBuildStatus(nullptr); },
        [&] { return vorxStartDump(nullptr, &dump); },
        [] { return vorxSetContextParameterF(nullptr, 0, 1.0f); },
    };
    // The index in the failure message shows which entry of the list returned something else.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), -4) << "call " << i;
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(debugger.Text(), "");
}

// A refused Init must leave the context as it was: uninitialised both before and after the call
// with VORX_INIT_FLAG_EXTERNAL_DESCRIPTOR_HEAP.
TEST_F(KorvaContext, DescriptorHeapFlagNeverReachesTheDriver)
{
    vorx_d3d11_init_params_t read{};
    EXPECT_EQ(vorxD3D11GetInitParams(ctx_, &read), VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT);
    EXPECT_EQ(Init(VORX_INIT_FLAG_EXTERNAL_DESCRIPTOR_HEAP), -4);
    EXPECT_EQ(vorxD3D11GetInitParams(ctx_, &read), VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT);
}

// On a created but uninitialised context, Execute returns the uninitialised-context code and logs
// one error-level message.
TEST_F(KorvaContext, ExecuteBeforeInitIsReportedAsUninitialized)
{
    const vorx_d3d11_execute_params_t exec = Frame();
    EXPECT_EQ(vorxD3D11Execute(ctx_, &exec), VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT);
    EXPECT_EQ(Messages(), std::vector<std::string>{"vorxD3D11Execute(): Uninitialized context, vorxD3D11Init() not called before."});
}

// flags are passed to Init, and change edits the frame, receiving a 1x1 texture to place in
// optional slots. Every case expects exactly one message, including those that succeed.
struct TextureRuleCase {
    const char* name;
    std::uint32_t flags;
    std::function<void(vorx_d3d11_execute_params_t&, ID3D11Texture2D*)> change;
    vorx_result_t code;
    const char* message;
};

void PrintTo(const TextureRuleCase& c, std::ostream* os) { *os << c.name; }

class TextureRules : public KorvaContext, public testing::WithParamInterface<TextureRuleCase> {};

TEST_P(TextureRules, FollowTheFlagsGivenAtInit)
{
    const TextureRuleCase& c = GetParam();
    ASSERT_EQ(Init(c.flags), VORX_RESULT_SUCCESS);
    gLog.clear();
    // The extra texture is only used by the cases that fill a slot the flags do not ask for.
    auto extra = CreateTexture(device_.Get(), 1, 1, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_SHADER_RESOURCE);
    vorx_d3d11_execute_params_t exec = Frame();
    c.change(exec, extra.Get());
    EXPECT_EQ(vorxD3D11Execute(ctx_, &exec), c.code);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
}

// Each flag is tried both ways: set without its texture it fails with -4, and unset with the
// texture passed it succeeds with a message that the texture is ignored. Depth works the other way
// round: it is required unless VORX_INIT_FLAG_HIGH_RES_MV is set, and with that flag Frame()'s
// depth texture is reported as ignored.
const TextureRuleCase kTextureRules[] = {
    {"ExposureMissing", VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE, [](auto&, auto*) {}, -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pExposureScaleTexture is NULL but is required since "
     "VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE has been set during vorxD3D11Init()."},
    {"ExposureIgnored", 0, [](auto& e, auto* t) { e.pExposureScaleTexture = t; }, 0,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pExposureScaleTexture is not NULL but is required to be NULL "
     "since VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE has not been set during vorxD3D11Init() - this is not a critical "
     "error but vorx_d3d11_execute_params_t::pExposureScaleTexture will be ignored."},
    {"MaskMissing", VORX_INIT_FLAG_RESPONSIVE_PIXEL_MASK, [](auto&, auto*) {}, -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pResponsivePixelMaskTexture is NULL but is required since "
     "VORX_INIT_FLAG_RESPONSIVE_PIXEL_MASK has been set during vorxD3D11Init()."},
    {"MaskIgnored", 0, [](auto& e, auto* t) { e.pResponsivePixelMaskTexture = t; }, 0,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pResponsivePixelMaskTexture is not NULL but is required to be "
     "NULL since VORX_INIT_FLAG_RESPONSIVE_PIXEL_MASK has not been set during vorxD3D11Init() - this is not a critical "
     "error but vorx_d3d11_execute_params_t::pResponsivePixelMaskTexture will be ignored."},
    {"DepthMissing", 0, [](auto& e, auto*) { e.pDepthTexture = nullptr; }, -4,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pDepthTexture is NULL but is required since "
     "VORX_INIT_FLAG_HIGH_RES_MV has not been set during vorxD3D11Init()."},
    {"DepthIgnored", VORX_INIT_FLAG_HIGH_RES_MV, [](auto&, auto*) {}, 0,
     "vorxD3D11Execute(): vorx_d3d11_execute_params_t::pDepthTexture is not NULL but is required to be NULL since "
     "VORX_INIT_FLAG_HIGH_RES_MV has been set during vorxD3D11Init() - this is not a critical error but "
     "vorx_d3d11_execute_params_t::pDepthTexture will be ignored."},
};

INSTANTIATE_TEST_SUITE_P(InitFlags, TextureRules, testing::ValuesIn(kTextureRules),
                         [](const testing::TestParamInfo<TextureRuleCase>& info) { return std::string(info.param.name); });

TEST_F(KorvaContext, FullFrameIsUpscaledOnTheGpu)
{
    ASSERT_EQ(Init(), VORX_RESULT_SUCCESS);
    vorx_2d_t input{};
    const vorx_2d_t output{128, 72};
    ASSERT_EQ(vorxGetInputResolution(ctx_, &output, VORX_QUALITY_SETTING_PERFORMANCE, &input), VORX_RESULT_SUCCESS);
    EXPECT_EQ(input.x, 56u); // 128 / 2.3
    // 72 / 2.3 = 31.3 gives 31 and 128 / 2.3 = 55.65 gives 56, so both values are rounded to the
    // nearest whole number.
    EXPECT_EQ(input.y, 31u);
    vorx_d3d11_init_params_t read{};
    // GetInitParams returns what Init was given, quality included.
    ASSERT_EQ(vorxD3D11GetInitParams(ctx_, &read), VORX_RESULT_SUCCESS);
    EXPECT_EQ(read.outputResolution.x, 128u);
    EXPECT_EQ(read.qualitySetings, static_cast<std::uint32_t>(VORX_QUALITY_SETTING_PERFORMANCE));
    const vorx_d3d11_execute_params_t exec = Frame();
    ASSERT_EQ(vorxD3D11Execute(ctx_, &exec), VORX_RESULT_SUCCESS);
    // At the context's warning level, a successful frame logs nothing.
    EXPECT_TRUE(gLog.empty());
    // A first frame (no history yet) comes close to a bilinear resize.
    EXPECT_LE(MeanDifference(ReadBack(device_.Get(), output_.Get()), BilinearReference(input_, 128, 72)), 24.0);
    // The frame's GPU time is reported once the GPU is done with it, never a count without times.
    vorx_profiling_data_t* profiling = nullptr;
    std::uint64_t reported = 0;
    // Polls up to 500 times with 10 ms pauses, about five seconds, until the count is non-zero;
    // any count other than 1 then fails.
    for (int attempt = 0; attempt < 500 && reported == 0; ++attempt) {
        ASSERT_EQ(vorxGetProfilingData(ctx_, &profiling), VORX_RESULT_SUCCESS);
        reported = profiling->frameCount;
        if (reported == 0) Sleep(10);
    }
    ASSERT_EQ(reported, 1u);
    ASSERT_NE(profiling->frames, nullptr);
    EXPECT_GT(profiling->frames[0].gpuDurationNanoseconds, 0u);
}

// Runs without Init: the resolution queries and the scale, exposure and network model settings all
// work on a context that has only been created.
TEST_F(KorvaContext, QueriesAndSettingsReachTheDriver)
{
    vorx_2d_t optimal{}, minimum{}, maximum{};
    const vorx_2d_t output{1920, 1080};
    ASSERT_EQ(vorxGetOptimalInputResolution(ctx_, &output, VORX_QUALITY_SETTING_QUALITY, &optimal, &minimum, &maximum), 0);
    EXPECT_EQ(optimal.x, 1129u);
    EXPECT_EQ(minimum.x, 640u);
    EXPECT_EQ(maximum.y, 1080u);
    // Forcing legacy scale factors changes the answer for the same quality setting: 1280 is two
    // thirds of 1920.
    ASSERT_EQ(vorxForceLegacyScaleFactors(ctx_, 1), 0);
    vorx_2d_t input{};
    ASSERT_EQ(vorxGetInputResolution(ctx_, &output, VORX_QUALITY_SETTING_QUALITY, &input), 0);
    EXPECT_EQ(input.x, 1280u);

    float x = 0, y = 0;
    // Each setter is read back with exact float equality, as the values are returned as given. A
    // negative velocity scale is accepted, unlike a non-positive exposure multiplier.
    ASSERT_EQ(vorxSetJitterScale(ctx_, 0.5f, 2.0f), 0);
    ASSERT_EQ(vorxGetJitterScale(ctx_, &x, &y), 0);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 2.0f);
    ASSERT_EQ(vorxSetVelocityScale(ctx_, -1.0f, 1.0f), 0);
    ASSERT_EQ(vorxGetVelocityScale(ctx_, &x, &y), 0);
    EXPECT_EQ(x, -1.0f);
    ASSERT_EQ(vorxSetExposureMultiplier(ctx_, 3.0f), 0);
    ASSERT_EQ(vorxGetExposureMultiplier(ctx_, &x), 0);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(vorxSelectNetworkModel(ctx_, VORX_NETWORK_MODEL_SHARP), 0);
    // Returns 0 because the fixture's registry entry names kSupportedDriver for this adapter's
    // LUID.
    EXPECT_EQ(vorxIsOptimalDriver(ctx_), 0);

    // Pre-filled with 9s, so a field the call leaves untouched would show.
    vorx_version_t version{9, 9, 9, 9};
    ASSERT_EQ(vorxGetVersion(&version), 0);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.patch, 2);
    EXPECT_EQ(version.reserved, 0);
    version = {9, 9, 9, 9};
    ASSERT_EQ(vorxGetKorvaLuFXVersion(ctx_, &version), 0);
    // The LuFX version is expected to add up to zero for this driver.
    EXPECT_EQ(version.major + version.minor + version.patch + version.reserved, 0);

    void* value = nullptr;
    // The pointer returned is the wrapper given at creation, not device_, and taking it adds no
    // reference. 8 is the size of a pointer in a 64-bit process, and ParamPWrongSize passes 4 and
    // is refused.
    const ULONG refs = RefCount(korva_.Get());
    ASSERT_EQ(vorxGetContextParameterP(ctx_, CONTEXT_PARAM_D3D11_DEVICE, 8, &value), 0);
    EXPECT_EQ(value, korva_.Get());
    EXPECT_EQ(RefCount(korva_.Get()), refs); // no reference added
}

TEST_F(KorvaContext, LoggingCallbackAlsoGetsTheDriversMessagesFromItsLevel)
{
    // At DEBUG level the callback also receives the driver's own messages; the last one of a frame
    // names the input and output sizes.
    ASSERT_EQ(vorxSetLoggingCallback(ctx_, VORX_LOGGING_LEVEL_DEBUG, CollectLog), 0);
    ASSERT_EQ(Init(), 0);
    const vorx_d3d11_execute_params_t exec = Frame();
    ASSERT_EQ(vorxD3D11Execute(ctx_, &exec), 0);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back().message, "kvgext64: upscaled 64x36 to 128x72");
    // A null callback stops delivery: the refused exposure multiplier below would log an error,
    // yet gLog stays empty.
    ASSERT_EQ(vorxSetLoggingCallback(ctx_, VORX_LOGGING_LEVEL_ERROR, nullptr), 0);
    gLog.clear();
    EXPECT_EQ(vorxSetExposureMultiplier(ctx_, 0.0f), -4);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(KorvaContext, SupportedButNotOptimalDriver)
{
    // Written under a second subkey for the same LUID, after the context was created and while the
    // fixture's entry with kSupportedDriver is still present.
    const std::uint64_t supportedOnly = vorx::MakeDriverVersion(31, 0, 101, 6470);
    DirectXRegistryEntry first(L"{vorx-api-test-0}", AdapterLuid(device_.Get()), &supportedOnly);
    // The lower version is expected to count as supported but not optimal: IsOptimalDriver warns,
    // and a new context can still be created and destroyed.
    EXPECT_EQ(vorxIsOptimalDriver(ctx_), VORX_RESULT_WARNING_DRIVER_NOT_OPTIMAL);
    vorx_context_handle_t second = nullptr;
    ASSERT_EQ(vorxD3D11CreateContext(korva_.Get(), &second), VORX_RESULT_SUCCESS);
    EXPECT_EQ(vorxDestroyContext(second), VORX_RESULT_SUCCESS);
}

// A device that answers no DXGI query is refused like a device of another vendor, with no handle
// returned and no reference kept.
TEST(OtherVendor, DeviceWithoutAdapterAnswersCountsAsAnotherVendors)
{
    auto device = CreateDevice();
    auto silent = WrapWithoutDxgi(device.Get());
    const ULONG refs = RefCount(silent.Get());
    vorx_context_handle_t ctx = nullptr;
    EXPECT_EQ(vorxD3D11CreateContext(silent.Get(), &ctx), VORX_RESULT_ERROR_UNSUPPORTED_ADAPTER);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(RefCount(silent.Get()), refs);
}

TEST(Library, ExportsEveryFunctionByName)
{
    // GetModuleHandleW loads nothing, so the library must already be in the process, loaded along
    // with the test program.
    HMODULE library = GetModuleHandleW(L"libvorx_dx11.dll");
    ASSERT_NE(library, nullptr);
    const char* names[] = {
        "vorxGetVersion", "vorxGetKorvaLuFXVersion", "vorxD3D11CreateContext", "vorxDestroyContext", "vorxD3D11Init",
        "vorxD3D11GetInitParams", "vorxD3D11Execute", "vorxGetInputResolution", "vorxGetOptimalInputResolution",
        "vorxGetJitterScale", "vorxSetJitterScale", "vorxGetVelocityScale", "vorxSetVelocityScale",
        "vorxSetExposureMultiplier", "vorxGetExposureMultiplier", "vorxSetLoggingCallback", "vorxIsOptimalDriver",
        "vorxSelectNetworkModel", "vorxGetProfilingData", "vorxForceLegacyScaleFactors", "vorxGetContextParameterP",
        "vorxGetProperties", "vorxGetPipelineBuildStatus", "vorxStartDump", "vorxSetContextParameterF",
        "KRVA_D3D11_VorxCreateContext", "KRVA_D3D11_VorxDestroyContext", "KRVA_D3D11_VorxInit",
        "KRVA_D3D11_VorxGetInitParams", "KRVA_D3D11_VorxExecute", "KRVA_D3D11_VorxGetVersion",
        "KRVA_D3D11_VorxGetKorvaLuFXVersion", "KRVA_D3D11_VorxGetInputResolution",
        "KRVA_D3D11_VorxGetOptimalInputResolution", "KRVA_D3D11_VorxGetJitterScale", "KRVA_D3D11_VorxGetVelocityScale",
        "KRVA_D3D11_VorxSetJitterScale", "KRVA_D3D11_VorxSetVelocityScale", "KRVA_D3D11_VorxSetExposureMultiplier",
        "KRVA_D3D11_VorxGetExposureMultiplier", "KRVA_D3D11_VorxSetLoggingCallback", "KRVA_D3D11_VorxIsOptimalDriver",
        "KRVA_D3D11_VorxSelectNetworkModel", "KRVA_D3D11_VorxGetProfilingData",
        "KRVA_D3D11_VorxForceLegacyScaleFactors", "KRVA_D3D12_RegisterDriverCallbacks",
        "KRVA_D3D12_GpuCrashDumpOnDeviceDestroy", "KRVA_D3D12_GetApplicationInfo",
        "KRVA_D3D12_GetGpuCrashDumpBufferInfo", "KRVA_D3D12_GpuCrashDumpOnCommandListCreate",
        "KRVA_D3D12_GpuCrashDumpOnCommandListDestroy",
    };
    // Each name is checked on its own, so one missing export does not hide the others.
    for (const char* name : names) EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
}

TEST(Library, CarriesItsVersionResource)
{
    const std::wstring path = ModulePath(GetModuleHandleW(L"libvorx_dx11.dll"));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word of each DWORD is the first number and the low word the second: 0x00020000 is
    // 2.0 and 0x00020044 is 2.68, the same as the FileVersion string.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00020044u);
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"2.0.2.68"},           {L"ProductVersion", L"2.0.2.68"},
        {L"FileDescription", L"Vorx SDK"},        {L"ProductName", L"Vorx SDK"},
        {L"InternalName", L"libvorx_dx11.dll"},   {L"OriginalFilename", L"libvorx_dx11.dll"},
    };
    for (const auto& [name, value] : strings) {
        wchar_t* text = nullptr;
        // 040904b0 selects the U.S. English string table in the Unicode code page.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << Narrow(name);
        EXPECT_EQ(std::wstring(text), value) << Narrow(name);
    }
}

// Without the wrapper, the device reports its real adapter's vendor and is refused.
TEST(OtherVendor, WineAdapterIsRefusedAndKeepsNoReference)
{
    auto device = CreateDevice();
    const ULONG refs = RefCount(device.Get());
    // Starting from a non-null value shows that a refused creation writes nullptr to the
    // out-parameter instead of leaving it as it was.
    vorx_context_handle_t ctx = reinterpret_cast<vorx_context_handle_t>(std::uintptr_t{1});
    EXPECT_EQ(vorxD3D11CreateContext(device.Get(), &ctx), VORX_RESULT_ERROR_UNSUPPORTED_ADAPTER);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(RefCount(device.Get()), refs);
}

} // namespace
