/*
 * Runs the two-pass temporal upscale on the device's immediate context. Run first calls Prepare,
 * which makes the shaders and this device's objects for them, and then EnsureTargets, which makes
 * the output- and input-resolution textures at the sizes needed. It then gets shader views of the
 * game's inputs and a render target for its output, and uploads the frame constants. It draws the
 * prepare pass into four input-resolution targets and the accumulate pass into three
 * output-resolution ones. History, locks and dilated textures come in pairs indexed by current_:
 * each frame reads the previous slot, writes the other one, and then makes that one current.
 */
#include "temporal_upscaler_win32.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "pipeline_state_win32.hpp"
#include "shader_compiler_win32.hpp"
#include "temporal_shaders.hpp"

using Microsoft::WRL::ComPtr;

namespace kvgext {
namespace {

// Compiled once per process: the compiler is slow, the code the same for every device.
struct ShaderCode {
    // Stays ok until a compile fails; afterwards it holds the result of the first part that
    // failed, or ok if all three compiled.
    CompileResult result = CompileResult::ok;
    // The compiler's message for the failing part, which Prepare hands back to its caller.
    std::string error;
    ComPtr<ID3DBlob> vs, prepare, accumulate;
};

// One set per kind of motion vectors: each leaves out what the other needs.
const ShaderCode& TemporalShaderCode(bool vectorsAtOutput)
{
    // These statics are shared by every upscaler in the process, and the mutex serialises contexts
    // that are prepared on different threads.
    static std::mutex lock;
    static ShaderCode codes[2];
    static bool made[2] = {};
    // The define only matters the first time a slot is compiled; later calls build it and leave it
    // unused.
    const D3D_SHADER_MACRO defines[] = {{"VECTORS_AT_OUTPUT", vectorsAtOutput ? "1" : "0"}, {nullptr, nullptr}};
    std::lock_guard<std::mutex> guard(lock);
    // Slot 0 holds the shaders for input-resolution motion vectors and slot 1 those for
    // output-resolution ones, so true selects codes[1].
    ShaderCode& code = codes[vectorsAtOutput ? 1 : 0];
    bool& done = made[vectorsAtOutput ? 1 : 0];
    if (!done) {
        const struct {
            const char* entry;
            const char* target;
            ComPtr<ID3DBlob>* blob;
        } parts[] = {{"VSMain", "vs_4_0", &code.vs},
                     {"PSPrepare", "ps_4_0", &code.prepare},
                     {"PSAccumulate", "ps_4_0", &code.accumulate}};
        // The parts are compiled in order, and the first failure stops the loop, so the error
        // names that entry point and the later blobs stay empty.
        for (const auto& part : parts) {
            code.result = CompileShader(kTemporalShaderSource, "kvgext_temporal", part.entry, part.target,
                                        *part.blob, code.error, defines);
            if (code.result != CompileResult::ok) break;
        }
        // A missing compiler is looked for again next time (it may be installed
        // later); a rejected source stays rejected.
        done = code.result != CompileResult::no_compiler;
    }
    // This is a reference into static storage, valid for the whole process; callers must check
    // result before touching the blobs.
    return code;
}

// The depth range is fixed at 0 to 1, and the integer sizes become the float extents.
D3D11_VIEWPORT Viewport(float x, float y, std::uint32_t width, std::uint32_t height)
{
    return {x, y, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

} // namespace

Outcome TemporalUpscaler::Prepare(bool vectorsAtOutput, std::string& error)
{
    // Returns early only when the shaders exist for this same kind of vectors; switching kinds
    // rebuilds every object below.
    if (accumulateShader_ && vectorsAtOutput == vectorsAtOutput_) return Outcome::ok;
    const ShaderCode& code = TemporalShaderCode(vectorsAtOutput);
    if (code.result != CompileResult::ok) {
        error = code.error;
        return Outcome::failed;
    }
    // Dynamic with CPU write access so that Run can Map it with WRITE_DISCARD each frame.
    D3D11_BUFFER_DESC cb{};
    cb.ByteWidth = sizeof(FrameConstants);
    cb.Usage = D3D11_USAGE_DYNAMIC;
    cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    cb.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_RASTERIZER_DESC rs{};
    rs.FillMode = D3D11_FILL_SOLID;
    // No culling, so the winding of the full-screen triangle cannot make it disappear.
    rs.CullMode = D3D11_CULL_NONE;
    rs.DepthClipEnable = TRUE;
    D3D11_SAMPLER_DESC ss{};
    // One linear, clamped sampler at slot 0 serves both passes; clamping keeps taps past the edges
    // from wrapping to the far side.
    ss.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    ss.AddressU = ss.AddressV = ss.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    ss.MaxLOD = D3D11_FLOAT32_MAX;
    ss.ComparisonFunc = D3D11_COMPARISON_NEVER;
    auto create = [&](ID3DBlob* blob, ComPtr<ID3D11PixelShader>& shader) {
        return SUCCEEDED(device_->CreatePixelShader(blob->GetBufferPointer(), blob->GetBufferSize(), nullptr, &shader));
    };
    // Made aside first: a context whose new Init fails keeps what it had.
    ComPtr<ID3D11VertexShader> vertexShader;
    ComPtr<ID3D11PixelShader> prepareShader, accumulateShader;
    ComPtr<ID3D11Buffer> constants;
    ComPtr<ID3D11RasterizerState> rasterizer;
    ComPtr<ID3D11SamplerState> sampler;
    // The || chain stops at the first failing creation; anything already made is released when the
    // locals go out of scope.
    if (FAILED(device_->CreateVertexShader(code.vs->GetBufferPointer(), code.vs->GetBufferSize(), nullptr,
                                           &vertexShader)) ||
        !create(code.prepare.Get(), prepareShader) || FAILED(device_->CreateBuffer(&cb, nullptr, &constants)) ||
        FAILED(device_->CreateRasterizerState(&rs, &rasterizer)) || FAILED(device_->CreateSamplerState(&ss, &sampler)) ||
        !create(code.accumulate.Get(), accumulateShader)) {
        error = "the upscaling shaders cannot be created on this device";
        return Outcome::failed;
    }
    // The members are replaced only after every object was made.
    vertexShader_ = vertexShader;
    prepareShader_ = prepareShader;
    accumulateShader_ = accumulateShader;
    constants_ = constants;
    rasterizer_ = rasterizer;
    sampler_ = sampler;
    vectorsAtOutput_ = vectorsAtOutput;
    return Outcome::ok;
}

// Clears target first, so after a failure it holds at most the objects made before the failing
// call; callers then clear all their targets themselves.
bool TemporalUpscaler::MakeTarget(Target& target, std::uint32_t width, std::uint32_t height, DXGI_FORMAT format)
{
    target = {};
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    return SUCCEEDED(device_->CreateTexture2D(&desc, nullptr, &target.texture)) &&
           SUCCEEDED(device_->CreateShaderResourceView(target.texture.Get(), nullptr, &target.read)) &&
           SUCCEEDED(device_->CreateRenderTargetView(target.texture.Get(), nullptr, &target.write));
}

Outcome TemporalUpscaler::EnsureTargets(std::uint32_t inW, std::uint32_t inH, std::uint32_t outW, std::uint32_t outH,
                                        std::string& error)
{
    ComPtr<ID3D11DeviceContext> context;
    device_->GetImmediateContext(&context);
    const float zero[4] = {};
    // Rebuilt when the output size changes or nothing exists yet, and either case invalidates the
    // history.
    if (outW != historyWidth_ || outH != historyHeight_ || !history_[0].write) {
        historyValid_ = false;
        // Zeroed before allocating so that a failure below forces another rebuild on the next
        // call.
        historyWidth_ = historyHeight_ = 0;
        if (!MakeTarget(history_[0], outW, outH, DXGI_FORMAT_R16G16B16A16_FLOAT) ||
            !MakeTarget(history_[1], outW, outH, DXGI_FORMAT_R16G16B16A16_FLOAT) ||
            !MakeTarget(locks_[0], outW, outH, DXGI_FORMAT_R32G32_FLOAT) ||
            !MakeTarget(locks_[1], outW, outH, DXGI_FORMAT_R32G32_FLOAT)) {
            history_[0] = history_[1] = locks_[0] = locks_[1] = {};
            error = "no room for the history textures";
            return Outcome::failed;
        }
        historyWidth_ = outW;
        historyHeight_ = outH;
    }
    // Only grows. With 1920x1080 textures, a 1280x720 input keeps them as they are; a 2560x1080
    // input gives w = 2560 and h = 1080.
    if (inW > dilatedWidth_ || inH > dilatedHeight_ || !dilated_[0].write) {
        const std::uint32_t w = std::max(inW, dilatedWidth_), h = std::max(inH, dilatedHeight_);
        // Holds a reference so the previous frame's dilated texture outlives the reassignment of
        // dilated_ below.
        Target previous = dilated_[current_];
        Target grown[2];
        if (!MakeTarget(grown[0], w, h, DXGI_FORMAT_R32G32B32A32_FLOAT) ||
            !MakeTarget(grown[1], w, h, DXGI_FORMAT_R32G32B32A32_FLOAT) ||
            !MakeTarget(prepared_, w, h, DXGI_FORMAT_R16G16B16A16_FLOAT) ||
            !MakeTarget(boxMin_, w, h, DXGI_FORMAT_R16G16B16A16_FLOAT) ||
            !MakeTarget(boxMax_, w, h, DXGI_FORMAT_R16G16B16A16_FLOAT)) {
            // A failure drops every input-resolution texture and the previous frame's dilated
            // data, so the next frame starts without it.
            dilated_[0] = dilated_[1] = prepared_ = boxMin_ = boxMax_ = {};
            dilatedWidth_ = dilatedHeight_ = 0;
            previousDilatedValid_ = false;
            error = "no room for the input-resolution textures";
            return Outcome::failed;
        }
        // Cleared so that texels outside the copied area read as zero rather than undefined
        // contents.
        for (Target& t : grown) context->ClearRenderTargetView(t.write.Get(), zero);
        // The previous frame's depth and motion go along, for its disocclusion test.
        if (previousDilatedValid_ && previous.texture) {
            // Only the area the previous frame used is copied; for example, a 1280x720 frame lands
            // in the top-left of a new 1920x1080 texture.
            const D3D11_BOX area{0, 0, 0, previousInputWidth_, previousInputHeight_, 1};
            // It goes into the same index current_, because Run reads dilated_[current_] as the
            // previous frame's data.
            context->CopySubresourceRegion(grown[current_].texture.Get(), 0, 0, 0, 0, previous.texture.Get(), 0, &area);
        }
        dilated_[0] = grown[0];
        dilated_[1] = grown[1];
        dilatedWidth_ = w;
        dilatedHeight_ = h;
    }
    // This also runs after ResetHistory and after a fresh allocation, because both leave
    // historyValid_ false.
    if (!historyValid_) {
        // Stale history must not even be read as NaN: the blend weighs it by 0.
        for (Target& t : history_) context->ClearRenderTargetView(t.write.Get(), zero);
        for (Target& t : locks_) context->ClearRenderTargetView(t.write.Get(), zero);
    }
    return Outcome::ok;
}

Outcome TemporalUpscaler::Run(const TemporalInputs& in, FrameDescription frame, std::string& error)
{
    // A no-op once the shaders for this kind of vectors exist.
    Outcome outcome = Prepare(frame.highResMotionVectors, error);
    if (outcome != Outcome::ok) return outcome;
    outcome = EnsureTargets(frame.inputWidth, frame.inputHeight, frame.outputWidth, frame.outputHeight, error);
    if (outcome != Outcome::ok) return outcome;

    ComPtr<ID3D11DeviceContext> context;
    device_->GetImmediateContext(&context);
    ComPtr<ID3D11ShaderResourceView> color, velocity, depth, exposure, mask;
    // Ties each game input to its own InputTexture, so each input keeps its own cached copy from
    // frame to frame.
    const struct {
        InputTexture& texture;
        ID3D11Resource* resource;
        const char* what;
        InputTexture::Holds holds;
        ComPtr<ID3D11ShaderResourceView>& view;
    } views[] = {{color_, in.color, "colour", InputTexture::Holds::values, color},
                 {velocity_, in.velocity, "motion-vector", InputTexture::Holds::vectors, velocity},
                 {depth_, in.depth, "depth", InputTexture::Holds::values, depth},
                 {exposure_, in.exposure, "exposure", InputTexture::Holds::values, exposure},
                 {mask_, in.mask, "responsive-mask", InputTexture::Holds::values, mask}};
    for (const auto& v : views) {
        // An absent input leaves its view null, and the flags set further down record which ones
        // were given.
        if (v.resource == nullptr) continue;
        // Refused means the game's texture cannot be used; failed means one of our own allocations
        // or views failed.
        switch (v.texture.View(device_, context.Get(), v.resource, v.what, v.holds, v.view, error)) {
        case InputTexture::Result::ok: break;
        case InputTexture::Result::refused: return Outcome::refused;
        case InputTexture::Result::failed: return Outcome::failed;
        }
    }
    ComPtr<ID3D11RenderTargetView> outputView;
    // The output base is truncated to whole pixels.
    switch (output_.Bind(device_, in.output, static_cast<UINT>(frame.outputBase.x),
                         static_cast<UINT>(frame.outputBase.y), frame.outputWidth, frame.outputHeight, outputView,
                         error)) {
    case OutputTarget::Result::ok: break;
    case OutputTarget::Result::refused: return Outcome::refused;
    case OutputTarget::Result::failed: return Outcome::failed;
    }

    // With current_ = 0, the pass reads slot 0 and writes slot 1, and on success current_ becomes
    // 1.
    const int previous = current_;
    const int next = 1 - current_;
    frame.historyValid = historyValid_;
    frame.exposureFromTexture = exposure != nullptr;
    frame.responsiveMask = mask != nullptr;
    // The locks carry the exposure, and are cleared with the history.
    frame.previousExposureKnown = historyValid_;
    // Zero sizes stand for "no previous dilated data", as after an allocation failure.
    if (previousDilatedValid_) {
        frame.previousInputWidth = previousInputWidth_;
        frame.previousInputHeight = previousInputHeight_;
    } else {
        frame.previousInputWidth = frame.previousInputHeight = 0;
    }
    const FrameConstants constants = MakeFrameConstants(frame);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // WRITE_DISCARD gives fresh memory, so this frame's write never touches a buffer the GPU may
    // still be reading.
    if (FAILED(context->Map(constants_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        error = "the upscaler's constants cannot be written";
        return Outcome::failed;
    }
    std::memcpy(mapped.pData, &constants, sizeof(constants));
    context->Unmap(constants_.Get(), 0);

    {
        // Both draws run inside this scope while saved is alive; Finish's copy comes after the
        // scope ends.
        SavedPipeline saved(context.Get());
        saved.ClearUnusedStages();
        context->RSSetState(rasterizer_.Get());
        context->VSSetShader(vertexShader_.Get(), nullptr, 0);
        context->PSSetConstantBuffers(0, 1, constants_.GetAddressOf());
        context->PSSetSamplers(0, 1, sampler_.GetAddressOf());

        // All four targets have the dilated size; the viewport below limits the writes to the
        // input area.
        ID3D11RenderTargetView* prepareTargets[] = {prepared_.write.Get(), boxMin_.write.Get(), boxMax_.write.Get(),
                                                    dilated_[next].write.Get()};
        context->OMSetRenderTargets(4, prepareTargets, nullptr);
        // The previous frame's mean luma, and its exposure (kept with the locks),
        // show where a surface changed its brightness.
        ID3D11ShaderResourceView* inputs[] = {color.Get(),   velocity.Get(), depth.Get(), exposure.Get(),
                                              mask.Get(),    nullptr,        dilated_[previous].read.Get(),
                                              nullptr,       nullptr,        nullptr,
                                              nullptr,       locks_[previous].read.Get()};
        context->PSSetShaderResources(0, SavedPipeline::kShaderResources, inputs);
        // The viewport covers just this frame's input area, which can be smaller than the grown
        // textures.
        const D3D11_VIEWPORT inputVp = Viewport(0, 0, frame.inputWidth, frame.inputHeight);
        context->RSSetViewports(1, &inputVp);
        context->PSSetShader(prepareShader_.Get(), nullptr, 0);
        // Three vertices with no vertex buffer: VSMain builds the full-screen triangle by itself.
        context->Draw(3, 0);

        // One pass writes the new history, sharpened and out of YCoCg the game's output, and the locks.
        ID3D11RenderTargetView* accumulateTargets[] = {history_[next].write.Get(), outputView.Get(),
                                                       locks_[next].write.Get()};
        // The targets are rebound before the views, which unbinds dilated_[next] as an output so
        // that it can be read as an input below.
        context->OMSetRenderTargets(3, accumulateTargets, nullptr);
        // Colour, depth and mask are left unbound; this pass reads the prepare pass's outputs in
        // their place.
        ID3D11ShaderResourceView* views[] = {nullptr,
                                             velocity.Get(),
                                             nullptr,
                                             exposure.Get(),
                                             nullptr,
                                             dilated_[next].read.Get(),
                                             dilated_[previous].read.Get(),
                                             history_[previous].read.Get(),
                                             prepared_.read.Get(),
                                             boxMin_.read.Get(),
                                             boxMax_.read.Get(),
                                             locks_[previous].read.Get()};
        context->PSSetShaderResources(0, SavedPipeline::kShaderResources, views);
        const D3D11_VIEWPORT historyVp = Viewport(0, 0, frame.outputWidth, frame.outputHeight);
        context->RSSetViewports(1, &historyVp);
        context->PSSetShader(accumulateShader_.Get(), nullptr, 0);
        context->Draw(3, 0);
    }
    // Copies the intermediate texture into the game's output when Bind had to use one.
    output_.Finish(context.Get());

    // The frame is committed only here, so every early return above leaves current_ and the
    // validity flags unchanged.
    current_ = next;
    historyValid_ = true;
    previousDilatedValid_ = true;
    previousInputWidth_ = frame.inputWidth;
    previousInputHeight_ = frame.inputHeight;
    return Outcome::ok;
}

} // namespace kvgext
