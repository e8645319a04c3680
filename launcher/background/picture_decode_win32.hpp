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

// Decodes the file to 32-bit pixels of `format` (GUID_WICPixelFormat32bppRGBA or ...BGRA).
// A size beyond max_picture_side, read from the JPEG header before anything is decoded
// and checked again on the decoder's frame, counts as undecodable: false, nothing allocated
// for it. On failure `out` holds nothing usable.
bool decode_picture(IWICImagingFactory* factory, const std::filesystem::path& file, const GUID& format,
                    DecodedPicture& out);

// The factory of the calling thread (COM initialised by the caller); null when there is none.
IWICImagingFactory* create_imaging_factory();
