/*
 * Saves the immediate context's pipeline state when a SavedPipeline is built and restores it when
 * it is destroyed. In between, ClearUnusedStages unbinds what the passes do not use. The order of
 * use is: construct, ClearUnusedStages, bind and draw the passes, then let the object go out of
 * scope. Each Get call in the constructor adds a reference to every object it returns; the raw
 * pointers are released at the end of the destructor, and the ComPtr members release their own.
 */
#include "pipeline_state_win32.hpp"

namespace kvgext {

template <typename Shader>
void SavedPipeline::Stage<Shader>::Release()
{
    // instanceCount is in and out: it is set to 256 before the Get call, which writes back the
    // number of instances it returned. The 256 bound keeps the loop inside the array whatever
    // count came back.
    for (UINT i = 0; i < instanceCount && i < 256; ++i) {
        if (instances[i]) instances[i]->Release();
    }
}

namespace {

constexpr UINT kAllViews = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
constexpr UINT kUavs = D3D11_PS_CS_UAV_REGISTER_COUNT;

// The stage index follows the order of views_: 0 VS, 1 HS, 2 DS, 3 GS, 4 PS, and any other value
// CS. Every slot is read or written, so empty slots come back as null.
void GetViews(ID3D11DeviceContext* c, int stage, ID3D11ShaderResourceView** views)
{
    switch (stage) {
    case 0: c->VSGetShaderResources(0, kAllViews, views); break;
    case 1: c->HSGetShaderResources(0, kAllViews, views); break;
    case 2: c->DSGetShaderResources(0, kAllViews, views); break;
    case 3: c->GSGetShaderResources(0, kAllViews, views); break;
    case 4: c->PSGetShaderResources(0, kAllViews, views); break;
    default: c->CSGetShaderResources(0, kAllViews, views); break;
    }
}

void SetViews(ID3D11DeviceContext* c, int stage, ID3D11ShaderResourceView* const* views)
{
    switch (stage) {
    case 0: c->VSSetShaderResources(0, kAllViews, views); break;
    case 1: c->HSSetShaderResources(0, kAllViews, views); break;
    case 2: c->DSSetShaderResources(0, kAllViews, views); break;
    case 3: c->GSSetShaderResources(0, kAllViews, views); break;
    case 4: c->PSSetShaderResources(0, kAllViews, views); break;
    default: c->CSSetShaderResources(0, kAllViews, views); break;
    }
}

} // namespace

template <typename T, std::size_t N>
static void ReleaseAll(T* (&items)[N])
{
    for (T*& item : items) {
        if (item) item->Release();
        item = nullptr;
    }
}

SavedPipeline::SavedPipeline(ID3D11DeviceContext* c) : context_(c)
{
    c->IAGetPrimitiveTopology(&topology_);
    c->IAGetInputLayout(&layout_);
    c->VSGetShader(&vs_.shader, vs_.instances, &vs_.instanceCount);
    c->HSGetShader(&hs_.shader, hs_.instances, &hs_.instanceCount);
    c->DSGetShader(&ds_.shader, ds_.instances, &ds_.instanceCount);
    c->GSGetShader(&gs_.shader, gs_.instances, &gs_.instanceCount);
    c->PSGetShader(&ps_.shader, ps_.instances, &ps_.instanceCount);
    for (int stage = 0; stage < kStages; ++stage) GetViews(c, stage, views_[stage]);
    c->CSGetUnorderedAccessViews(0, kUavs, csUavs_);
    c->PSGetSamplers(0, 1, &psSampler_);
    // The 11.1 interface lets the first constant and the count of a window into a larger buffer be
    // recorded; without it only the buffer itself is saved.
    if (SUCCEEDED(c->QueryInterface(__uuidof(ID3D11DeviceContext1), reinterpret_cast<void**>(context1_.GetAddressOf())))) {
        context1_->PSGetConstantBuffers1(0, 1, &psConstants_, &psConstantsFirst_, &psConstantsCount_);
    } else {
        c->PSGetConstantBuffers(0, 1, &psConstants_);
    }
    c->RSGetState(&rasterizer_);
    // viewportCount_ starts at the pipeline's maximum because RSGetViewports takes it as the
    // array's capacity and writes back how many are bound.
    c->RSGetViewports(&viewportCount_, viewports_);
    c->OMGetBlendState(&blend_, blendFactor_, &sampleMask_);
    c->OMGetDepthStencilState(&depth_, &stencilRef_);
    // The UAVs are read from slot 0, so uavs_ is indexed by slot, the same as targets_.
    c->OMGetRenderTargetsAndUnorderedAccessViews(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, targets_, &depthView_, 0,
                                                 D3D11_PS_CS_UAV_REGISTER_COUNT, uavs_);
    c->GetPredication(&predicate_, &predicateValue_);
}

void SavedPipeline::ClearUnusedStages()
{
    context_->HSSetShader(nullptr, nullptr, 0);
    context_->DSSetShader(nullptr, nullptr, 0);
    context_->GSSetShader(nullptr, nullptr, 0);
    context_->SetPredication(nullptr, FALSE);
    context_->IASetInputLayout(nullptr);
    // The passes draw triangle lists with no input layout, the default blend state with every
    // sample enabled, and no depth-stencil state.
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    context_->OMSetDepthStencilState(nullptr, 0);
    // Nothing of the game's stays bound for writing (output-merger targets and
    // unordered-access views, the compute shader's views) nor for reading.
    ID3D11UnorderedAccessView* noUavs[kUavs] = {};
    context_->OMSetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, kUavs, noUavs, nullptr);
    context_->CSSetUnorderedAccessViews(0, kUavs, noUavs, nullptr);
    ID3D11ShaderResourceView* none[kAllViews] = {};
    // VS and PS shaders, the rasterizer state and the viewports are not touched here.
    for (int stage = 0; stage < kStages; ++stage) SetViews(context_, stage, none);
}

SavedPipeline::~SavedPipeline()
{
    ID3D11DeviceContext* c = context_;
    // Our views and targets leave first, so that the game's can be bound again.
    ID3D11ShaderResourceView* none[kShaderResources] = {};
    // Clearing only the pixel-shader slots the passes use, and unbinding the targets, comes before
    // any of the game's views are bound again.
    c->PSSetShaderResources(0, kShaderResources, none);
    c->OMSetRenderTargets(0, nullptr, nullptr);
    c->IASetPrimitiveTopology(topology_);
    c->IASetInputLayout(layout_.Get());
    // A class-instance count is passed only with a shader; with no shader bound, the count is 0.
    c->VSSetShader(vs_.shader.Get(), vs_.instances, vs_.shader ? vs_.instanceCount : 0);
    c->HSSetShader(hs_.shader.Get(), hs_.instances, hs_.shader ? hs_.instanceCount : 0);
    c->DSSetShader(ds_.shader.Get(), ds_.instances, ds_.shader ? ds_.instanceCount : 0);
    c->GSSetShader(gs_.shader.Get(), gs_.instances, gs_.shader ? gs_.instanceCount : 0);
    c->PSSetShader(ps_.shader.Get(), ps_.instances, ps_.shader ? ps_.instanceCount : 0);
    c->RSSetState(rasterizer_.Get());
    c->RSSetViewports(viewportCount_, viewports_);
    c->OMSetBlendState(blend_.Get(), blendFactor_, sampleMask_);
    c->OMSetDepthStencilState(depth_.Get(), stencilRef_);
    UINT targetCount = 0;
    // targetCount is one past the highest non-null target. For example, targets in slots 0 and 2
    // give 3, and the gap is passed as null.
    for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        if (targets_[i]) targetCount = i + 1;
    }
    bool anyUav = false;
    // Output-merger UAV slots start after the render targets, so only slots from targetCount on
    // are checked.
    for (UINT i = targetCount; i < D3D11_PS_CS_UAV_REGISTER_COUNT; ++i) anyUav = anyUav || uavs_[i] != nullptr;
    if (anyUav) {
        // Counters keep their current values (-1).
        UINT keep[D3D11_PS_CS_UAV_REGISTER_COUNT];
        for (UINT& k : keep) k = ~0u;
        c->OMSetRenderTargetsAndUnorderedAccessViews(targetCount, targets_, depthView_, targetCount,
                                                     D3D11_PS_CS_UAV_REGISTER_COUNT - targetCount,
                                                     uavs_ + targetCount, keep);
    } else {
        c->OMSetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, targets_, depthView_);
    }
    {
        UINT keep[kUavs];
        for (UINT& k : keep) k = ~0u;
        c->CSSetUnorderedAccessViews(0, kUavs, csUavs_, keep);
    }
    for (int stage = 0; stage < kStages; ++stage) SetViews(c, stage, views_[stage]);
    c->PSSetSamplers(0, 1, &psSampler_);
    D3D11_BUFFER_DESC constantsDesc{};
    if (psConstants_) psConstants_->GetDesc(&constantsDesc);
    // The binding counts as a window when it starts past constant 0 or covers fewer bytes than the
    // buffer. For a 4096-byte buffer, first 0 and count 256 is the whole buffer (plain call),
    // while count 64 covers 1024 bytes (windowed call).
    const bool window = psConstantsFirst_ != 0 || psConstantsCount_ * 16u < constantsDesc.ByteWidth;
    if (context1_ && psConstants_ && psConstantsCount_ != 0 && window) {
        context1_->PSSetConstantBuffers1(0, 1, &psConstants_, &psConstantsFirst_, &psConstantsCount_);
    } else {
        c->PSSetConstantBuffers(0, 1, &psConstants_);
    }
    c->SetPredication(predicate_.Get(), predicateValue_);

    // Releases come only after every rebind, while the saved pointers are still valid to pass.
    vs_.Release();
    hs_.Release();
    ds_.Release();
    gs_.Release();
    ps_.Release();
    for (auto& stage : views_) ReleaseAll(stage);
    ReleaseAll(csUavs_);
    ReleaseAll(targets_);
    ReleaseAll(uavs_);
    if (psSampler_) psSampler_->Release();
    if (psConstants_) psConstants_->Release();
    if (depthView_) depthView_->Release();
}

} // namespace kvgext
