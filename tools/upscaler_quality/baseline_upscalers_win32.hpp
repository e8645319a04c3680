// The yardsticks of the quality benchmark, on the GPU: the plain bilinear
// resize that kvgext64.dll shipped before its temporal upscaler (same shader),
// and a bicubic (Catmull-Rom) resize. Both take the jitter out the way the
// library does and write a render target.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

namespace baseline {

enum class Filter { bilinear, bicubic };

class SpatialUpscaler {
public:
    SpatialUpscaler(ID3D11Device* device, Filter filter) : device_(device), filter_(filter) {}

    // Input area is the whole colour texture, output the whole target.
    bool Run(ID3D11ShaderResourceView* color, std::uint32_t inW, std::uint32_t inH, ID3D11RenderTargetView* output,
             std::uint32_t outW, std::uint32_t outH, float jitterX, float jitterY, std::string& error);

private:
    bool Ensure(std::string& error);

    ID3D11Device* device_;
    Filter filter_;
    Microsoft::WRL::ComPtr<ID3D11VertexShader> vs_;
    Microsoft::WRL::ComPtr<ID3D11PixelShader> ps_;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constants_;
    Microsoft::WRL::ComPtr<ID3D11RasterizerState> rasterizer_;
};

} // namespace baseline
