// Driving kvgext64.dll the way libvorx_dx11 does, on a real Direct3D 11
// device, with frames of the synthetic scene: shared by the quality benchmark
// and the upscaler's quality tests.
#pragma once

#include <d3d11.h>
#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <string>

#include "krva_abi.h"
#include "synthetic_scene.hpp"

namespace quality {

using Microsoft::WRL::ComPtr;

// Hardware device at feature level 11_0 (Wine: llvmpipe behind it); null when there is none.
ComPtr<ID3D11Device> CreateDevice();

struct DriverLibrary {
    HMODULE module = nullptr;
    PFN_KRVA_D3D11_CreateDeviceExtensionContext createExt = nullptr;
    PFN_KRVA_DestroyDeviceExtensionContext destroyExt = nullptr;
    PFN_KRVA_D3D11_VorxCreateContext create = nullptr;
    PFN_KRVA_D3D11_VorxDestroyContext destroy = nullptr;
    PFN_KRVA_D3D11_VorxInit init = nullptr;
    PFN_KRVA_D3D11_VorxExecute execute = nullptr;
    PFN_KRVA_D3D11_VorxGetInputResolution inputResolution = nullptr;
    PFN_KRVA_D3D11_VorxForceLegacyScaleFactors legacy = nullptr;
    PFN_KRVA_D3D11_VorxGetProfilingData profiling = nullptr;
    PFN_KRVA_D3D11_VorxSetScale setJitterScale = nullptr;
    PFN_KRVA_D3D11_VorxSetLoggingCallback setLogging = nullptr;

    bool Load(const std::wstring& path); // every entry point above, or false
};

// kvgext64.dll beside the running program.
std::wstring LibraryBesideProgram();

// One Vorx context of the driver library on a device.
class VorxContext {
public:
    VorxContext(const DriverLibrary& library, ID3D11Device* device);
    ~VorxContext();
    VorxContext(const VorxContext&) = delete;
    VorxContext& operator=(const VorxContext&) = delete;

    bool Ready() const { return driver_ != nullptr; }
    vorx_result_t Init(std::uint32_t outW, std::uint32_t outH, std::uint32_t preset, std::uint32_t flags = 0,
                       bool legacyScaleFactors = true);
    vorx_2d_t InputSize() const { return input_; }
    vorx_result_t Execute(const vorx_d3d11_execute_params_t& params);
    KrvaExtensionContext* Extension() const { return ext_; }
    krva_vorx_handle_t Driver() const { return driver_; }

private:
    const DriverLibrary& library_;
    KrvaExtensionContext* ext_ = nullptr;
    krva_vorx_handle_t driver_ = nullptr;
    vorx_2d_t input_{};
};

// The textures of one rendered frame at input resolution.
struct FrameTextures {
    ComPtr<ID3D11Texture2D> color, motion, depth;
    ComPtr<ID3D11ShaderResourceView> colorView;

    std::uint32_t width = 0, height = 0;
    bool hdr = false; // 32-bit float colour instead of 8-bit

    bool Create(ID3D11Device* device, std::uint32_t width, std::uint32_t height, bool floatColor = false);
    // The frame may be smaller than the textures: it fills their top-left corner.
    void Upload(ID3D11DeviceContext* context, const scene::InputFrame& frame);
    std::uint32_t InputWidth() const { return width; }
    std::uint32_t InputHeight() const { return height; }
};

// An 8-bit (or 32-bit float) RGBA output that can be rendered to and read back.
struct OutputTexture {
    ComPtr<ID3D11Texture2D> texture, staging;
    ComPtr<ID3D11RenderTargetView> view;
    std::uint32_t width = 0, height = 0;
    bool hdr = false;

    bool Create(ID3D11Device* device, std::uint32_t w, std::uint32_t h, bool floatFormat = false);
    scene::Picture Read(ID3D11DeviceContext* context);
};

// GPU time of what `work` submits, in milliseconds, from timestamp queries
// (disjoint-checked); negative when the clock was disjoint.
double GpuMilliseconds(ID3D11Device* device, const std::function<void()>& work);

// Waits until the GPU has done everything submitted so far.
void WaitIdle(ID3D11Device* device);

} // namespace quality
