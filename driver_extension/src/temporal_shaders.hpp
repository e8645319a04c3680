// HLSL of the temporal upscaler's passes (compiled at run time):
//   VSMain        full-screen triangle
//   PSPrepare     input resolution: YCoCg colour, colour box, nearest-depth motion vector and depth
//   PSAccumulate  output resolution: new history from this frame and the old one, and
//                 the sharpened result into the game's texture
#pragma once

namespace kvgext {

extern const char kTemporalShaderSource[];

} // namespace kvgext
