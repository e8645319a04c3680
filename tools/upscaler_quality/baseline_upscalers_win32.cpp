/*
 * Resizes a whole colour texture onto a whole render target on the GPU, using bilinear or
 * Catmull-Rom bicubic filtering and taking the sample jitter back out. Ensure builds the shaders,
 * constant buffer and rasterizer state once, on the first Run. Each Run refills the constant
 * buffer with scale, offset and input size, then draws one triangle that covers the viewport.
 * Bilinear reads 2 x 2 texels and bicubic 4 x 4, with indices clamped to the input's edges.
 */
#include "baseline_upscalers_win32.hpp"

#include <cstring>

#include "pipeline_state_win32.hpp"
#include "shader_compiler_win32.hpp"

using Microsoft::WRL::ComPtr;

namespace baseline {
namespace {

// Output pixel (x, y) reads the input at p = (x + 0.5) * in / out - 0.5 - jitter
// (texel centres at whole numbers), indices clamped to the input.
constexpr char kShaderSource[] = R"(
cbuffer Region : register(b0)
{
    float2 scale;
    float2 offset;
    int2 inputSize;
    int2 pad;
};
Texture2D<float4> colorTex : register(t0);

#define TAP(i, j) colorTex.Load(int3(clamp(int2(i, j), int2(0, 0), inputSize - 1), 0))
#define CR_WEIGHTS(t, w0, w1, w2, w3) \
    w0 = t * (-0.5 + t * (1.0 - 0.5 * t)); \
    w1 = 1.0 + t * t * (-2.5 + 1.5 * t); \
    w2 = t * (0.5 + t * (2.0 - 1.5 * t)); \
    w3 = t * t * (-0.5 + 0.5 * t);

// Written out, and without handing a macro argument on to another macro: the
// compiler of Wine 8 gets loops and such nested arguments wrong.
#define ROW(DY) (colorTex.Load(int3(clamp(i + int2(-1, DY), int2(0, 0), inputSize - 1), 0)) * w0.x + \
                 colorTex.Load(int3(clamp(i + int2(0, DY), int2(0, 0), inputSize - 1), 0)) * w1.x + \
                 colorTex.Load(int3(clamp(i + int2(1, DY), int2(0, 0), inputSize - 1), 0)) * w2.x + \
                 colorTex.Load(int3(clamp(i + int2(2, DY), int2(0, 0), inputSize - 1), 0)) * w3.x)

float4 VSMain(uint id : SV_VertexID) : SV_Position
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
}

float4 PSBilinear(float4 pos : SV_Position) : SV_Target
{
    float2 p = floor(pos.xy) * scale + 0.5 * scale + offset;
    float2 f = floor(p);
    float2 t = p - f;
    int2 i = int2(f);
    return lerp(lerp(TAP(i.x, i.y), TAP(i.x + 1, i.y), t.x), lerp(TAP(i.x, i.y + 1), TAP(i.x + 1, i.y + 1), t.x), t.y);
}

float4 PSBicubic(float4 pos : SV_Position) : SV_Target
{
    float2 p = floor(pos.xy) * scale + 0.5 * scale + offset;
    float2 f = floor(p);
    float2 t = p - f;
    int2 i = int2(f);
    float2 w0; float2 w1; float2 w2; float2 w3;
    CR_WEIGHTS(t, w0, w1, w2, w3)
    float4 result = ROW(-1) * w0.y + ROW(0) * w1.y + ROW(1) * w2.y + ROW(2) * w3.y;
    return max(result, float4(0.0, 0.0, 0.0, 0.0)); // HDR outputs keep values above 1
}
)";

// Matches the shader's cbuffer Region field for field; the two pad ints make it 32 bytes, a
// multiple of 16 as Direct3D 11 constant buffers require.
struct RegionConstants {
    float scale[2];
    float offset[2];
    std::int32_t inputSize[2];
    std::int32_t pad[2];
};

} // namespace

// A set ps_ marks everything as built, so later calls return at once.
bool SpatialUpscaler::Ensure(std::string& error)
{
    if (ps_) return true;
    ComPtr<ID3DBlob> vs, ps;
    // Only the pixel shader of the filter chosen at construction is compiled; both filters share
    // the vertex shader.
    const char* entry = filter_ == Filter::bilinear ? "PSBilinear" : "PSBicubic";
    if (kvgext::CompileShader(kShaderSource, "baseline", "VSMain", "vs_4_0", vs, error) != kvgext::CompileResult::ok ||
        kvgext::CompileShader(kShaderSource, "baseline", entry, "ps_4_0", ps, error) != kvgext::CompileResult::ok) {
        return false;
    }
    // Dynamic with CPU write access, so Run can refill it through Map with WRITE_DISCARD on every
    // call.
    D3D11_BUFFER_DESC cb{};
    cb.ByteWidth = sizeof(RegionConstants);
    cb.Usage = D3D11_USAGE_DYNAMIC;
    cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    cb.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_RASTERIZER_DESC rs{};
    rs.FillMode = D3D11_FILL_SOLID;
    rs.CullMode = D3D11_CULL_NONE;
    rs.DepthClipEnable = TRUE;
    if (FAILED(device_->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &vs_)) ||
        FAILED(device_->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &ps_)) ||
        FAILED(device_->CreateBuffer(&cb, nullptr, &constants_)) ||
        FAILED(device_->CreateRasterizerState(&rs, &rasterizer_))) {
        // Clearing ps_ keeps the ready check false, so the next call rebuilds the whole set
        // instead of using a partial one.
        ps_.Reset();
        error = "baseline shaders cannot be created";
        return false;
    }
    return true;
}

// The bicubic weights for fraction t sum to 1, and t = 0 gives 0, 1, 0, 0, which copies the texel;
// negative results are clamped to zero, but values above 1 pass through.
bool SpatialUpscaler::Run(ID3D11ShaderResourceView* color, std::uint32_t inW, std::uint32_t inH,
                          ID3D11RenderTargetView* output, std::uint32_t outW, std::uint32_t outH, float jitterX,
                          float jitterY, std::string& error)
{
    if (!Ensure(error)) return false;
    ComPtr<ID3D11DeviceContext> context;
    device_->GetImmediateContext(&context);
    RegionConstants constants{};
    // The shader computes p = (x + 0.5) * scale - 0.5 - jitter. For 960 to 1920 with no jitter,
    // scale is 0.5, so output pixel 10 reads p = 4.75: texels 4 and 5 blended at weight 0.75.
    constants.scale[0] = static_cast<float>(inW) / static_cast<float>(outW);
    constants.scale[1] = static_cast<float>(inH) / static_cast<float>(outH);
    // Subtracting the jitter moves sampling back onto the unjittered grid; a jitter of +0.25
    // shifts every read a quarter texel left.
    constants.offset[0] = -0.5f - jitterX;
    constants.offset[1] = -0.5f - jitterY;
    // Lets the shader clamp tap indices; bicubic reads one texel before and two after, so edge
    // pixels repeat the border texel.
    constants.inputSize[0] = static_cast<std::int32_t>(inW);
    constants.inputSize[1] = static_cast<std::int32_t>(inH);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(constants_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        error = "constants cannot be written";
        return false;
    }
    std::memcpy(mapped.pData, &constants, sizeof(constants));
    context->Unmap(constants_.Get(), 0);

    kvgext::SavedPipeline saved(context.Get());
    saved.ClearUnusedStages();
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(outW), static_cast<float>(outH), 0.0f, 1.0f};
    context->OMSetRenderTargets(1, &output, nullptr);
    context->RSSetState(rasterizer_.Get());
    context->RSSetViewports(1, &viewport);
    context->VSSetShader(vs_.Get(), nullptr, 0);
    context->PSSetShader(ps_.Get(), nullptr, 0);
    context->PSSetConstantBuffers(0, 1, constants_.GetAddressOf());
    context->PSSetShaderResources(0, 1, &color);
    // Three vertices and no vertex buffer: the vertex shader derives the corners (-1,1), (3,1) and
    // (-1,-3) from SV_VertexID.
    context->Draw(3, 0);
    return true;
}

} // namespace baseline
