// Decoding one recorded picture with the Windows Imaging Component.
#pragma once

#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <filesystem>
#include <vector>

struct DecodedPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

// A picture file larger than this is not read at all.
constexpr uint64_t max_picture_file_bytes = 64ull << 20;

// Decodes the JPEG file to 32-bit pixels of `format` (GUID_WICPixelFormat32bppRGBA or
// ...BGRA). A file that does not start like a JPEG, or whose JPEG header gives no size or a
// size beyond max_picture_side, counts as undecodable before any decoder sees it: false,
// nothing allocated for it. The size is checked again on the decoder's frame. On failure
// `out` holds nothing usable.
bool decode_picture(IWICImagingFactory* factory, const std::filesystem::path& file, const GUID& format,
                    DecodedPicture& out);

// The factory of the calling thread (COM initialised by the caller); null when there is none.
IWICImagingFactory* create_imaging_factory();
