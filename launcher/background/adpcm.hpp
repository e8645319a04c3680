// The console's stereo ADPCM: IMA ADPCM codes in 72-byte blocks of 65 frames each.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t adpcm_block_bytes = 72;
constexpr std::size_t adpcm_block_frames = 65;
constexpr std::size_t adpcm_block_pcm_bytes = adpcm_block_frames * 2 * sizeof(int16_t);  // 260
constexpr int adpcm_max_step_index = 88;

// Decodes one block into 65 interleaved stereo frames of 16-bit little-endian samples
// (260 bytes at out). The header's step index is trusted only up to the table's end.
void decode_adpcm_block(const uint8_t* block, uint8_t* out);
