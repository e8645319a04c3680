// Views on the game's textures: formats a shader can read or a pass can
// write, and a private copy where the game's texture cannot be bound as is.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <string>

namespace kvgext {

// Typeless formats read (and written) as their usual type; depth formats read as their depth.
DXGI_FORMAT ReadableFormat(DXGI_FORMAT format);
DXGI_FORMAT WritableFormat(DXGI_FORMAT format);

Microsoft::WRL::ComPtr<ID3D11Texture2D> AsTexture2D(ID3D11Resource* resource);

// A shader-resource view of one of the game's input textures. A texture that
// cannot be bound for reading, or a multisampled colour texture, is copied
// (resolved) into a texture of our own first.
class InputTexture {
public:
    enum class Result { ok, refused, failed };
    // What the shaders make of the texels: integer formats read as garbage
    // everywhere, and motion vectors need signed floats.
    enum class Holds { values, vectors };

    // refused: the texture cannot be read at all (the game's mistake); failed:
    // our own copy of it (or its view) could not be made. `error` says which.
    Result View(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Resource* resource, const char* what,
                Holds holds, Microsoft::WRL::ComPtr<ID3D11ShaderResourceView>& view, std::string& error);

private:
    Microsoft::WRL::ComPtr<ID3D11Texture2D> copy_;
};

// Where a pass writes the game's output area: a render-target view of the
// game's texture when the area is all of it, else of a texture of our own of
// the area's size that is copied into place afterwards.
class OutputTarget {
public:
    enum class Result { ok, refused, failed };

    // refused: the texture can never be written by us (multisampled, not a 2D
    // texture, a format without render-target support); failed: a resource of
    // ours could not be created.
    Result Bind(ID3D11Device* device, ID3D11Resource* output, UINT x, UINT y, UINT width, UINT height,
                Microsoft::WRL::ComPtr<ID3D11RenderTargetView>& view, std::string& error);
    // After the pass: copies the area from our texture when one was used.
    void Finish(ID3D11DeviceContext* context);

private:
    Microsoft::WRL::ComPtr<ID3D11Texture2D> target_;  // the game's texture
    Microsoft::WRL::ComPtr<ID3D11Texture2D> staging_; // ours, when needed
    bool throughStaging_ = false;
    UINT x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

} // namespace kvgext
