// The wave bank's checks and the ADPCM decoder: the edge cases as one table, and a bank
// made by our own tool decoded against its source and the tool's reference decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "background/adpcm.hpp"
#include "background/music_volume.hpp"
#include "background/wave_bank.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian into four bytes already present at offset at. It never grows the vector.
void put32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t stereo_adpcm(uint32_t rate)
{
    // The low two bits hold the codec (1 here, while the PCM case uses 0), bits 2 up hold the
    // channel count, and bits 5 up hold the rate. The decoder reads the rate as 26 bits, so bit 31
    // is ignored.
    return 1 | 2 << 2 | rate << 5;
}

// A small bank: header, the entry table at 48, the wave data at 64 with the entry's data 8 bytes in.
struct BankLayout {
    uint32_t format = stereo_adpcm(44100);
    // The default is 72 zero bytes, one ADPCM block. Its 8 header bytes and 64 code bytes decode
    // to 65 stereo frames, which are the 260 PCM bytes of the one-block cases.
    Bytes data = Bytes(72);
    uint32_t entry_table = 48;
    uint32_t wave_data = 64;
    // Added to wave_data's 64, this puts the data at 72, right after the header and entry table.
    uint32_t data_offset = 8;
    std::optional<uint32_t> data_length;  // the data's size unless set
    std::size_t cut_to = SIZE_MAX;        // truncates the finished bank
    const char* signature = "WBND";
};

Bytes make_bank(const BankLayout& layout)
{
    // The header and entry table take 72 bytes: the signature at 0, the entry table's offset at 16
    // and the wave data's offset at 32.
    Bytes bank(64 + 8);
    std::memcpy(bank.data(), layout.signature, 4);
    put32(bank, 16, layout.entry_table);
    put32(bank, 32, layout.wave_data);
    // The entry holds format, data offset and data length at 4, 8 and 12 bytes in, so its last
    // field ends 16 bytes past entry_table.
    put32(bank, 48 + 4, layout.format);
    put32(bank, 48 + 8, layout.data_offset);
    put32(bank, 48 + 12, layout.data_length.value_or(uint32_t(layout.data.size())));
    bank.insert(bank.end(), layout.data.begin(), layout.data.end());
    // Padding to the minimum comes before the cut, so cut_to can still make a bank shorter than
    // the minimum to reach too_short.
    if (bank.size() < wave_bank_min_bytes) bank.resize(wave_bank_min_bytes);
    if (layout.cut_to < bank.size()) bank.resize(layout.cut_to);
    return bank;
}

// A block whose left and right headers and first code bytes are given.
Bytes block(int16_t left, uint8_t left_index, int16_t right, uint8_t right_index, Bytes left_codes = {},
            Bytes right_codes = {})
{
    // Each block starts with a 4-byte header per channel: the first sample little-endian, the step
    // index, then a byte set to 0xAA. The usable cases show that this byte is not checked.
    Bytes b(adpcm_block_bytes);
    b[0] = uint8_t(left), b[1] = uint8_t(uint16_t(left) >> 8), b[2] = left_index, b[3] = 0xAA;
    b[4] = uint8_t(right), b[5] = uint8_t(uint16_t(right) >> 8), b[6] = right_index, b[7] = 0xAA;
    // Left codes start at byte 8 and right codes at byte 12. Each group is 4 bytes per channel, so
    // the next left group begins at 16.
    std::copy(left_codes.begin(), left_codes.end(), b.begin() + 8);
    std::copy(right_codes.begin(), right_codes.end(), b.begin() + 12);
    return b;
}

int16_t sample_at(const Bytes& pcm, std::size_t frame, int channel)
{
    // PCM is interleaved 16-bit little-endian, 4 bytes per stereo frame, with channel 0 before
    // channel 1.
    const std::size_t at = 4 * frame + 2 * channel;
    return int16_t(uint16_t(pcm[at] | pcm[at + 1] << 8));
}

struct Sample {
    std::size_t frame;
    int channel;
    int16_t value;
};

struct EdgeCase {
    const char* name;
    std::function<void(BankLayout&)> edit;
    WaveBankCheck check;
    std::size_t pcm_bytes = 0;
    std::vector<Sample> samples = {};
};

// Each case edits the default layout and states the check's verdict, plus the PCM size and chosen
// samples for usable banks. In the step-index case, index 200 is clamped to 88. Code 1 adds step
// >> 3 plus step >> 2, that is 4095 + 8191 = 12286, and lowers the index to 87, whose step 29794
// adds 3724 + 7448 to reach 23458. Code 0xF at step 7 subtracts 0 + 1 + 3 + 7 = 11, so -32760
// would reach -32771 and clamps.
const EdgeCase edge_cases[] = {
    {"one block", [](BankLayout&) {}, WaveBankCheck::usable, 260},
    {"step index 200 decodes as 88 (step 32767, then 29794)",
     [](BankLayout& s) { s.data = block(0, 200, 0, 88, {0x11}, {0x11}); }, WaveBankCheck::usable, 260,
     {{1, 0, 12286}, {2, 0, 23458}, {1, 1, 12286}, {2, 1, 23458}}},
    {"code 0x8 with step 7 at -32768 stays there",
     [](BankLayout& s) { s.data = block(-32768, 0, 0, 0, {0x88}); }, WaveBankCheck::usable, 260,
     {{0, 0, -32768}, {1, 0, -32768}, {2, 0, -32768}}},
    {"code 0xF below -32768 clamps", [](BankLayout& s) { s.data = block(-32760, 0, 0, 0, {0xFF}); },
     WaveBankCheck::usable, 260, {{1, 0, -32768}}},
    {"code 0x7 at 32767 stays there", [](BankLayout& s) { s.data = block(0, 0, 32767, 0, {}, {0x77}); },
     WaveBankCheck::usable, 260, {{1, 1, 32767}, {2, 1, 32767}, {1, 0, 0}}},
    {"low nibble first, left then right bytes per group",
     [](BankLayout& s) {
         s.data = block(100, 0, -100, 0, {0x04, 0, 0, 0}, {0x0C, 0, 0, 0});
         s.data[16] = 0x04;  // group 1, first left byte: frames 9 and 10
     },
     WaveBankCheck::usable, 260,
     // code 4 at step 7 adds 7 (index to 2); code 0 at step 9 adds 9 >> 3 = 1 (index to 1), then
     // 8 >> 3 = 1 (index to 0) and nothing more until group 1 adds 7 again
     {{0, 0, 100}, {0, 1, -100}, {1, 0, 107}, {2, 0, 108}, {3, 0, 109}, {8, 0, 109}, {9, 0, 116}, {1, 1, -107},
      {2, 1, -106}}},
    {"143 bytes decode one block", [](BankLayout& s) { s.data.resize(143); }, WaveBankCheck::usable, 260},
    {"144 bytes decode two blocks", [](BankLayout& s) { s.data.resize(144); }, WaveBankCheck::usable, 520},
    {"71 bytes give empty PCM", [](BankLayout& s) { s.data.resize(71); }, WaveBankCheck::usable, 0},
    {"no data at all", [](BankLayout& s) { s.data.clear(); }, WaveBankCheck::usable, 0},
    {"103 bytes", [](BankLayout& s) { s.data.clear(), s.cut_to = 103; }, WaveBankCheck::too_short},
    {"104 bytes", [](BankLayout& s) { s.data.clear(), s.cut_to = 104; }, WaveBankCheck::usable, 0},
    {"lower-case wbnd", [](BankLayout& s) { s.signature = "wbnd"; }, WaveBankCheck::not_wave_bank},
    {"mono", [](BankLayout& s) { s.format = 1 | 1 << 2 | 44100 << 5; }, WaveBankCheck::not_stereo_adpcm},
    {"PCM", [](BankLayout& s) { s.format = 0 | 2 << 2 | 44100 << 5; }, WaveBankCheck::not_stereo_adpcm},
    {"rate 0", [](BankLayout& s) { s.format = stereo_adpcm(0); }, WaveBankCheck::no_sample_rate},
    {"bit 31 is not read", [](BankLayout& s) { s.format = stereo_adpcm(22050) | 0x80000000u; },
     WaveBankCheck::usable, 260},
    {"data one byte past the end", [](BankLayout& s) { s.data_length = 73; }, WaveBankCheck::data_outside_bank},
    {"offsets whose 32-bit sum wraps", [](BankLayout& s) { s.wave_data = 0xFFFFFFF8u, s.data_offset = 16; },
     WaveBankCheck::data_outside_bank},
    {"length near 2^32", [](BankLayout& s) { s.data_length = 0xFFFFFFFFu; }, WaveBankCheck::data_outside_bank},
    {"entry table past the end", [](BankLayout& s) { s.entry_table = 0xFFFFFFF0u; }, WaveBankCheck::entry_outside_bank},
    {"entry table's last field cut off", [](BankLayout& s) { s.data.clear(), s.entry_table = 104 - 15; },
     WaveBankCheck::entry_outside_bank},
};

TEST(WaveBank, EdgeCases)
{
    for (const EdgeCase& c : edge_cases) {
        SCOPED_TRACE(c.name);
        BankLayout layout;
        c.edit(layout);
        const Bytes bank = make_bank(layout);
        // Offsets that are in range only after a 32-bit wrap must be refused, as 0xFFFFFFF8 plus
        // 16 wraps to 8. Data of length 73 from byte 72 ends at 145 in a 144-byte bank. With no
        // data, the padded bank is 104 bytes, and an entry table at 89 ends one byte past it.
        EXPECT_EQ(check_wave_bank(bank), c.check);
        const auto music = decode_wave_bank(bank);
        // decode_wave_bank yields music exactly when the check says usable, so the two must agree
        // on every rule.
        ASSERT_EQ(music.has_value(), c.check == WaveBankCheck::usable);
        if (!music) continue;
        // The expected rate is the format's 26 bits from bit 5, which also confirms that bit 31 is
        // dropped.
        EXPECT_EQ(music->sample_rate, layout.format >> 5 & 0x03FFFFFF);
        ASSERT_EQ(music->pcm.size(), c.pcm_bytes);
        for (const Sample& s : c.samples)
            EXPECT_EQ(sample_at(music->pcm, s.frame, s.channel), s.value) << "frame " << s.frame << " channel " << s.channel;
    }
}

TEST(WaveBank, ReportsTheFirstEntry)
{
    BankLayout layout;
    layout.format = stereo_adpcm(32000);
    WaveBankEntry entry;
    ASSERT_EQ(check_wave_bank(make_bank(layout), &entry), WaveBankCheck::usable);
    EXPECT_EQ(entry.sample_rate, 32000u);
    // The reported offset is absolute, wave data 64 plus the entry's 8, and the length is the 72
    // data bytes.
    EXPECT_EQ(entry.data_offset, 72u);
    EXPECT_EQ(entry.data_length, 72u);
}

TEST(MusicVolume, SquaresTheSettingWithinFullScale)
{
    const struct {
        float setting, voice;
    } cases[] = {{0.6f, 0.36f}, {0.5f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1000.0f, 1.0f}, {1.5f, 1.0f},
                 {-0.5f, 0.0f}, {-1000.0f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
    // The volume is the setting squared after clamping to 0 through 1, so 0.6 gives 0.36. NaN
    // gives 0, and infinities clamp to the ends.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(music_voice_volume(c.setting), c.voice) << c.setting;
}

Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields no bytes, which the assertions on empty input then
    // report.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> samples_of(const Bytes& pcm)
{
    // Reads pairs of little-endian bytes as signed samples. An odd last byte is dropped.
    std::vector<int16_t> out(pcm.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = int16_t(uint16_t(pcm[2 * i] | pcm[2 * i + 1] << 8));
    return out;
}

TEST(WaveBank, DecodesOurToolsBankToItsSourceAndItsReferenceDecode)
{
    // The fixture directory comes from the environment. Without it the test fails rather than
    // skips.
    const char* dir = std::getenv("VANDRELS_WAVE_BANK_FIXTURE");
    ASSERT_NE(dir, nullptr);
    const Bytes bank = read_file(std::filesystem::path(dir) / "tune.xwb");
    const Bytes reference = read_file(std::filesystem::path(dir) / "reference.pcm");
    const std::vector<int16_t> source = samples_of(read_file(std::filesystem::path(dir) / "source.pcm"));
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(source.empty());

    const auto music = decode_wave_bank(bank);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->sample_rate, 44100u);
    // The decode must match the tool's reference byte for byte, not just approximately.
    EXPECT_TRUE(music->pcm == reference) << "bit-exact with the reference decode";

    // Within the codec's error: a clean tone survives 4-bit IMA ADPCM at better than 30 dB.
    const std::vector<int16_t> decoded = samples_of(music->pcm);
    // The decode may be longer than the source, and only the source's length is compared.
    ASSERT_GE(decoded.size(), source.size());
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        signal += double(source[i]) * source[i];
        error += double(source[i] - decoded[i]) * (source[i] - decoded[i]);
    }
    // This is the signal-to-noise ratio in decibels; above 30 dB means signal power exceeds error
    // power by more than 1000 times.
    EXPECT_GT(10 * std::log10(signal / error), 30.0);
}

}  // namespace
