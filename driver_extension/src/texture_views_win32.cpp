/*
 * Turns the game's textures into forms the upscaler's shaders can use. InputTexture::View takes a
 * 2D input and refuses integer formats, non-float motion vectors and multisampled depth. When the
 * texture cannot be sampled directly, because it lacks shader-resource binding or is multisampled,
 * View copies or resolves it into a cached single-sampled texture that it keeps between frames.
 * OutputTarget::Bind returns a render target view either on the game's output or on a cached
 * intermediate texture, and Finish must follow the draw so it can copy that intermediate back. The
 * format helpers map typeless and depth formats to viewable ones.
 */
#include "texture_views_win32.hpp"

using Microsoft::WRL::ComPtr;

namespace kvgext {
namespace {

// Compares only size, format and bind flags, since the cached textures' other fields are always
// the same.
bool SameShape(ID3D11Texture2D* texture, const D3D11_TEXTURE2D_DESC& want)
{
    if (texture == nullptr) return false;
    D3D11_TEXTURE2D_DESC have{};
    texture->GetDesc(&have);
    return have.Width == want.Width && have.Height == want.Height && have.Format == want.Format &&
           have.BindFlags == want.BindFlags;
}

// Covers both depth formats and their typeless storage formats, so a multisampled texture of
// either kind is refused.
bool IsDepthFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_R32G8X24_TYPELESS: return true;
    default: return false;
    }
}

// The typeless format a depth format's texture must have had to be copied into a readable one.
DXGI_FORMAT CopyFormat(DXGI_FORMAT format)
{
    // A D32_FLOAT texture is copied into R32_TYPELESS, which ReadableFormat then views as
    // R32_FLOAT; every other format is copied as itself.
    switch (format) {
    case DXGI_FORMAT_D32_FLOAT: return DXGI_FORMAT_R32_TYPELESS;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return DXGI_FORMAT_R24G8_TYPELESS;
    case DXGI_FORMAT_D16_UNORM: return DXGI_FORMAT_R16_TYPELESS;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT: return DXGI_FORMAT_R32G8X24_TYPELESS;
    default: return format;
    }
}

// Our passes write floats: an integer target would receive garbage.
bool IsIntegerFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_UINT: case DXGI_FORMAT_R32G32B32A32_SINT:
    case DXGI_FORMAT_R32G32B32_UINT: case DXGI_FORMAT_R32G32B32_SINT:
    case DXGI_FORMAT_R16G16B16A16_UINT: case DXGI_FORMAT_R16G16B16A16_SINT:
    case DXGI_FORMAT_R32G32_UINT: case DXGI_FORMAT_R32G32_SINT:
    case DXGI_FORMAT_R10G10B10A2_UINT:
    case DXGI_FORMAT_R8G8B8A8_UINT: case DXGI_FORMAT_R8G8B8A8_SINT:
    case DXGI_FORMAT_R16G16_UINT: case DXGI_FORMAT_R16G16_SINT:
    case DXGI_FORMAT_R32_UINT: case DXGI_FORMAT_R32_SINT:
    case DXGI_FORMAT_R8G8_UINT: case DXGI_FORMAT_R8G8_SINT:
    case DXGI_FORMAT_R16_UINT: case DXGI_FORMAT_R16_SINT:
    case DXGI_FORMAT_R8_UINT: case DXGI_FORMAT_R8_SINT: return true;
    default: return false;
    }
}

bool IsFloatFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT: case DXGI_FORMAT_R32_FLOAT: case DXGI_FORMAT_R16_FLOAT: return true;
    default: return false;
    }
}

} // namespace

// Typeless colour formats are read as UNORM or FLOAT, and depth formats through their depth
// channel alone. For example, D24_UNORM_S8_UINT becomes R24_UNORM_X8_TYPELESS, leaving the stencil
// unread. Any other format is returned unchanged.
DXGI_FORMAT ReadableFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_TYPELESS: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_TYPELESS: return DXGI_FORMAT_B8G8R8A8_UNORM;
    case DXGI_FORMAT_B8G8R8X8_TYPELESS: return DXGI_FORMAT_B8G8R8X8_UNORM;
    case DXGI_FORMAT_R10G10B10A2_TYPELESS: return DXGI_FORMAT_R10G10B10A2_UNORM;
    case DXGI_FORMAT_R16G16B16A16_TYPELESS: return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case DXGI_FORMAT_R32G32B32A32_TYPELESS: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case DXGI_FORMAT_R16G16_TYPELESS: return DXGI_FORMAT_R16G16_FLOAT;
    case DXGI_FORMAT_R32G32_TYPELESS: return DXGI_FORMAT_R32G32_FLOAT;
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT: return DXGI_FORMAT_R32_FLOAT;
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_D16_UNORM: return DXGI_FORMAT_R16_UNORM;
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT: return DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS;
    default: return format;
    }
}

// For this set of formats it differs from ReadableFormat only on R16_TYPELESS, which is written as
// R16_FLOAT instead of being read as R16_UNORM.
DXGI_FORMAT WritableFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R16G16_TYPELESS: return DXGI_FORMAT_R16G16_FLOAT;
    case DXGI_FORMAT_R32G32_TYPELESS: return DXGI_FORMAT_R32G32_FLOAT;
    case DXGI_FORMAT_R32_TYPELESS: return DXGI_FORMAT_R32_FLOAT;
    case DXGI_FORMAT_R16_TYPELESS: return DXGI_FORMAT_R16_FLOAT;
    default: return ReadableFormat(format);
    }
}

// Returns an empty pointer when resource is null or is not a 2D texture, which is why the
// QueryInterface result is not checked.
ComPtr<ID3D11Texture2D> AsTexture2D(ID3D11Resource* resource)
{
    ComPtr<ID3D11Texture2D> texture;
    if (resource != nullptr) {
        resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(texture.GetAddressOf()));
    }
    return texture;
}

InputTexture::Result InputTexture::View(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Resource* resource,
                                        const char* what, Holds holds, ComPtr<ID3D11ShaderResourceView>& view,
                                        std::string& error)
{
    ComPtr<ID3D11Texture2D> texture = AsTexture2D(resource);
    if (!texture) {
        error = std::string("the ") + what + " texture is not a 2D texture";
        return Result::refused;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    const bool multisampled = desc.SampleDesc.Count > 1;
    // The checks below run on the format the view will use, so a typeless texture is judged by
    // what ReadableFormat makes of it.
    const DXGI_FORMAT readAs = ReadableFormat(desc.Format);
    if (IsIntegerFormat(readAs)) {
        error = std::string("the ") + what + " texture has an integer format; give a float or normalised one";
        return Result::refused;
    }
    // Motion vectors must be able to hold negative values, so only the formats IsFloatFormat lists
    // are accepted.
    if (holds == Holds::vectors && !IsFloatFormat(readAs)) {
        error = std::string("the ") + what + " texture's format is not a signed float format (R16G16_FLOAT or "
                                             "R32G32_FLOAT, for example)";
        return Result::refused;
    }
    if (multisampled && IsDepthFormat(desc.Format)) {
        error = std::string("the ") + what + " texture is multisampled; depth cannot be resolved";
        return Result::refused;
    }
    if ((desc.BindFlags & D3D11_BIND_SHADER_RESOURCE) == 0 || multisampled) {
        D3D11_TEXTURE2D_DESC copy{};
        copy.Width = desc.Width;
        copy.Height = desc.Height;
        copy.MipLevels = 1;
        copy.ArraySize = 1;
        copy.Format = CopyFormat(desc.Format);
        copy.SampleDesc.Count = 1;
        copy.Usage = D3D11_USAGE_DEFAULT;
        copy.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // copy_ is reused for as long as the game's texture keeps the same size and format.
        if (!SameShape(copy_.Get(), copy)) {
            copy_.Reset();
            if (FAILED(device->CreateTexture2D(&copy, nullptr, &copy_))) {
                copy_.Reset();
                error = std::string("no room for a copy of the ") + what + " texture";
                return Result::failed;
            }
        }
        if (multisampled) {
            // The resolve uses the readable format, which is compatible with the typeless format
            // of the copy.
            context->ResolveSubresource(copy_.Get(), 0, texture.Get(), 0, ReadableFormat(desc.Format));
        } else {
            // A null box copies the whole first subresource.
            context->CopySubresourceRegion(copy_.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
        }
        texture = copy_;
    }
    // Records whether the view is being made on our own copy, which decides how a failure is
    // reported below.
    const bool ours = texture.Get() == copy_.Get();
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
    // Taken from the game's description, and it also fits the copy, because CopyFormat produced
    // the typeless format this one views.
    srv.Format = ReadableFormat(desc.Format);
    srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv.Texture2D.MipLevels = 1;
    if (FAILED(device->CreateShaderResourceView(texture.Get(), &srv, &view))) {
        // On the game's texture its format is to blame; on our copy, we are.
        if (ours) {
            error = std::string("no view of our copy of the ") + what + " texture";
            return Result::failed;
        }
        error = std::string("the ") + what + " texture's format cannot be read by a shader";
        return Result::refused;
    }
    return Result::ok;
}

OutputTarget::Result OutputTarget::Bind(ID3D11Device* device, ID3D11Resource* output, UINT x, UINT y, UINT width,
                                        UINT height, ComPtr<ID3D11RenderTargetView>& view, std::string& error)
{
    // Stored before any check so that Finish works with this frame's values; after a refusal,
    // throughStaging_ is false and Finish only releases target_.
    target_ = AsTexture2D(output);
    throughStaging_ = false;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (!target_) {
        error = "the output texture is not a 2D texture";
        return Result::refused;
    }
    D3D11_TEXTURE2D_DESC desc{};
    target_->GetDesc(&desc);
    if (desc.SampleDesc.Count > 1) {
        error = "the output texture is multisampled; give a single-sampled texture";
        return Result::refused;
    }
    const DXGI_FORMAT format = WritableFormat(desc.Format);
    UINT support = 0;
    // Capability is checked on the format the view will be written through.
    if (IsIntegerFormat(format) || FAILED(device->CheckFormatSupport(format, &support)) ||
        (support & D3D11_FORMAT_SUPPORT_RENDER_TARGET) == 0) {
        error = "the output texture's format cannot be written by the GPU";
        return Result::refused;
    }
    D3D11_RENDER_TARGET_VIEW_DESC rtv{};
    rtv.Format = format;
    rtv.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    // Our pass also writes the history, and the targets of one draw must have one size.
    if ((desc.BindFlags & D3D11_BIND_RENDER_TARGET) != 0 && x == 0 && y == 0 && desc.Width == width &&
        desc.Height == height && SUCCEEDED(device->CreateRenderTargetView(target_.Get(), &rtv, &view))) {
        // The fast path writes straight into the game's texture, used only when it is a render
        // target written whole from the origin.
        return Result::ok;
    }
    // Not a render target (an unordered-access or plain texture), or only part
    // of it is ours to write: a texture of ours of the area's size, copied over.
    D3D11_TEXTURE2D_DESC staging{};
    staging.Width = width;
    staging.Height = height;
    staging.MipLevels = 1;
    staging.ArraySize = 1;
    // Keeps the game's own format so that Finish can copy between the two textures.
    staging.Format = desc.Format;
    staging.SampleDesc.Count = 1;
    staging.Usage = D3D11_USAGE_DEFAULT;
    staging.BindFlags = D3D11_BIND_RENDER_TARGET;
    // The intermediate is reused while the area's size and the format stay the same.
    if (!SameShape(staging_.Get(), staging)) {
        staging_.Reset();
        if (FAILED(device->CreateTexture2D(&staging, nullptr, &staging_))) {
            error = "no room for the output's intermediate texture";
            return Result::failed;
        }
    }
    if (FAILED(device->CreateRenderTargetView(staging_.Get(), &rtv, &view))) {
        error = "the output's intermediate texture cannot be written";
        return Result::failed;
    }
    // Marks the output for Finish to copy back.
    throughStaging_ = true;
    return Result::ok;
}

void OutputTarget::Finish(ID3D11DeviceContext* context)
{
    if (throughStaging_) {
        // With x = 100, y = 50 and a 1280x720 area, the whole intermediate lands at (100, 50) in
        // the game's texture.
        const D3D11_BOX area{0, 0, 0, width_, height_, 1};
        context->CopySubresourceRegion(target_.Get(), 0, x_, y_, 0, staging_.Get(), 0, &area);
    }
    // Drops the reference to the game's texture once the frame is done.
    target_.Reset();
}

} // namespace kvgext
