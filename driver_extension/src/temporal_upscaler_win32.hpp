// The temporal upscaler of one Vorx context, on the device's immediate context.
//
// Each frame runs two full-screen pixel-shader passes:
//   1. prepare (input resolution): each pixel's colour after the exposure and a
//      reversible tonemap, in YCoCg; the colour box of its 3x3 neighbourhood;
//      the motion vector of the nearest surface around it and that depth; its
//      3x3 mean luma, against the previous frame's there (a surface that
//      changed its brightness loses its history);
//   2. accumulate and output (output resolution, three targets): this frame's
//      jittered samples, weighted by their distance to each output pixel,
//      blended with the history reprojected along the motion vectors
//      (Catmull-Rom), clipped to the colour box, dropped where the depth shows
//      a disocclusion or the responsive mask asks for it, into the new history;
//      and the same, lightly sharpened with the history filter's outer taps,
//      out of YCoCg, the tonemap and the exposure, into the game's texture;
//      and the locks of thin features, with the frame's exposure.
// History lives at output resolution in two textures used in turn; it is
// cleared when the game resets it, on Init and when the output size changes.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

#include "temporal_constants.hpp"
#include "texture_views_win32.hpp"

namespace kvgext {

// -4 for the game's textures we cannot use, -1000 for our own failures.
enum class Outcome { ok, refused, failed };

struct TemporalInputs {
    ID3D11Resource* color = nullptr;
    ID3D11Resource* velocity = nullptr;
    ID3D11Resource* depth = nullptr;    // null with output-resolution motion vectors
    ID3D11Resource* exposure = nullptr; // null unless the exposure comes from a texture
    ID3D11Resource* mask = nullptr;     // null unless a responsive mask is given
    ID3D11Resource* output = nullptr;
};

class TemporalUpscaler {
public:
    explicit TemporalUpscaler(ID3D11Device* device) : device_(device) {}

    // Compiles the shaders (once per process and kind of motion vectors) and
    // makes this device's objects of them: done at Init, so that the first
    // frame does not wait for it.
    Outcome Prepare(bool vectorsAtOutput, std::string& error);

    // The next frame starts from this frame's samples alone.
    void ResetHistory() { historyValid_ = false; }
    bool HistoryValid() const { return historyValid_; }

    // `frame` gives sizes, bases, jitter and the rest; its historyValid and
    // previousInput fields are filled in here.
    Outcome Run(const TemporalInputs& inputs, FrameDescription frame, std::string& error);

private:
    Outcome EnsureTargets(std::uint32_t inW, std::uint32_t inH, std::uint32_t outW, std::uint32_t outH,
                          std::string& error);

    struct Target {
        Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
        Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> read;
        Microsoft::WRL::ComPtr<ID3D11RenderTargetView> write;
    };
    bool MakeTarget(Target& target, std::uint32_t width, std::uint32_t height, DXGI_FORMAT format);

    ID3D11Device* device_;
    Microsoft::WRL::ComPtr<ID3D11VertexShader> vertexShader_;
    Microsoft::WRL::ComPtr<ID3D11PixelShader> prepareShader_, accumulateShader_;
    Microsoft::WRL::ComPtr<ID3D11Buffer> constants_;
    Microsoft::WRL::ComPtr<ID3D11RasterizerState> rasterizer_;
    Microsoft::WRL::ComPtr<ID3D11SamplerState> sampler_;
    bool vectorsAtOutput_ = false; // the kind of motion vectors the shaders were made for
    Target history_[2];
    Target locks_[2]; // output resolution, used in turn with the history: locks of thin features, and the exposure
    Target dilated_[2]; // nearest-depth motion vector, depth, 3x3 mean luma and range: this frame's and the previous
    Target prepared_, boxMin_, boxMax_;
    int current_ = 0;
    bool historyValid_ = false;
    bool previousDilatedValid_ = false;
    std::uint32_t historyWidth_ = 0, historyHeight_ = 0;
    // The input-resolution textures only grow, so that dynamic resolution keeps
    // the previous frame's depth; the area each frame used is kept apart.
    std::uint32_t dilatedWidth_ = 0, dilatedHeight_ = 0;
    std::uint32_t previousInputWidth_ = 0, previousInputHeight_ = 0;
    InputTexture color_, velocity_, depth_, exposure_, mask_;
    OutputTarget output_;
};

} // namespace kvgext
