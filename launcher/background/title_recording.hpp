// The recording the game leaves in the title folder: how many pictures it has, which one
// is due at a moment of the loop, and whether a picture's size is one we dare to decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number of pictures named by info.txt: the last line starting with "frames=" counts.
// A value that does not start with a digit (after blanks) or does not fit 32 bits gives 0,
// so a damaged count means no background rather than a guess.
uint32_t frame_count_from_info(std::string_view text);

// The loop plays at 30 pictures per second from the start of playback.
constexpr double playback_rate = 30.0;

// Index of the picture due `elapsed_ns` nanoseconds after playback started; 0 when the
// recording is empty.
uint32_t frame_index_at(int64_t elapsed_ns, uint32_t frame_count);

// "00000.jpg", "00001.jpg", ... ("%05u.jpg").
std::string picture_file_name(uint32_t index);

// Pictures larger than this on either side are not decoded: the recording is a file on
// disk, and a damaged or hostile one must not make the launcher allocate gigabytes.
constexpr uint32_t max_picture_side = 8192;
bool picture_size_sane(uint32_t width, uint32_t height);

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The size in the frame header of a JPEG file's first bytes (or all of them), without
// decoding anything; nothing when the bytes are not a JPEG or end before its frame header.
std::optional<PictureSize> jpeg_picture_size(const uint8_t* data, size_t size);

// Whether the bytes start like a JPEG file (its start-of-image marker).
bool looks_like_jpeg(const uint8_t* data, size_t size);
