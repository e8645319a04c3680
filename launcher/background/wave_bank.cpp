/*
 * Checks a wave bank's header and first entry against the bank's own length, then decodes that
 * entry block by block into PCM. decode_wave_bank runs check_wave_bank first and uses only the
 * offsets the check filled in, so every read in the decode loop falls inside bytes the check has
 * bounded. The bank is only read; the result owns its own PCM buffer.
 */
#include "background/wave_bank.hpp"

#include <cstring>

#include "background/adpcm.hpp"

namespace {
// Byte offsets: the first two point into the bank's header, the rest into an entry counted from
// the entry table's start; entry_fields_end is how many entry bytes the bounds check must find
// inside the bank.
constexpr uint32_t entry_table_field = 16;
constexpr uint32_t wave_data_field = 32;
constexpr uint32_t entry_format_field = 4;
constexpr uint32_t entry_data_offset_field = 8;
constexpr uint32_t entry_data_length_field = 12;
constexpr uint32_t entry_fields_end = 16;

// Format tag 1 (the console's ADPCM) with a channel count of 2, in the format's low five bits.
constexpr uint32_t stereo_console_adpcm = 1 | 2 << 2;

// The caller must ensure at + 4 does not pass the bank's end: the header fields lie below
// wave_bank_min_bytes, and entry fields lie below table + entry_fields_end, which is tested before
// any of them is read.
uint32_t read_le32(std::span<const uint8_t> bank, uint64_t at)
{
    const uint8_t* p = bank.data() + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

WaveBankCheck check_wave_bank(std::span<const uint8_t> bank, WaveBankEntry* entry)
{
    if (bank.size() < wave_bank_min_bytes) return WaveBankCheck::too_short;
    if (std::memcmp(bank.data(), "WBND", 4) != 0) return WaveBankCheck::not_wave_bank;

    // A damaged header may point the entry table anywhere; its fields are read only inside the bank.
    const uint64_t table = read_le32(bank, entry_table_field);
    if (table + entry_fields_end > bank.size()) return WaveBankCheck::entry_outside_bank;

    const uint32_t format = read_le32(bank, table + entry_format_field);
    if ((format & 0x1F) != stereo_console_adpcm) return WaveBankCheck::not_stereo_adpcm;
    const uint32_t rate = (format >> 5) & 0x03FFFFFF;
    if (rate == 0) return WaveBankCheck::no_sample_rate;

    // Summed in 64 bits: three 32-bit values cannot overflow there.
    const uint64_t data_offset = uint64_t(read_le32(bank, wave_data_field)) + read_le32(bank, table + entry_data_offset_field);
    const uint32_t data_length = read_le32(bank, table + entry_data_length_field);
    if (data_offset + data_length > bank.size()) return WaveBankCheck::data_outside_bank;

    if (entry) *entry = WaveBankEntry{rate, data_offset, data_length};
    return WaveBankCheck::usable;
}

std::optional<TitleMusic> decode_wave_bank(std::span<const uint8_t> bank)
{
    WaveBankEntry entry;
    if (check_wave_bank(bank, &entry) != WaveBankCheck::usable) return std::nullopt;

    TitleMusic music;
    music.sample_rate = entry.sample_rate;
    // Whole blocks only, so blocks * adpcm_block_bytes never exceeds data_length and the loop
    // reads only inside the range checked above.
    const std::size_t blocks = entry.data_length / adpcm_block_bytes;
    music.pcm.resize(blocks * adpcm_block_pcm_bytes);
    const uint8_t* block = bank.data() + entry.data_offset;
    uint8_t* out = music.pcm.data();
    for (std::size_t i = 0; i < blocks; ++i, block += adpcm_block_bytes, out += adpcm_block_pcm_bytes)
        decode_adpcm_block(block, out);
    return music;
}
