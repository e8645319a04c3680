#include "temporal_constants.hpp"

#include <cmath>

namespace kvgext {
namespace {

constexpr float kPi = 3.14159265f;

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

FrameConstants MakeFrameConstants(const FrameDescription& f, const Tuning& tuning)
{
    FrameConstants c{};
    c.sizes[0] = static_cast<float>(f.inputWidth);
    c.sizes[1] = static_cast<float>(f.inputHeight);
    c.sizes[2] = static_cast<float>(f.outputWidth);
    c.sizes[3] = static_cast<float>(f.outputHeight);
    // A NaN jitter (the runtime lets it through) counts as none.
    c.jitterScale[0] = Finite(f.jitterX * f.jitterScaleX, 0.0f);
    c.jitterScale[1] = Finite(f.jitterY * f.jitterScaleY, 0.0f);
    const float ratioX = c.sizes[2] / c.sizes[0];
    const float ratioY = c.sizes[3] / c.sizes[1];
    c.jitterScale[2] = ratioX;
    c.jitterScale[3] = ratioY;
    c.bases0[0] = f.colorBase.x;
    c.bases0[1] = f.colorBase.y;
    c.bases0[2] = f.motionBase.x;
    c.bases0[3] = f.motionBase.y;
    c.bases1[0] = f.depthBase.x;
    c.bases1[1] = f.depthBase.y;
    c.bases1[2] = f.maskBase.x;
    c.bases1[3] = f.maskBase.y;
    c.bases2[0] = f.outputBase.x;
    c.bases2[1] = f.outputBase.y;
    const bool previous = f.previousInputWidth != 0 && f.previousInputHeight != 0;
    c.bases2[2] = static_cast<std::int32_t>(previous ? f.previousInputWidth : f.inputWidth);
    c.bases2[3] = static_cast<std::int32_t>(previous ? f.previousInputHeight : f.inputHeight);
    c.motion[0] = Finite(f.velocityScaleX, 1.0f);
    c.motion[1] = Finite(f.velocityScaleY, 1.0f);
    c.motion[2] = f.exposure > 0.0f && std::isfinite(f.exposure) ? f.exposure : 1.0f;
    c.motion[3] = f.highResMotionVectors ? 1.0f : 0.0f;
    c.switches[0] = f.historyValid ? 1.0f : 0.0f;
    c.switches[1] = f.historyValid && previous && !f.highResMotionVectors ? 1.0f : 0.0f;
    c.switches[2] = f.exposureFromTexture ? 1.0f : 0.0f;
    c.switches[3] = f.responsiveMask ? 1.0f : 0.0f;
    // Sample weight (1 - d^2 / R^2)^2 for a sample d output pixels from the centre.
    const float radius2 = tuning.kernelRadius * tuning.kernelRadius;
    c.tuning0[0] = 1.0f / radius2;
    // One frame's samples cover the output with density 1 / (ratioX * ratioY)
    // per pixel, and the kernel integrates to pi R^2 / 3: weights are counted in
    // frames, so that the history limit is in frames.
    c.tuning0[1] = 3.0f * ratioX * ratioY / (kPi * radius2);
    c.tuning0[2] = tuning.maxHistoryFrames;
    // Output-resolution vectors find uncovered ground by the previous frame's vectors.
    c.tuning0[3] = f.historyValid && previous && f.highResMotionVectors ? 1.0f : 0.0f;
    c.tuning1[0] = tuning.clipSigmas;
    c.tuning1[1] = f.sharpness;
    c.tuning1[2] = tuning.changeRangeShare;
    c.tuning1[3] = tuning.changeLeast;
    c.depthRule[0] = f.reversedDepth ? 1.0f : 0.0f;
    c.depthRule[1] = tuning.depthTolerance;
    c.depthRule[2] = tuning.depthSlopes;
    c.depthRule[3] = f.previousExposureKnown ? 1.0f : 0.0f;
    return c;
}

float SharpnessForNetworkModel(std::uint32_t network)
{
    switch (network) {
    case 1: return 0.8f;  // sharp
    case 2: return 0.0f;  // smooth
    default: return 0.5f;
    }
}

} // namespace kvgext
