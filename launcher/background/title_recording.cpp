#include "background/title_recording.hpp"

#include <cstdio>

namespace {
constexpr std::string_view frames_key = "frames=";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C library's unsigned conversion as far as this file needs it, minus its surprises:
// a sign or a value beyond 32 bits is no count at all.
uint32_t count_value(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size() || text[i] < '0' || text[i] > '9') return 0;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + uint64_t(text[i] - '0');
        if (value > UINT32_MAX) return 0;
    }
    return uint32_t(value);
}

uint16_t big_endian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Frame headers of every JPEG coding process; C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic conditioning) share the range but are not frames.
bool is_frame_header(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
}  // namespace

uint32_t frame_count_from_info(std::string_view text)
{
    uint32_t count = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= frames_key.size() && line.substr(0, frames_key.size()) == frames_key)
            count = count_value(line.substr(frames_key.size()));
    }
    return count;
}

uint32_t frame_index_at(int64_t elapsed_ns, uint32_t frame_count)
{
    if (frame_count == 0) return 0;
    const double seconds = elapsed_ns > 0 ? double(elapsed_ns) / 1e9 : 0.0;
    // Truncated to a whole picture, then taken modulo 2^32 like the loader's unsigned index.
    const auto picture = uint32_t(uint64_t(seconds * playback_rate));
    return picture % frame_count;
}

std::string picture_file_name(uint32_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "%05u.jpg", unsigned(index));
    return name;
}

bool picture_size_sane(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= max_picture_side && height <= max_picture_side;
}

bool looks_like_jpeg(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

std::optional<PictureSize> jpeg_picture_size(const uint8_t* data, size_t size)
{
    if (!looks_like_jpeg(data, size)) return std::nullopt;
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) return std::nullopt;  // segments follow each other without gaps
        while (at < size && data[at] == 0xFF) ++at;  // fill bytes
        if (at >= size) return std::nullopt;
        const uint8_t marker = data[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length follows
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
        if (at + 2 > size) return std::nullopt;
        const uint16_t length = big_endian16(data + at);
        if (length < 2) return std::nullopt;
        if (is_frame_header(marker)) {
            if (length < 7 || at + 7 > size) return std::nullopt;
            return PictureSize{big_endian16(data + at + 5), big_endian16(data + at + 3)};
        }
        at += length;
    }
    return std::nullopt;
}
