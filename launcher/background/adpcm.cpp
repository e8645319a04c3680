/*
 * Decodes one stereo IMA ADPCM block. Each channel's four-byte header seeds a ChannelState and is
 * written out as frame 0, then ChannelState::next turns each 4-bit code into that channel's next
 * sample. The channels keep separate state but their codes are interleaved, so the output offsets
 * encode the layout.
 */
#include "background/adpcm.hpp"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<int16_t, adpcm_max_step_index + 1> step_table = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Codes 0 to 3 (sign bit ignored) lower the step index by one; 4 to 7 raise it by 2, 4, 6 or 8.
constexpr std::array<int8_t, 8> index_steps = {-1, -1, -1, -1, 2, 4, 6, 8};

// The decoded sample changes by step/8 plus the step fractions the code's bits select,
// computed with shifts so every decoder rounds the same way.
struct ChannelState {
    int sample;
    int index;

    // With index 8 (step 16) and code 11: diff = 2 + 8 + 4 = 14, bit 8 subtracts it, and the index
    // drops to 7. Both are clamped, so the next lookup stays in the table.
    int next(unsigned code)
    {
        const int step = step_table[index];
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        sample = std::clamp(code & 8 ? sample - diff : sample + diff, -32768, 32767);
        index = std::clamp(index + index_steps[code & 7], 0, adpcm_max_step_index);
        return sample;
    }
};

int16_t read_le16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

void store_le16(uint8_t* p, int value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
}  // namespace

void decode_adpcm_block(const uint8_t* block, uint8_t* out)
{
    ChannelState channels[2];
    for (int c = 0; c < 2; ++c) {
        // A header is the starting sample, the step index, and a fourth byte that is not read.
        const uint8_t* header = block + 4 * c;
        channels[c].sample = read_le16(header);
        channels[c].index = std::min<int>(header[2], adpcm_max_step_index);
        store_le16(out + 2 * c, channels[c].sample);
    }
    // Eight groups: four bytes of left codes, then four of right, low nibble first.
    for (int group = 0; group < 8; ++group) {
        const uint8_t* codes = block + 8 + 8 * group;
        // Group g fills frames 1 + 8g to 8 + 8g; code byte i gives the group's frames 2i and 2i +
        // 1, at byte 2c of each frame.
        uint8_t* frames = out + 4 * (1 + 8 * group);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 4; ++i) {
                const uint8_t byte = codes[4 * c + i];
                store_le16(frames + 4 * (2 * i) + 2 * c, channels[c].next(byte & 0x0F));
                store_le16(frames + 4 * (2 * i + 1) + 2 * c, channels[c].next(byte >> 4));
            }
        }
    }
}
