#include "background/picture_decode_win32.hpp"

#include "background/title_recording.hpp"
#include "shell/com_release_win32.hpp"

namespace {

// The whole file in one read: pictures are small, and the header can then be checked
// before the decoder sees a byte.
bool read_file(const std::filesystem::path& file, std::vector<uint8_t>& bytes)
{
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(handle, &size) && size.QuadPart > 0 && uint64_t(size.QuadPart) <= max_picture_file_bytes;
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size();
    }
    CloseHandle(handle);
    return ok;
}

// Turns `count` packed 3-byte blue-green-red pixels at the start of `pixels` into 4-byte
// pixels (BGRA, or RGBA when asked) with full alpha, in place: back to front, so no pixel
// is overwritten before it is read.
void widen_bgr(uint8_t* pixels, size_t count, bool rgba)
{
    const int red = rgba ? 0 : 2, blue = rgba ? 2 : 0;
    for (size_t i = count; i-- > 0;) {
        const uint8_t b = pixels[i * 3], g = pixels[i * 3 + 1], r = pixels[i * 3 + 2];
        uint8_t* p = pixels + i * 4;
        p[blue] = b;
        p[1] = g;
        p[red] = r;
        p[3] = 255;
    }
}

}  // namespace

IWICImagingFactory* create_imaging_factory()
{
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return nullptr;
    return factory;
}

bool decode_picture(IWICImagingFactory* factory, const std::filesystem::path& file, const GUID& format,
                    DecodedPicture& out)
{
    if (!factory) return false;
    std::vector<uint8_t> bytes;
    if (!read_file(file, bytes)) return false;
    // The recording is JPEG by definition. Anything else (a PNG, TIFF, GIF, BMP under the
    // same name) is undecodable: it never reaches a decoder chosen from its content, some of
    // which allocate the whole picture before its size could be checked.
    const auto size = jpeg_picture_size(bytes.data(), bytes.size());
    if (!size || !picture_size_sane(size->width, size->height)) return false;

    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT width = 0, height = 0;
    WICPixelFormatGUID source_format{};
    bool ok = SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()))) &&
              SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder)) &&
              SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
              SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
              picture_size_sane(width, height) && SUCCEEDED(frame->GetPixelFormat(&source_format));
    if (ok) {
        const size_t count = size_t(width) * height;
        out.pixels.resize(count * 4);
        if (IsEqualGUID(source_format, GUID_WICPixelFormat24bppBGR)) {
            // What JPEG decoders give for colour pictures. Widened here: the imaging
            // component's own converter costs as much again as the whole decode.
            ok = SUCCEEDED(frame->CopyPixels(nullptr, width * 3, UINT(count * 3), out.pixels.data()));
            if (ok) widen_bgr(out.pixels.data(), count, IsEqualGUID(format, GUID_WICPixelFormat32bppRGBA));
        } else {
            ok = SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
                 SUCCEEDED(converter->Initialize(frame, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                                 WICBitmapPaletteTypeCustom)) &&
                 SUCCEEDED(converter->CopyPixels(nullptr, width * 4, UINT(count * 4), out.pixels.data()));
        }
        if (ok) {
            out.width = width;
            out.height = height;
        }
    }
    release(converter);
    release(frame);
    release(decoder);
    release(stream);
    return ok;
}
