// The per-frame constants of the temporal upscaler's shaders, worked out from
// what the game hands to Execute. No system headers: also built natively.
#pragma once

#include <cstdint>

namespace kvgext {

// Same layout as the shaders' constant buffer "Frame".
struct FrameConstants {
    float sizes[4];
    float jitterScale[4];
    std::int32_t bases0[4];
    std::int32_t bases1[4];
    std::int32_t bases2[4];
    float motion[4];
    float switches[4];
    float tuning0[4];
    float tuning1[4];
    float depthRule[4];
};
static_assert(sizeof(FrameConstants) % 16 == 0);

struct Point2 {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct FrameDescription {
    std::uint32_t inputWidth = 0, inputHeight = 0;
    std::uint32_t outputWidth = 0, outputHeight = 0;
    std::uint32_t previousInputWidth = 0, previousInputHeight = 0; // 0: no previous frame
    Point2 colorBase, motionBase, depthBase, maskBase, outputBase;
    float jitterX = 0.0f, jitterY = 0.0f; // as the game gave them (input pixels)
    float jitterScaleX = 1.0f, jitterScaleY = 1.0f;
    float velocityScaleX = 1.0f, velocityScaleY = 1.0f;
    float exposure = 1.0f; // exposureScale times the exposure multiplier
    bool highResMotionVectors = false;
    bool exposureFromTexture = false;
    bool responsiveMask = false;
    bool historyValid = false;
    bool reversedDepth = false;    // 1 near, 0 far
    bool previousExposureKnown = false; // the previous frame left its exposure (with the locks)
    float sharpness = 0.5f; // 0 none .. 1 strongest
};

// Defaults of the reconstruction; the quality benchmark in tools/ is the judge of any change.
struct Tuning {
    float kernelRadius = 1.15f;     // output pixels: samples farther away do not count
    float maxHistoryFrames = 8.0f;
    // A disocclusion: something nearer stood there by more than this share of
    // the inverse distance, plus this many of the surface's own depth slopes.
    float depthTolerance = 0.02f;
    float depthSlopes = 4.0f;
    float clipSigmas = 1.5f;
    // A surface changed its brightness where its 3x3 mean luma (tonemapped)
    // moved by more than this share of the neighbourhood's luma range plus
    // this least step; by twice that its history is gone.
    float changeRangeShare = 0.5f;
    float changeLeast = 0.04f;
};

FrameConstants MakeFrameConstants(const FrameDescription& frame, const Tuning& tuning = {});

// Sharpening strength of a network model (VORX_NETWORK_MODEL_*): default, sharp, smooth.
float SharpnessForNetworkModel(std::uint32_t network);

} // namespace kvgext
