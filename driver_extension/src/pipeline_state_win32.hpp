// The game's pipeline state on the immediate context: everything our passes
// set or that would change what our draws do (hull, domain and geometry
// shaders, predication, unordered-access views of the output merger) is taken
// before the passes, cleared, and put back afterwards. So are the
// compute shader's unordered-access views and the shader-resource views of
// every stage: a texture of the game's still bound for writing there would
// make Direct3D unbind our reading of it, and binding the output for our
// passes would drop the game's views of it for good.
#pragma once

#include <d3d11.h>
#include <d3d11_1.h>
#include <wrl/client.h>

namespace kvgext {

class SavedPipeline {
public:
    explicit SavedPipeline(ID3D11DeviceContext* context);
    ~SavedPipeline(); // puts everything back
    SavedPipeline(const SavedPipeline&) = delete;
    SavedPipeline& operator=(const SavedPipeline&) = delete;

    // Unbinds the stages our draws do not use.
    void ClearUnusedStages();

    static constexpr UINT kShaderResources = 12; // pixel-shader slots our passes use

private:
    template <typename Shader>
    struct Stage {
        Microsoft::WRL::ComPtr<Shader> shader;
        ID3D11ClassInstance* instances[256] = {};
        UINT instanceCount = 256;
        void Release();
    };

    ID3D11DeviceContext* context_;
    D3D11_PRIMITIVE_TOPOLOGY topology_{};
    Microsoft::WRL::ComPtr<ID3D11InputLayout> layout_;
    Stage<ID3D11VertexShader> vs_;
    Stage<ID3D11HullShader> hs_;
    Stage<ID3D11DomainShader> ds_;
    Stage<ID3D11GeometryShader> gs_;
    Stage<ID3D11PixelShader> ps_;
    // Shader-resource views of each stage: VS, HS, DS, GS, PS, CS.
    static constexpr int kStages = 6;
    ID3D11ShaderResourceView* views_[kStages][D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11UnorderedAccessView* csUavs_[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};
    ID3D11SamplerState* psSampler_ = nullptr;
    ID3D11Buffer* psConstants_ = nullptr;
    // Direct3D 11.1: the game may bind a window of a larger buffer there.
    Microsoft::WRL::ComPtr<ID3D11DeviceContext1> context1_;
    UINT psConstantsFirst_ = 0, psConstantsCount_ = 0;
    Microsoft::WRL::ComPtr<ID3D11RasterizerState> rasterizer_;
    UINT viewportCount_ = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
    D3D11_VIEWPORT viewports_[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE]{};
    Microsoft::WRL::ComPtr<ID3D11BlendState> blend_;
    float blendFactor_[4]{};
    UINT sampleMask_ = 0;
    Microsoft::WRL::ComPtr<ID3D11DepthStencilState> depth_;
    UINT stencilRef_ = 0;
    ID3D11RenderTargetView* targets_[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depthView_ = nullptr;
    ID3D11UnorderedAccessView* uavs_[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};
    Microsoft::WRL::ComPtr<ID3D11Predicate> predicate_;
    BOOL predicateValue_ = FALSE;
};

} // namespace kvgext
