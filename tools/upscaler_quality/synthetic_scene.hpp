// A synthetic moving scene with a known truth, for judging the upscaler: a
// flat procedural picture (fine lines, a checkerboard, rings, rows of
// text-like glyphs) under a panning and rotating camera, and a striped disc
// that moves in front of it and uncovers what lies behind.
//
// Positions are in output pixels with y downward. Motion vectors follow the
// library's convention: where the surface was in the previous frame minus
// where it is now. No system headers: also built natively.
#pragma once

#include <cstdint>
#include <vector>

namespace scene {

struct Pose {
    float angle = 0.0f; // camera rotation (radians)
    float panX = 0.0f, panY = 0.0f;
    float discX = 0.0f, discY = 0.0f, discAngle = 0.0f;
};

// How depth is written: linear (0.3 on the disc, 0.7 behind it), or
// hyperbolic from view distances (disc 3, ground 7 to 11 from top to bottom,
// near plane 0.1): standard (0 near, 1 at the far plane 1000) or reversed with
// an infinite far plane (1 near, 0 at infinity).
enum class DepthConvention { linear, hyperbolic, reversed };

struct SceneOptions {
    float width = 512.0f, height = 288.0f; // output pixels
    float panSpeedX = 1.3f, panSpeedY = 0.55f, turnSpeed = 0.004f;
    bool moving = true;    // false: camera and disc stand still
    bool disc = true;
    float discRadius = 46.0f;
    float discSpeed = 1.0f;
    float discTurnSpeed = 0.03f; // radians per frame
    DepthConvention depth = DepthConvention::linear;
    float hdrScale = 1.0f; // every colour times this (HDR runs)
};

Pose PoseAt(const SceneOptions& options, int frame);

struct Shade {
    float r, g, b;
    float depth;    // as SceneOptions::depth says
    float mvX, mvY; // output pixels, previous minus current
};

Shade ShadeAt(const SceneOptions& options, const Pose& now, const Pose& previous, float x, float y);

// Float RGB, rows packed.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<float> rgb;
};

// The truth: the mean of n x n stratified samples over each output pixel.
Picture RenderTruth(const SceneOptions& options, const Pose& pose, int samplesPerAxis);

// What a game renders at the input resolution: one sample per pixel at its
// centre plus the jitter (input pixels), with motion vectors in input pixels.
struct InputFrame {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 8-bit, clamped
    std::vector<float> rgbaFloat;    // unclamped (HDR)
    std::vector<float> motion;       // x, y pairs
    std::vector<float> depth;
};
InputFrame RenderInput(const SceneOptions& options, const Pose& now, const Pose& previous, std::uint32_t width,
                       std::uint32_t height, float jitterX, float jitterY);

// Halton (2, 3) point `index` (from 1) of a sequence of `length`, centred: -0.5 to 0.5.
void HaltonJitter(int index, int length, float& x, float& y);

// Quality of `picture` against `truth` (both RGB 0..1), optionally in a
// rectangle only: PSNR in dB over RGB, SSIM on luma (11x11 Gaussian, sigma 1.5).
struct Rect {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1/y1 exclusive; all 0: everything
};
double Psnr(const Picture& picture, const Picture& truth, Rect area = {});
double Ssim(const Picture& picture, const Picture& truth);
double MeanAbsoluteError(const Picture& picture, const Picture& truth, Rect area = {});

} // namespace scene
