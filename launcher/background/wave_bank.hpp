// The title music's wave bank: the checks a bank must pass and the decode of its
// first entry into 16-bit stereo PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Why a bank gives no music, in the order the checks are made.
enum class WaveBankCheck {
    usable,
    too_short,           // fewer than 104 bytes
    not_wave_bank,       // does not start with "WBND" (case matters)
    entry_outside_bank,  // the entry table's first entry lies past the bank's end
    not_stereo_adpcm,    // the first entry is not two-channel console ADPCM
    no_sample_rate,      // its rate field is 0
    data_outside_bank,   // its sound data reaches past the bank's end
};

constexpr std::size_t wave_bank_min_bytes = 104;

struct WaveBankEntry {
    uint32_t sample_rate = 0;
    uint64_t data_offset = 0;  // from the start of the bank
    uint32_t data_length = 0;
};

struct TitleMusic {
    std::vector<uint8_t> pcm;  // 16-bit little-endian samples, left and right interleaved
    uint32_t sample_rate = 0;
};

// Checks the bank; on success fills entry (when given) with its first entry.
WaveBankCheck check_wave_bank(std::span<const uint8_t> bank, WaveBankEntry* entry = nullptr);

// The first entry decoded, or none when the bank fails a check. Sound data shorter than
// one block gives empty PCM with the bank's rate; a trailing partial block is dropped.
std::optional<TitleMusic> decode_wave_bank(std::span<const uint8_t> bank);
