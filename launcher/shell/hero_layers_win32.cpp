// Renders the hero's still layers into textures with the GUI's own Direct3D 11 backend.
#include <d3d11.h>

#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "screens/hero_layers.hpp"
#include "shell/com_release_win32.hpp"
#include "shell/device_win32.hpp"

namespace {

// Draws one draw list into a new texture the size of area and returns its shader view as the
// texture id, or nullptr when there is no device, the area is empty or any creation fails; the
// caller owns the view and gives it back through release_layer. For example, an area from x 100 to
// 420 and y 50 to 230 makes a 320 by 180 texture.
ImTextureID render_layer(ImDrawList& list, const PixelRect& area) {
    ID3D11Device* device = graphics_device();
    ID3D11DeviceContext* context = graphics_context();
    if (!device || !context || area.empty()) return nullptr;

    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(area.x1 - area.x0);
    desc.Height = UINT(area.y1 - area.y0);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;  // the back buffer's format: the same rounding at every step
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* target = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture)) ||
        FAILED(device->CreateRenderTargetView(texture, nullptr, &target)) ||
        FAILED(device->CreateShaderResourceView(texture, nullptr, &view))) {
        release(view);
        release(target);
        release(texture);
        return nullptr;
    }

    ID3D11RenderTargetView* previous = nullptr;
    ID3D11DepthStencilView* previous_depth = nullptr;
    // OMGetRenderTargets adds a reference to each view it returns, so both are released once they
    // are bound again below.
    context->OMGetRenderTargets(1, &previous, &previous_depth);
    context->OMSetRenderTargets(1, &target, nullptr);
    const float transparent[4] = {0, 0, 0, 0};
    // The layer is cleared to transparent so pixels the list does not cover stay empty when the
    // texture is drawn over the page.
    context->ClearRenderTargetView(target, transparent);

    ImDrawData data;
    data.Valid = true;
    data.CmdLists.push_back(&list);
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    // Offsetting the display by the area's corner puts a vertex at area.min on the texture's pixel
    // 0,0.
    data.DisplayPos = area.min();
    data.DisplaySize = ImVec2(float(desc.Width), float(desc.Height));
    data.FramebufferScale = ImVec2(1, 1);
    data.OwnerViewport = ImGui::GetMainViewport();
    ImGui_ImplDX11_RenderDrawData(&data);

    context->OMSetRenderTargets(1, &previous, previous_depth);
    release(previous);
    release(previous_depth);
    release(target);
    release(texture);  // the view keeps it
    return ImTextureID(view);
}

// Releasing the view also lets the texture go, since render_layer kept no other reference to it.
void release_layer(ImTextureID texture) {
    if (texture) static_cast<ID3D11ShaderResourceView*>(texture)->Release();
}

// Colours in these layers are already multiplied by alpha, so the source is added whole and the
// destination scaled by one minus source alpha: a source of 0.5 with alpha 0.5 over a destination
// of 1.0 gives 0.5 + 0.5 = 1.0.
ID3D11BlendState* make_premultiplied_blend() {
    D3D11_BLEND_DESC desc = {};
    D3D11_RENDER_TARGET_BLEND_DESC& rt = desc.RenderTarget[0];
    rt.BlendEnable = TRUE;
    rt.SrcBlend = D3D11_BLEND_ONE;
    rt.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    rt.BlendOp = D3D11_BLEND_OP_ADD;
    rt.SrcBlendAlpha = D3D11_BLEND_ONE;
    rt.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    rt.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ID3D11BlendState* created = nullptr;
    graphics_device()->CreateBlendState(&desc, &created);
    return created;
}

// Pictures are drawn pixel for pixel; nearest sampling keeps a texture coordinate that
// is a hair off a texel's centre from mixing in the neighbour.
ID3D11SamplerState* make_nearest_sampler() {
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
    ID3D11SamplerState* created = nullptr;
    graphics_device()->CreateSamplerState(&desc, &created);
    return created;
}

void exact_pictures(const ImDrawList*, const ImDrawCmd*) {
    // Made on the first call and kept for the rest of the process; if creation fails, the
    // backend's own sampler stays bound.
    static ID3D11SamplerState* sampler = make_nearest_sampler();
    if (sampler) graphics_context()->PSSetSamplers(0, 1, &sampler);
}

void premultiplied_pictures(const ImDrawList* list, const ImDrawCmd* cmd) {
    static ID3D11BlendState* blend = make_premultiplied_blend();
    exact_pictures(list, cmd);
    // These blend settings read no blend factor, so its value does not matter.
    const float factor[4] = {0, 0, 0, 0};
    if (blend) graphics_context()->OMSetBlendState(blend, factor, 0xffffffff);
}

// Has static storage, so the pointer handed to set_layer_renderer stays valid until it is
// replaced.
const LayerRenderer direct3d_layers = {render_layer, release_layer, exact_pictures, premultiplied_pictures};

}  // namespace

void install_hero_layers() { set_layer_renderer(&direct3d_layers); }
