// HLSL of the temporal upscaler's three passes (compiled at run time):
//   VSMain        full-screen triangle
//   PSDilate      input resolution: nearest-depth motion vector and depth
//   PSAccumulate  output resolution: new history from this frame and the old one
//   PSOutput      output resolution: sharpened result into the game's texture
#pragma once

namespace kvgext {

extern const char kTemporalShaderSource[];

} // namespace kvgext
