// The recording's count, the picture due at a moment of the loop, picture names, and the
// size read from a JPEG header before anything is decoded.
#include <gtest/gtest.h>

#include <vector>

#include "background/title_recording.hpp"

namespace {

// Each row pairs an info text with the count read from it. Only a line starting exactly with
// lower-case frames= counts, and the last such line decides: if it is empty, signed, non-numeric
// or above 4294967295, the count is 0 even when an earlier line was valid. Blanks after the equals
// sign, leading zeros and text after the digits are accepted.
TEST(FrameCount, LastFramesLineWinsAndDamagedValuesMeanNoBackground) {
    const struct {
        const char* info;
        uint32_t count;
    } cases[] = {
        {"frames=600\r\n", 600},
        {"frames=12\nframes=30\n", 30},
        {"width=1280\nframes=90\nheight=720\n", 90},
        {"frames=5", 5},
        {"frames=  42 seconds", 42},
        {"frames=\t7\r", 7},
        {"frames=0042", 42},
        {"frames=4294967295", 4294967295u},
        {"", 0},
        {"fps=30\n", 0},
        {"frames=", 0},
        {"frames=abc", 0},
        {"frames=-5", 0},
        {"frames=+5", 0},
        {"frames=4294967296", 0},
        {"frames=99999999999999999999", 0},
        {"frames=12\nframes=x\n", 0},
        {"frames=12\nframes=\n", 0},
        {"frames=x\nframes=12\n", 12},
        {"Frames=5\n", 0},
        {" frames=5\n", 0},
        {"frame=5\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_count_from_info(c.info), c.count) << '"' << c.info << '"';
}

TEST(FrameIndex, ThirtyPicturesASecondLoopingOverTheCount) {
    constexpr int64_t s = 1'000'000'000;
    EXPECT_EQ(frame_index_at(0, 600), 0u);
    // At 30 pictures a second the index is the number of whole 1/30 s periods elapsed. 33,333,333
    // ns times 30 is 999,999,990, still short of a second, while 33,333,334 ns gives
    // 1,000,000,020, so picture 1 starts there.
    EXPECT_EQ(frame_index_at(33'333'333, 600), 0u);
    EXPECT_EQ(frame_index_at(33'333'334, 600), 1u);
    EXPECT_EQ(frame_index_at(s, 600), 30u);
    EXPECT_EQ(frame_index_at(19'990'000'000, 600), 599u);
    // 600 pictures last 20 seconds: picture 0 follows picture 599.
    EXPECT_EQ(frame_index_at(20 * s - 1'000'000, 600), 599u);
    EXPECT_EQ(frame_index_at(20 * s, 600), 0u);
    EXPECT_EQ(frame_index_at(20 * s + 40'000'000, 600), 1u);
    // 65 s is 1950 periods, and 1950 modulo 600 is 150.
    EXPECT_EQ(frame_index_at(65 * s, 600), 150u);
    // A one-picture loop, an empty count and a time before zero each give picture 0.
    EXPECT_EQ(frame_index_at(7 * s, 1), 0u);
    EXPECT_EQ(frame_index_at(7 * s, 0), 0u);
    EXPECT_EQ(frame_index_at(-s, 600), 0u);
}

// The walk covers one loop in 1 ms steps and counts an index whenever it differs from the index 1
// ms earlier. Each of the 600 must be counted exactly once, so no picture is skipped or shown in
// two separate stretches.
TEST(FrameIndex, EveryPictureOfALoopIsDueOnce) {
    std::vector<int> due(600, 0);
    for (int64_t t = 0; t < 20'000'000'000; t += 1'000'000) {
        const uint32_t index = frame_index_at(t, 600);
        ASSERT_LT(index, 600u);
        if (t == 0 || index != frame_index_at(t - 1'000'000, 600)) ++due[index];
    }
    for (int i = 0; i < 600; ++i) EXPECT_EQ(due[i], 1) << i;
}

TEST(PictureName, FiveDigitsAtLeast) {
    // Numbers are zero-padded to five digits, and wider numbers keep all their digits.
    EXPECT_EQ(picture_file_name(0), "00000.jpg");
    EXPECT_EQ(picture_file_name(599), "00599.jpg");
    EXPECT_EQ(picture_file_name(123456), "123456.jpg");
}

TEST(PictureSize, SaneUpTo8192OnEachSide) {
    // Both sides must lie from 1 to 8192 inclusive.
    EXPECT_TRUE(picture_size_sane(1, 1));
    EXPECT_TRUE(picture_size_sane(8192, 8192));
    EXPECT_FALSE(picture_size_sane(8193, 720));
    EXPECT_FALSE(picture_size_sane(1280, 8193));
    EXPECT_FALSE(picture_size_sane(20000, 20000));
    EXPECT_FALSE(picture_size_sane(0, 720));
}

// A JPEG's head: start of image, an APP0 segment, optional tables, then a frame header.
std::vector<uint8_t> jpeg_head(uint8_t frame_marker, uint16_t width, uint16_t height, bool tables = true) {
    // The 20 bytes are start of image plus a 16-byte APP0 segment whose length field counts its
    // own two bytes.
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    if (tables) b.insert(b.end(), {0xFF, 0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00});  // a fill byte, then a short DHT
    // The frame header's length of 17 covers the length itself, the precision byte 8, height
    // before width (each big-endian), the component count and three 3-byte component entries.
    b.insert(b.end(), {0xFF, frame_marker, 0x00, 0x11, 0x08, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                       uint8_t(width), 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    // A scan header follows, so the parser meets a segment after the frame header.
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08});
    return b;
}

TEST(JpegHeader, SizeComesFromTheFrameHeader) {
    // The size is read the same way whichever of these four frame markers opens the header.
    for (const uint8_t marker : {0xC0, 0xC1, 0xC2, 0xC9}) {
        const auto head = jpeg_head(marker, 1280, 720);
        const auto size = jpeg_picture_size(head.data(), head.size());
        ASSERT_TRUE(size) << int(marker);
        EXPECT_EQ(size->width, 1280u);
        EXPECT_EQ(size->height, 720u);
    }
    // This head has no tables. 20000 fits the 16-bit fields, so the header still yields a size,
    // and only picture_size_sane rejects it.
    const auto huge = jpeg_head(0xC0, 20000, 20000, false);
    const auto size = jpeg_picture_size(huge.data(), huge.size());
    ASSERT_TRUE(size);
    EXPECT_FALSE(picture_size_sane(size->width, size->height));
}

TEST(JpegHeader, NoSizeWithoutAWholeFrameHeader) {
    const auto head = jpeg_head(0xC0, 1280, 720);
    // Every cut short of the frame header's size fields gives nothing, never a read beyond.
    for (size_t cut = 0; cut < 36; ++cut) {
        const std::vector<uint8_t> part(head.begin(), head.begin() + cut);
        EXPECT_FALSE(jpeg_picture_size(part.data(), part.size())) << cut;
    }
    // With the tables, the frame marker sits at bytes 27 and 28 and the width's low byte at 35.
    // That makes 36 the first length holding both sizes.
    EXPECT_TRUE(jpeg_picture_size(head.data(), 36));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The PNG signature fails the JPEG check, and no size is read from it.
    EXPECT_FALSE(looks_like_jpeg(png.data(), png.size()));
    EXPECT_FALSE(jpeg_picture_size(png.data(), png.size()));

    // A scan segment before any frame header gives no size.
    const std::vector<uint8_t> scan_first = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(jpeg_picture_size(scan_first.data(), scan_first.size()));
    // A byte other than 0xFF where the next marker should start ends the search, even though a
    // frame header follows.
    const std::vector<uint8_t> gap = {0xFF, 0xD8, 0x00, 0xFF, 0xC0, 0x00, 0x11, 8, 2, 0xD0, 5, 0};
    EXPECT_FALSE(jpeg_picture_size(gap.data(), gap.size()));
    // A segment length of 0 is shorter than the two bytes the length field itself takes, so the
    // head is rejected before the frame marker that follows.
    const std::vector<uint8_t> zero_length = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xC0};
    EXPECT_FALSE(jpeg_picture_size(zero_length.data(), zero_length.size()));
}

}  // namespace
