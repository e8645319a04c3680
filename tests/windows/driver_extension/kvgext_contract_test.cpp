// What a game relies on from kvgext64.dll beyond the picture: which texture
// formats it reads (and which it refuses, with a message), the game's
// pipeline state after every Execute, the device's lock and threads, and a
// long life of contexts that leaves no reference or memory behind.
#include <gtest/gtest.h>

#include <d3d11_1.h>
#include <d3d11_4.h>
#include <d3dcompiler.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quality_session_win32.hpp"
#include "shader_compiler_win32.hpp"
#include "synthetic_scene.hpp"
#include "temporal_shaders.hpp"
#include "upscaler_test_support.hpp"

namespace {

using quality::ComPtr;

// Checks what a game relies on from kvgext64.dll, through the quality helpers. The Contract
// fixture loads the library on a fresh device, renders one still frame of the synthetic scene at
// half the output size, uploads it, and hands each test contexts from NewContext and execute
// parameters from Params. The format test re-encodes that frame into other texture formats and
// compares each output with the plain-format reference. Other tests read the game's pipeline state
// back after Execute, race game threads and context churn against Execute, and measure device
// references and private bytes over a thousand context lives. The logging callback keeps only the
// newest message, in a function-local string that the format test clears before each Execute.
constexpr std::uint32_t kOutW = 128, kOutH = 72;
// The input is half the output on each axis: 64x36 for a 128x72 output. Every input texture,
// including those made by MakeTexture, has this size.
constexpr std::uint32_t kInW = kOutW / 2, kInH = kOutH / 2;

// The callback is a plain function pointer with no user data, so its target lives in a
// function-local static. Every context that logs through Remember shares this one string.
std::string& LastMessage()
{
    static std::string message;
    return message;
}

// The level is ignored and each call overwrites the last. After a failed Execute the string holds
// the last message the library reported at or above the level set in NewContext.
void Remember(const char* message, vorx_logging_level_t) { LastMessage() = message; }

// A texture of the input's size unless told otherwise; the support library's maker
// throws when the device cannot make it, which fails the test that asked.
ComPtr<ID3D11Texture2D> MakeTexture(ID3D11Device* device, DXGI_FORMAT format, UINT bind, const void* data = nullptr,
                                    UINT pitch = 0)
{
    return upscaler_test::CreateTexture(device, kInW, kInH, format, bind, data, pitch);
}

// Builds IEEE half-precision bits from a float by re-biasing the exponent from 127 to 15 and
// keeping the top 10 mantissa bits, truncated. For example, 1.0f is 0x3F800000: exponent 127
// becomes 15, mantissa 0, giving 0x3C00.
std::uint16_t Half(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    // Anything below half's normal range becomes a signed zero, with no subnormals. That includes
    // 0.0f, whose re-biased exponent is -112.
    if (exponent <= 0) return static_cast<std::uint16_t>(sign);
    // Values past half's range, including float infinity and NaN, become a signed infinity
    // (0x7C00), with the mantissa dropped.
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    return static_cast<std::uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3FFu));
}

// Clamps to [0,1], applies the sRGB encoding curve and rounds to a byte. For example, 0.5 gives
// 1.055 * 0.5^(1/2.4) - 0.055 ≈ 0.7354, and 0.7354 * 255 ≈ 187.5 rounds to 188. An sRGB texture
// holding that byte samples back as the original linear value.
std::uint8_t SrgbByte(float linear)
{
    const float c = std::fmin(std::fmax(linear, 0.0f), 1.0f);
    // Below 0.0031308 the curve is a straight line, which avoids the power curve's infinite slope
    // at zero.
    const float s = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(s * 255.0f));
}

// A still frame of the synthetic scene, and the library on it.
class Contract : public testing::Test {
protected:
    // Any failed ASSERT here ends SetUp, and gtest then skips the test body. The scene is sized to
    // the output while the frame is rendered at input size. Passing the same pose twice with
    // moving off gives a still frame.
    void SetUp() override
    {
        device_ = quality::CreateDevice();
        ASSERT_TRUE(device_);
        device_->GetImmediateContext(&context_);
        ASSERT_TRUE(library_.Load(upscaler_test::ExeFolder() + L"\\kvgext64.dll"));
        scene_.width = static_cast<float>(kOutW);
        scene_.height = static_cast<float>(kOutH);
        scene_.moving = false;
        frame_ = scene::RenderInput(scene_, scene::PoseAt(scene_, 0), scene::PoseAt(scene_, 0), kInW, kInH, 0.0f, 0.0f);
        ASSERT_TRUE(input_.Create(device_.Get(), kInW, kInH));
        input_.Upload(context_.Get(), frame_);
        ASSERT_TRUE(output_.Create(device_.Get(), kOutW, kOutH));
    }

    // Each context is initialised at output size with performance quality. Failures are EXPECTs,
    // so the caller still gets the context and can go on.
    std::unique_ptr<quality::VorxContext> NewContext(std::uint32_t flags = 0)
    {
        auto vorx = std::make_unique<quality::VorxContext>(library_, device_.Get());
        EXPECT_TRUE(vorx->Ready());
        EXPECT_EQ(vorx->Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE, flags), 0);
        // The callback is installed after Init, so only messages from later calls, such as
        // Execute, reach LastMessage. Error level keeps successful runs quiet.
        library_.setLogging(vorx->Extension(), vorx->Driver(), VORX_LOGGING_LEVEL_ERROR, Remember);
        return vorx;
    }

    // History is always reset, so every Execute is judged as a first frame on the fixture's
    // textures. Earlier calls on the same context therefore cannot change a case's picture.
    vorx_d3d11_execute_params_t Params()
    {
        vorx_d3d11_execute_params_t exec{};
        exec.pColorTexture = input_.color.Get();
        exec.pVelocityTexture = input_.motion.Get();
        exec.pDepthTexture = input_.depth.Get();
        exec.pOutputTexture = output_.texture.Get();
        exec.exposureScale = 1.0f;
        exec.resetHistory = 1;
        return exec;
    }

    // Made per test. context_ is its immediate context, shared by the test body and, in the
    // threading test, by the game thread under the device lock.
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    quality::DriverLibrary library_;
    scene::SceneOptions scene_;
    scene::InputFrame frame_;
    quality::FrameTextures input_;
    quality::OutputTexture output_;
};

// Compares Pictures whose rgb values are on a 0..1 scale, which is why the tolerances below are
// written as fractions of 255.
double MeanDifference(const scene::Picture& a, const scene::Picture& b) { return scene::MeanAbsoluteError(a, b); }

// A vertex and a pixel shader of the game's own.
bool GameShaders(ID3D11Device* device, ComPtr<ID3DBlob>& vsCode, ComPtr<ID3D11VertexShader>& vs,
                 ComPtr<ID3D11PixelShader>& ps)
{
    // The compiler is loaded at run time. If the module or its D3DCompile export is missing,
    // compile is null and the function returns false, which fails the caller's ASSERT.
    HMODULE compilerModule = LoadLibraryW(L"d3dcompiler_47.dll");
    const auto compile = compilerModule ? reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(
                                              GetProcAddress(compilerModule, "D3DCompile")))
                                        : nullptr;
    // Pass-through shaders. The vertex shader's float4 POSITION matches the input layout the state
    // test builds from vsCode. sizeof - 1 leaves out the terminating null.
    const char source[] = "float4 VS(float4 p : POSITION) : SV_Position { return p; }\n"
                          "float4 PS(float4 p : SV_Position) : SV_Target { return p; }\n";
    ComPtr<ID3DBlob> psCode;
    // Each step runs only if the one before it succeeded, so vsCode and psCode are filled before
    // their buffers are read.
    return compile &&
           SUCCEEDED(compile(source, sizeof(source) - 1, "game", nullptr, nullptr, "VS", "vs_4_0", 0, 0, &vsCode, nullptr)) &&
           SUCCEEDED(compile(source, sizeof(source) - 1, "game", nullptr, nullptr, "PS", "ps_4_0", 0, 0, &psCode, nullptr)) &&
           SUCCEEDED(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs)) &&
           SUCCEEDED(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps));
}

// Every class of input format a game hands over: the picture is the one the
// plain formats give; integer formats anywhere, and normalised motion
// vectors (which cannot hold a signed pixel distance as such), are refused
// with -4 and a message naming the texture.
TEST_F(Contract, InputFormatsAreReadOrRefusedWithAMessage)
{
    // The first Execute, on the plain UNORM inputs from SetUp, gives the reference. Each case then
    // swaps exactly one input texture.
    auto vorx = NewContext();
    ASSERT_EQ(vorx->Execute(Params()), 0);
    const scene::Picture reference = output_.Read(context_.Get());

    // 64 * 36 = 2304 pixels. Each re-encoding below is built from the same frame_.rgba bytes.
    const std::size_t n = std::size_t{kInW} * kInH;
    std::vector<std::uint8_t> srgb(n * 4), bgra(n * 4);
    std::vector<std::uint16_t> half(n * 4), motionHalf(n * 2), motionHalf4(n * 4);
    std::vector<std::uint32_t> packed1010102(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            const float linear = frame_.rgba[i * 4 + c] / 255.0f;
            // Alpha stays 255 in the sRGB copy. The colour bytes are encoded so that sampling
            // decodes them to the same value the UNORM reference gave.
            srgb[i * 4 + c] = c == 3 ? 255 : SrgbByte(linear);
            half[i * 4 + c] = Half(linear);
        }
        // BGRA order swaps the red and blue bytes and forces alpha to 255.
        bgra[i * 4] = frame_.rgba[i * 4 + 2];
        bgra[i * 4 + 1] = frame_.rgba[i * 4 + 1];
        bgra[i * 4 + 2] = frame_.rgba[i * 4];
        bgra[i * 4 + 3] = 255;
        // Scales a byte to 10 bits with rounding. For example, 255 becomes 1023, and 128 becomes
        // 128 / 255 * 1023 ≈ 513.5, which rounds to 514.
        auto ten = [&](int c) { return static_cast<std::uint32_t>(std::lround(frame_.rgba[i * 4 + c] / 255.0 * 1023.0)); };
        // Red is in the low 10 bits, green at bit 10 and blue at bit 20. The 2-bit alpha is 3,
        // full.
        packed1010102[i] = ten(0) | (ten(1) << 10) | (ten(2) << 20) | (3u << 30);
        // The two motion components go into both copies. The four-channel copy keeps its third and
        // fourth halves at zero, because the vector was value-initialised.
        for (int c = 0; c < 2; ++c) motionHalf[i * 2 + c] = motionHalf4[i * 4 + c] = Half(frame_.motion[i * 2 + c]);
    }
    // 16 bytes per pixel covers the widest refused format here, which is 8 bytes per pixel with an
    // 8-byte-per-pixel pitch.
    std::vector<std::uint8_t> zeros(n * 16);
    // HDR: twice as bright, at half the exposure.
    std::vector<std::uint16_t> bright(n * 4);
    // All four channels are doubled, alpha included. With exposureScale 0.5 the library is
    // expected to give back twice the reference, as traced at the expected-picture loop.
    for (std::size_t i = 0; i < n * 4; ++i) bright[i] = Half(2.0f * frame_.rgba[i] / 255.0f);

    enum class Slot { color, motion, depth };
    // accepted says whether Execute must return 0 and match the reference, or must return invalid
    // argument with a message naming the slot and the format.
    struct Case {
        const char* what;
        Slot slot;
        DXGI_FORMAT format;
        UINT bind;
        const void* data;
        UINT pitch;
        float exposure;
        bool accepted;
    };
    constexpr UINT srv = D3D11_BIND_SHADER_RESOURCE;
    constexpr UINT dsv = D3D11_BIND_DEPTH_STENCIL;
    // The typeless and render-target-only colour cases reuse the raw RGBA bytes. The library must
    // read them as UNORM, or copy them when shaders cannot bind them.
    const Case cases[] = {
        {"sRGB colour", Slot::color, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, srv, srgb.data(), kInW * 4, 1.0f, true},
        {"BGRA colour", Slot::color, DXGI_FORMAT_B8G8R8A8_UNORM, srv, bgra.data(), kInW * 4, 1.0f, true},
        {"10-bit colour", Slot::color, DXGI_FORMAT_R10G10B10A2_UNORM, srv, packed1010102.data(), kInW * 4, 1.0f, true},
        {"half-float colour", Slot::color, DXGI_FORMAT_R16G16B16A16_FLOAT, srv, half.data(), kInW * 8, 1.0f, true},
        {"HDR colour", Slot::color, DXGI_FORMAT_R16G16B16A16_FLOAT, srv, bright.data(), kInW * 8, 0.5f, true},
        {"typeless colour", Slot::color, DXGI_FORMAT_R8G8B8A8_TYPELESS, srv, frame_.rgba.data(), kInW * 4, 1.0f, true},
        {"colour without shader binding", Slot::color, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET,
         frame_.rgba.data(), kInW * 4, 1.0f, true},
        {"integer colour", Slot::color, DXGI_FORMAT_R8G8B8A8_UINT, srv, frame_.rgba.data(), kInW * 4, 1.0f, false},
        {"16-bit integer colour", Slot::color, DXGI_FORMAT_R16G16B16A16_UINT, srv, zeros.data(), kInW * 8, 1.0f, false},
        {"half-float vectors", Slot::motion, DXGI_FORMAT_R16G16_FLOAT, srv, motionHalf.data(), kInW * 4, 1.0f, true},
        {"four-channel vectors", Slot::motion, DXGI_FORMAT_R16G16B16A16_FLOAT, srv, motionHalf4.data(), kInW * 8,
         1.0f, true},
        {"normalised vectors", Slot::motion, DXGI_FORMAT_R16G16_UNORM, srv, zeros.data(), kInW * 4, 1.0f, false},
        {"signed normalised vectors", Slot::motion, DXGI_FORMAT_R16G16_SNORM, srv, zeros.data(), kInW * 4, 1.0f, false},
        {"8-bit vectors", Slot::motion, DXGI_FORMAT_R8G8_UNORM, srv, zeros.data(), kInW * 2, 1.0f, false},
        {"integer vectors", Slot::motion, DXGI_FORMAT_R16G16_SINT, srv, zeros.data(), kInW * 4, 1.0f, false},
        // Depth: the depth-stencil formats, bound for reading or copied; filled by a clear below.
        {"D32 depth, copied", Slot::depth, DXGI_FORMAT_D32_FLOAT, dsv, nullptr, 0, 1.0f, true},
        {"R32 typeless depth", Slot::depth, DXGI_FORMAT_R32_TYPELESS, dsv | srv, nullptr, 0, 1.0f, true},
        {"D24S8 depth, copied", Slot::depth, DXGI_FORMAT_D24_UNORM_S8_UINT, dsv, nullptr, 0, 1.0f, true},
        {"R24G8 typeless depth", Slot::depth, DXGI_FORMAT_R24G8_TYPELESS, dsv | srv, nullptr, 0, 1.0f, true},
        {"D16 depth, copied", Slot::depth, DXGI_FORMAT_D16_UNORM, dsv, nullptr, 0, 1.0f, true},
        {"integer depth", Slot::depth, DXGI_FORMAT_R32_UINT, srv, zeros.data(), kInW * 4, 1.0f, false},
    };
    // All cases run on the one context from the top. A refused case moves on without reading the
    // output, so the output still holds the previous accepted case's picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<ID3D11Texture2D> texture = MakeTexture(device_.Get(), c.format, c.bind, c.data, c.pitch);
        ASSERT_TRUE(texture) << "the device cannot make it";
        // Only textures bound as depth-stencil get a depth view to clear. The integer depth case
        // is bound for shader reading only and takes its values from zeros.
        if (c.slot == Slot::depth && (c.bind & dsv) != 0) {
            D3D11_DEPTH_STENCIL_VIEW_DESC view{};
            // A typeless format cannot be a depth view's format, so it maps to its typed depth
            // format: R32 typeless to D32_FLOAT, R24G8 typeless to D24_UNORM_S8_UINT. The typed
            // depth formats are used as they are.
            view.Format = c.format == DXGI_FORMAT_R32_TYPELESS     ? DXGI_FORMAT_D32_FLOAT
                          : c.format == DXGI_FORMAT_R24G8_TYPELESS ? DXGI_FORMAT_D24_UNORM_S8_UINT
                                                                   : c.format;
            view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
            ComPtr<ID3D11DepthStencilView> target;
            ASSERT_TRUE(SUCCEEDED(device_->CreateDepthStencilView(texture.Get(), &view, &target)));
            // Every accepted depth case reads depth 0.7 everywhere. The stencil is left as
            // created.
            context_->ClearDepthStencilView(target.Get(), D3D11_CLEAR_DEPTH, 0.7f, 0);
        }
        vorx_d3d11_execute_params_t exec = Params();
        exec.exposureScale = c.exposure;
        (c.slot == Slot::color ? exec.pColorTexture : c.slot == Slot::motion ? exec.pVelocityTexture
                                                                              : exec.pDepthTexture) = texture.Get();
        // Cleared so that a message left by an earlier case cannot satisfy this case's checks.
        LastMessage().clear();
        const vorx_result_t result = vorx->Execute(exec);
        if (!c.accepted) {
            EXPECT_EQ(result, VORX_RESULT_ERROR_INVALID_ARGUMENT);
            // Indexed by Slot's underlying value: color 0, motion 1, depth 2.
            const char* names[] = {"colour", "motion-vector", "depth"};
            EXPECT_NE(LastMessage().find(names[static_cast<int>(c.slot)]), std::string::npos) << LastMessage();
            EXPECT_NE(LastMessage().find("format"), std::string::npos) << LastMessage();
            continue;
        }
        ASSERT_EQ(result, 0) << LastMessage();
        // The output is in the input's units: the HDR frame comes out twice as bright (clipped to the 8-bit output).
        scene::Picture expected = reference;
        // For exposure 1 the expected picture equals the reference. For the HDR case (0.5), a
        // reference value of 0.3 is expected as 0.6, while 0.6 would give 1.2 and is clipped to
        // 1.0.
        for (float& v : expected.rgb) v = std::fmin(v / c.exposure, 1.0f);
        EXPECT_LT(MeanDifference(output_.Read(context_.Get()), expected), 1.5 / 255.0);
    }
}

// Pipeline state of the game on every stage and slot our passes touch, set
// to values of its own, comes back exactly; a constant buffer bound as a
// window of a larger one (Direct3D 11.1) keeps its window.
TEST_F(Contract, GameStateComesBackOnEverySlotWeTouch)
{
    // Every piece of state below is set to a value that differs from Direct3D's defaults, so a
    // pass that reset it rather than restored it would fail the read-back.
    auto vorx = NewContext();
    ComPtr<ID3D11DeviceContext1> context1;
    // The 1.1 interface is needed to bind, and read back, a constant buffer window by offset and
    // size.
    ASSERT_TRUE(SUCCEEDED(context_.As(&context1))) << "no Direct3D 11.1 context";

    ComPtr<ID3DBlob> vsCode;
    ComPtr<ID3D11VertexShader> vs;
    ComPtr<ID3D11PixelShader> ps;
    ASSERT_TRUE(GameShaders(device_.Get(), vsCode, vs, ps));
    const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ComPtr<ID3D11InputLayout> layout;
    ASSERT_TRUE(SUCCEEDED(device_->CreateInputLayout(&element, 1, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout)));

    // 4096 bytes is 256 sixteen-byte constants. The window of first = 16 and count = 32 is
    // measured in constants, so it covers bytes 256 to 767.
    D3D11_BUFFER_DESC cb{};
    cb.ByteWidth = 4096;
    cb.Usage = D3D11_USAGE_DEFAULT;
    cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    ComPtr<ID3D11Buffer> constants;
    ASSERT_TRUE(SUCCEEDED(device_->CreateBuffer(&cb, nullptr, &constants)));
    D3D11_SAMPLER_DESC sd{};
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    sd.MaxLOD = D3D11_FLOAT32_MAX;
    ComPtr<ID3D11SamplerState> sampler;
    ASSERT_TRUE(SUCCEEDED(device_->CreateSamplerState(&sd, &sampler)));
    D3D11_RASTERIZER_DESC rd{};
    // Wireframe fill, front-face culling and scissoring are all non-default, so a rasterizer reset
    // to defaults would not compare equal.
    rd.FillMode = D3D11_FILL_WIREFRAME;
    rd.CullMode = D3D11_CULL_FRONT;
    rd.ScissorEnable = TRUE;
    ComPtr<ID3D11RasterizerState> rasterizer;
    ASSERT_TRUE(SUCCEEDED(device_->CreateRasterizerState(&rd, &rasterizer)));
    D3D11_BLEND_DESC bd{};
    bd.RenderTarget[0].BlendEnable = TRUE;
    bd.RenderTarget[0].SrcBlend = bd.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    bd.RenderTarget[0].DestBlend = bd.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ONE;
    bd.RenderTarget[0].BlendOp = bd.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    bd.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_RED;
    ComPtr<ID3D11BlendState> blend;
    ASSERT_TRUE(SUCCEEDED(device_->CreateBlendState(&bd, &blend)));
    D3D11_DEPTH_STENCIL_DESC dd{};
    dd.DepthEnable = TRUE;
    dd.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    dd.DepthFunc = D3D11_COMPARISON_GREATER;
    ComPtr<ID3D11DepthStencilState> depthState;
    ASSERT_TRUE(SUCCEEDED(device_->CreateDepthStencilState(&dd, &depthState)));
    D3D11_QUERY_DESC qd{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    ComPtr<ID3D11Predicate> predicate;
    ASSERT_TRUE(SUCCEEDED(device_->CreatePredicate(&qd, &predicate)));
    // shared is read through its SRV on four stages. writable exists only to give the
    // output-merger UAV slot something to hold.
    ComPtr<ID3D11Texture2D> shared = MakeTexture(device_.Get(), DXGI_FORMAT_R32_FLOAT,
                                                 D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS);
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_TRUE(SUCCEEDED(device_->CreateShaderResourceView(shared.Get(), nullptr, &view)));
    ComPtr<ID3D11Texture2D> writable = MakeTexture(device_.Get(), DXGI_FORMAT_R32_FLOAT, D3D11_BIND_UNORDERED_ACCESS);
    ComPtr<ID3D11UnorderedAccessView> uav;
    ASSERT_TRUE(SUCCEEDED(device_->CreateUnorderedAccessView(writable.Get(), nullptr, &uav)));
    quality::OutputTexture gameTarget;
    ASSERT_TRUE(gameTarget.Create(device_.Get(), 32, 32));

    // The game's state.
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    context_->IASetInputLayout(layout.Get());
    context_->VSSetShader(vs.Get(), nullptr, 0);
    context_->PSSetShader(ps.Get(), nullptr, 0);
    const UINT first = 16, count = 32;
    context1->PSSetConstantBuffers1(0, 1, constants.GetAddressOf(), &first, &count);
    context_->PSSetSamplers(0, 1, sampler.GetAddressOf());
    context_->RSSetState(rasterizer.Get());
    // Two viewports with distinct fields. They are compared later as raw bytes.
    const D3D11_VIEWPORT viewports[2] = {{1, 2, 30, 29, 0.1f, 0.9f}, {3, 4, 10, 11, 0, 1}};
    context_->RSSetViewports(2, viewports);
    const float factor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    context_->OMSetBlendState(blend.Get(), factor, 0x0F);
    context_->OMSetDepthStencilState(depthState.Get(), 7);
    ID3D11UnorderedAccessView* omUavs[] = {uav.Get()};
    // The game's render target sits in slot 0 and one UAV starts at slot 1. The UAV start slot
    // cannot be below the number of render targets bound.
    context_->OMSetRenderTargetsAndUnorderedAccessViews(1, gameTarget.view.GetAddressOf(), nullptr, 1, 1, omUavs, nullptr);
    ID3D11ShaderResourceView* views[] = {view.Get()};
    // The resource slots are spread across stages and across the slot range, from 0 to 20, so a
    // restore that only covered the first few slots of each stage would show.
    context_->VSSetShaderResources(3, 1, views);
    context_->GSSetShaderResources(12, 1, views);
    context_->PSSetShaderResources(0, 1, views);
    context_->PSSetShaderResources(20, 1, views);
    context_->CSSetShaderResources(5, 1, views);
    context_->SetPredication(predicate.Get(), TRUE);

    ASSERT_EQ(vorx->Execute(Params()), 0);

    D3D11_PRIMITIVE_TOPOLOGY topology{};
    context_->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    ComPtr<ID3D11InputLayout> gotLayout;
    context_->IAGetInputLayout(&gotLayout);
    EXPECT_EQ(gotLayout.Get(), layout.Get());
    ComPtr<ID3D11VertexShader> gotVs;
    context_->VSGetShader(&gotVs, nullptr, nullptr);
    EXPECT_EQ(gotVs.Get(), vs.Get());
    ComPtr<ID3D11PixelShader> gotPs;
    context_->PSGetShader(&gotPs, nullptr, nullptr);
    EXPECT_EQ(gotPs.Get(), ps.Get());
    ComPtr<ID3D11Buffer> gotConstants;
    UINT gotFirst = 0, gotCount = 0;
    context1->PSGetConstantBuffers1(0, 1, &gotConstants, &gotFirst, &gotCount);
    EXPECT_EQ(gotConstants.Get(), constants.Get());
    EXPECT_EQ(gotFirst, first);
    EXPECT_EQ(gotCount, count);
    ComPtr<ID3D11SamplerState> gotSampler;
    context_->PSGetSamplers(0, 1, &gotSampler);
    EXPECT_EQ(gotSampler.Get(), sampler.Get());
    ComPtr<ID3D11RasterizerState> gotRasterizer;
    context_->RSGetState(&gotRasterizer);
    EXPECT_EQ(gotRasterizer.Get(), rasterizer.Get());
    // Room for four viewports with count 4, so a viewport left behind by the library would show up
    // as a count above 2.
    D3D11_VIEWPORT gotViewports[4]{};
    UINT viewportCount = 4;
    context_->RSGetViewports(&viewportCount, gotViewports);
    ASSERT_EQ(viewportCount, 2u);
    EXPECT_EQ(std::memcmp(gotViewports, viewports, sizeof(viewports)), 0);
    ComPtr<ID3D11BlendState> gotBlend;
    float gotFactor[4]{};
    UINT gotMask = 0;
    context_->OMGetBlendState(&gotBlend, gotFactor, &gotMask);
    EXPECT_EQ(gotBlend.Get(), blend.Get());
    EXPECT_EQ(std::memcmp(gotFactor, factor, sizeof(factor)), 0);
    EXPECT_EQ(gotMask, 0x0Fu);
    ComPtr<ID3D11DepthStencilState> gotDepth;
    UINT gotRef = 0;
    context_->OMGetDepthStencilState(&gotDepth, &gotRef);
    EXPECT_EQ(gotDepth.Get(), depthState.Get());
    EXPECT_EQ(gotRef, 7u);
    ComPtr<ID3D11RenderTargetView> gotTarget;
    ComPtr<ID3D11UnorderedAccessView> gotUav;
    // Asks for one render target and one UAV from slot 1, the same layout the game bound.
    context_->OMGetRenderTargetsAndUnorderedAccessViews(1, &gotTarget, nullptr, 1, 1, &gotUav);
    EXPECT_EQ(gotTarget.Get(), gameTarget.view.Get());
    EXPECT_EQ(gotUav.Get(), uav.Get());
    ComPtr<ID3D11ShaderResourceView> got;
    context_->VSGetShaderResources(3, 1, &got);
    EXPECT_EQ(got.Get(), view.Get());
    // Releases the previous view before each get. Every Get call returns an added reference, and
    // the ComPtr keeps it.
    context_->GSGetShaderResources(12, 1, got.ReleaseAndGetAddressOf());
    EXPECT_EQ(got.Get(), view.Get());
    context_->PSGetShaderResources(0, 1, got.ReleaseAndGetAddressOf());
    EXPECT_EQ(got.Get(), view.Get());
    context_->PSGetShaderResources(20, 1, got.ReleaseAndGetAddressOf());
    EXPECT_EQ(got.Get(), view.Get());
    context_->CSGetShaderResources(5, 1, got.ReleaseAndGetAddressOf());
    EXPECT_EQ(got.Get(), view.Get());
    ComPtr<ID3D11Predicate> gotPredicate;
    BOOL gotValue = FALSE;
    context_->GetPredication(&gotPredicate, &gotValue);
    EXPECT_EQ(gotPredicate.Get(), predicate.Get());
    EXPECT_EQ(gotValue, TRUE);
    // Unbinds everything, so the immediate context keeps no reference to this test's objects after
    // they go out of scope.
    context_->ClearState();
}

// The threading rule: while a game thread holds the device's lock
// (ID3D11Multithread) it never sees the immediate context halfway through an
// Execute on another thread (our shaders bound instead of its own).
TEST_F(Contract, GameThreadsUnderTheDeviceLockNeverSeeOurState)
{
    auto vorx = NewContext();
    ComPtr<ID3DBlob> vsCode;
    ComPtr<ID3D11VertexShader> vs;
    ComPtr<ID3D11PixelShader> ps;
    ASSERT_TRUE(GameShaders(device_.Get(), vsCode, vs, ps));
    ComPtr<ID3D11Multithread> lock;
    ASSERT_TRUE(SUCCEEDED(context_.As(&lock)));
    // Returns the previous setting, which is restored at the end so later tests run as before.
    const BOOL wasProtected = lock->SetMultithreadProtected(TRUE);
    context_->PSSetShader(ps.Get(), nullptr, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> looks{0}, foreign{0};
    // Repeatedly takes the device lock, reads the bound pixel shader and notes when it is not the
    // game's, then leaves the lock before counting the look.
    std::thread game([&] {
        while (!stop.load()) {
            lock->Enter();
            ComPtr<ID3D11PixelShader> bound;
            context_->PSGetShader(&bound, nullptr, nullptr);
            if (bound.Get() != ps.Get()) ++foreign;
            lock->Leave();
            ++looks;
        }
    });
    // The same parameters each frame, so every frame resets history and does the same work.
    const vorx_d3d11_execute_params_t exec = Params();
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(vorx->Execute(exec), 0);
        Sleep(1); // the game's thread gets its turns between frames too
    }
    stop = true;
    game.join();
    // More than 60 looks over 60 frames means the game thread actually ran alongside the Execute
    // calls.
    EXPECT_GT(looks.load(), 60);
    lock->SetMultithreadProtected(wasProtected);
    // Unbinds the game's pixel shader so the shared context does not keep it.
    context_->PSSetShader(nullptr, nullptr, 0);
}

// At the library's own entry points: two threads create and destroy
// contexts on an extension context while a third executes on another
// context of it.
TEST_F(Contract, ContextsComeAndGoWhileAnotherExecutes)
{
    auto vorx = NewContext();
    // One extension context shared by both churn threads and by the context executing below.
    KrvaExtensionContext* ext = vorx->Extension();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, cycles{0};
    auto churn = [&] {
        while (!stop.load()) {
            krva_vorx_handle_t handle = nullptr;
            // A failed create or a null handle counts as a failure.
            if (library_.create(ext, &handle) != 0 || handle == nullptr) ++failures;
            // A heap allocation between create and destroy, so the freed context's memory is not
            // simply the next block handed back.
            std::vector<int> spread(64); // other allocations between, as a game has
            if (library_.destroy(ext, handle) != 0) ++failures;
            ++cycles;
        }
    };
    std::thread a(churn), b(churn);
    for (int frame = 0; frame < 40; ++frame) {
        vorx_d3d11_execute_params_t exec = Params();
        // Only the first frame resets, so the other 39 frames run with history while contexts come
        // and go.
        exec.resetHistory = frame == 0 ? 1 : 0;
        EXPECT_EQ(vorx->Execute(exec), 0) << frame;
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // More than 100 create-and-destroy cycles across both threads, so the churn overlapped the 40
    // frames.
    EXPECT_GT(cycles.load(), 100);
}

std::size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    // Passes the extended structure, cast to its base type, with its full size, so PrivateUsage is
    // filled in too.
    K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    // Wine leaves the private bytes at 0 and counts the commit charge as the pagefile's.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

// The platform's share of a life that runs a frame: the library's own
// shaders made into fresh shader objects and drawn once each into a target of
// the output's size, with nothing of the library around them, as each new
// context does on its first Execute.
class BareShaderLife {
public:
    // Compiles the three entry points once. ok_ is true only if all three compile and the target
    // is made; evaluation stops at the first failure.
    explicit BareShaderLife(ID3D11Device* device) : device_(device)
    {
        std::string error;
        ok_ = kvgext::CompileShader(kvgext::kTemporalShaderSource, "bare", "VSMain", "vs_4_0", vs_, error) ==
                  kvgext::CompileResult::ok &&
              kvgext::CompileShader(kvgext::kTemporalShaderSource, "bare", "PSPrepare", "ps_4_0", prepare_, error) ==
                  kvgext::CompileResult::ok &&
              kvgext::CompileShader(kvgext::kTemporalShaderSource, "bare", "PSAccumulate", "ps_4_0", accumulate_,
                                    error) == kvgext::CompileResult::ok &&
              target_.Create(device, kOutW, kOutH);
    }
    bool Ready() const { return ok_; }

    // Each call makes fresh shader objects from the saved bytecode, binds a target and viewport of
    // the output's size, and draws three vertices once per pixel shader with no input layout. It
    // returns false if any object cannot be made.
    bool Live()
    {
        ComPtr<ID3D11DeviceContext> context;
        device_->GetImmediateContext(&context);
        ComPtr<ID3D11VertexShader> vs;
        ComPtr<ID3D11PixelShader> prepare, accumulate;
        if (FAILED(device_->CreateVertexShader(vs_->GetBufferPointer(), vs_->GetBufferSize(), nullptr, &vs)) ||
            FAILED(device_->CreatePixelShader(prepare_->GetBufferPointer(), prepare_->GetBufferSize(), nullptr,
                                              &prepare)) ||
            FAILED(device_->CreatePixelShader(accumulate_->GetBufferPointer(), accumulate_->GetBufferSize(), nullptr,
                                              &accumulate))) {
            return false;
        }
        const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(kOutW), static_cast<float>(kOutH), 0.0f, 1.0f};
        ID3D11RenderTargetView* view = target_.view.Get();
        context->OMSetRenderTargets(1, &view, nullptr);
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->IASetInputLayout(nullptr);
        context->VSSetShader(vs.Get(), nullptr, 0);
        for (ID3D11PixelShader* ps : {prepare.Get(), accumulate.Get()}) {
            context->PSSetShader(ps, nullptr, 0);
            context->Draw(3, 0);
        }
        // Unbinds everything, so that when the local ComPtrs go out of scope, this life's shader
        // objects are no longer held by the context.
        context->ClearState();
        return true;
    }

private:
    // Not owned. The fixture's device_ outlives this object, which lives inside one test body.
    ID3D11Device* device_;
    ComPtr<ID3DBlob> vs_, prepare_, accumulate_;
    quality::OutputTexture target_;
    bool ok_ = false;
};

// A long life: 1,000 contexts made, initialised, run once and destroyed leave
// the device's reference count where it was, and the process's memory within
// 5 % of where it was after the first 100 lives. Under Wine on llvmpipe each
// new pair of shader objects' first draw leaves memory behind in the
// platform's shader translation (several KiB, varying from run to run), which
// the library cannot give back: the same shaders made and drawn with no
// library at all measure it in the same process, and lives that run a frame
// are judged on what they keep beyond it. Lives that only initialise have no
// draw and are judged as they are.
TEST_F(Contract, ThousandLivesLeaveNothingBehind)
{
    BareShaderLife bare(device_.Get());
    ASSERT_TRUE(bare.Ready());
    // The comma operator makes this the value Release returns, which is the reference count once
    // the extra reference is gone. It reads the count without keeping a reference.
    const ULONG referencesBefore = (device_->AddRef(), device_->Release());
    struct Growth {
        std::size_t after100 = 0, after1000 = 0;
        // Kept as doubles, so memory that shrank between life 100 and life 1000 gives a negative
        // growth.
        double Grown() const { return static_cast<double>(after1000) - static_cast<double>(after100); }
    };
    // The device waits for idle every 50 lives (i = 49, 99, 149, …). The baseline at i == 99 is
    // therefore taken right after a wait, and so is the final reading.
    auto lives = [&](auto&& life) {
        Growth g;
        for (int i = 0; i < 1000; ++i) {
            life();
            if (i % 50 == 49) quality::WaitIdle(device_.Get());
            if (i == 99) g.after100 = PrivateBytes();
        }
        quality::WaitIdle(device_.Get());
        g.after1000 = PrivateBytes();
        return g;
    };
    auto ours = [&](bool execute) {
        return lives([&] {
            // A VorxContext on the stack, destroyed when each call of the lambda ends. That
            // destruction is the part of the life being measured.
            quality::VorxContext vorx(library_, device_.Get());
            EXPECT_TRUE(vorx.Ready());
            EXPECT_EQ(vorx.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
            if (execute) {
                EXPECT_EQ(vorx.Execute(Params()), 0);
            }
        });
    };
    // Run in this order: initialise-only lives, then lives with a frame, then the bare platform
    // lives, all in the same process.
    const Growth made = ours(false);
    const Growth run = ours(true);
    const Growth platform = lives([&] { EXPECT_TRUE(bare.Live()); });
    const ULONG referencesAfter = (device_->AddRef(), device_->Release());
    EXPECT_EQ(referencesAfter, referencesBefore);
    std::printf("growth from life 100 to 1000: made and destroyed %+.0f KiB, with a frame %+.0f KiB, "
                "the same shaders drawn with no library %+.0f KiB (of %zu KiB after 100 lives)\n",
                made.Grown() / 1024, run.Grown() / 1024, platform.Grown() / 1024, run.after100 / 1024);
    // Initialise-only lives have no draw, so they are judged without the platform's share. For
    // example, with 200,000 KiB after 100 lives, they may grow by less than 10,000 KiB.
    EXPECT_LT(made.Grown(), 0.05 * static_cast<double>(made.after100))
        << made.after100 / 1024 << " KiB after 100 lives, " << made.after1000 / 1024 << " KiB after 1000";
    // The platform's growth is subtracted only when it is positive, so platform memory that shrank
    // cannot loosen the bound on lives that run a frame.
    EXPECT_LT(run.Grown() - std::max(platform.Grown(), 0.0), 0.05 * static_cast<double>(run.after100))
        << "with a frame: " << run.after100 / 1024 << " KiB after 100 lives, " << run.after1000 / 1024
        << " KiB after 1000; the platform's share " << platform.Grown() / 1024 << " KiB";
}

} // namespace
