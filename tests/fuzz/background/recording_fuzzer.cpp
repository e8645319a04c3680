// info.txt and the JPEG header come from a file on disk: any bytes must give a count or a
// size (or nothing) without reading past what was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "background/title_recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    frame_count_from_info(std::string_view(reinterpret_cast<const char*>(data), size));
    // An exact-size copy, so any read beyond the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    if (const auto found = jpeg_picture_size(bytes.data(), bytes.size())) {
        if (found->width > 0xFFFF || found->height > 0xFFFF) std::abort();
    }
    return 0;
}
