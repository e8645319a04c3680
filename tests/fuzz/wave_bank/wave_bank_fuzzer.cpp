// Any bytes as a wave bank: the checks and the decoder must stay inside the input (the
// sanitizers watch every read) and a usable bank decodes to 260 bytes per whole block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "background/adpcm.hpp"
#include "background/wave_bank.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bank(data, size);
    WaveBankEntry entry;
    const WaveBankCheck check = check_wave_bank(bank, &entry);
    const auto music = decode_wave_bank(bank);
    if (music.has_value() != (check == WaveBankCheck::usable)) std::abort();
    if (music) {
        if (entry.data_offset + entry.data_length > size) std::abort();
        if (music->sample_rate != entry.sample_rate || music->sample_rate == 0) std::abort();
        if (music->pcm.size() != entry.data_length / adpcm_block_bytes * adpcm_block_pcm_bytes) std::abort();
    }
    return 0;
}
