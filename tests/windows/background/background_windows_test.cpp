// The background loader's life cycle under Wine: a thousand starts and stops leave no
// thread or handle behind, a second start leaves one loader, Remove ends it before the
// folder goes, a picture that claims 20000 x 20000 or is no JPEG at all is skipped without
// a large allocation, and a missing picture keeps the previous one up without retries.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "background/picture_decode_win32.hpp"
#include "background/title_background_win32.hpp"
#include "background/title_recording.hpp"
#include "gamefiles/paths.hpp"
#include "shell/launcher_state.hpp"
#include "title_scene_win32.hpp"

namespace fs = std::filesystem;

namespace {

int thread_count()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{sizeof entry};
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

DWORD handle_count()
{
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

SIZE_T peak_commit()
{
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakPagefileUsage;
}

std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG file of the size, one flat red, written by the imaging component's encoder.
std::string png_bytes(IWICImagingFactory* factory, UINT width, UINT height)
{
    const fs::path file = fs::temp_directory_path() / L"vandrels-picture.png";
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = pixels[i + 3] = 255;
    const bool ok = SUCCEEDED(factory->CreateStream(&stream)) &&
                    SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) &&
                    SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                    SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
                    SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
                    SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
                    IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
                    SUCCEEDED(frame->WritePixels(height, width * 4, UINT(pixels.size()), pixels.data())) &&
                    SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    EXPECT_TRUE(ok) << "PNG encoder";
    const std::string bytes = read_bytes(file);
    fs::remove(file);
    return bytes;
}

// The size in a PNG file's header, rewritten (with the header's checksum made right again).
std::string with_png_size(std::string png, uint32_t width, uint32_t height)
{
    if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) {
        ADD_FAILURE() << "no PNG header";
        return png;
    }
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    const uint32_t crc = crc32(reinterpret_cast<const uint8_t*>(png.data()) + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// The frame header's size fields of a JPEG file's bytes, rewritten.
std::string with_claimed_size(std::string jpeg, uint16_t width, uint16_t height)
{
    for (size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = uint8_t(jpeg[at + 1]);
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[at + 5] = char(height >> 8), jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8), jpeg[at + 8] = char(width);
            return jpeg;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

bool wait_for(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; !done(); waited += 5) {
        if (waited > ms) return false;
        Sleep(5);
    }
    return true;
}

class TitleBackground : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        std::error_code ignored;
        fs::remove_all(title_dir(), ignored);
        // Small pictures keep a thousand analyses quick; they are still analysed (64 x 64 and up).
        ASSERT_TRUE(record_title(title_dir(), 20, 192, 108));
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(title_dir(), ignored);
        CoUninitialize();
    }
    void TearDown() override { stop_title_background(state); }

    LauncherState state;
};

TEST_F(TitleBackground, AThousandStartsAndStopsLeaveNoThreadOrHandle)
{
    start_title_background(state);  // the first start loads the imaging component for good
    ASSERT_TRUE(wait_for([] { return title_pictures_handed_over() > 0; }));
    stop_title_background(state);
    const int threads = thread_count();
    const DWORD handles = handle_count();

    for (int i = 0; i < 1000; ++i) {
        start_title_background(state);
        ASSERT_TRUE(state.background_recorded);
        ASSERT_TRUE(title_loader_running());
        // Now and then the loader is caught in the middle of its work rather than at its start.
        if (i % 50 == 0) ASSERT_TRUE(wait_for([] { return title_pictures_handed_over() > 0; })) << i;
        stop_title_background(state);
        ASSERT_FALSE(title_loader_running());
        ASSERT_FALSE(state.background_recorded);
    }
    EXPECT_EQ(thread_count(), threads);
    EXPECT_LE(handle_count(), handles + 2) << "before: " << handles;
}

TEST_F(TitleBackground, StartingTwiceLeavesOneLoader)
{
    const int threads = thread_count();
    start_title_background(state);
    start_title_background(state);
    EXPECT_TRUE(title_loader_running());
    EXPECT_EQ(thread_count(), threads + 1);
    stop_title_background(state);
    EXPECT_EQ(thread_count(), threads);
}

TEST_F(TitleBackground, TheLoaderHandsOverOnePicturePerIndexAtMost)
{
    const auto started = std::chrono::steady_clock::now();
    start_title_background(state);
    ASSERT_TRUE(wait_for([] { return title_pictures_handed_over() > 0; }));
    Sleep(500);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The index moves 30 times a second and a picture is decoded only when it moved.
    EXPECT_LE(double(title_pictures_handed_over()), 30.0 * seconds + 1.0);
}

TEST_F(TitleBackground, RemoveEndsTheLoaderBeforeDeletingTheFolder)
{
    const fs::path saved = fs::temp_directory_path() / L"vandrels-background-copy";
    std::error_code ignored;
    fs::remove_all(saved, ignored);
    fs::copy(title_dir(), saved, fs::copy_options::recursive);

    start_title_background(state);
    ASSERT_TRUE(wait_for([] { return title_pictures_handed_over() > 0; }));
    remove_title_background(state);
    EXPECT_FALSE(title_loader_running());
    EXPECT_FALSE(state.background_recorded);
    EXPECT_EQ(state.background_frame, nullptr);
    EXPECT_FALSE(fs::exists(title_dir()));

    // Without a recording there is no background.
    start_title_background(state);
    EXPECT_FALSE(state.background_recorded);
    EXPECT_FALSE(title_loader_running());

    fs::copy(saved, title_dir(), fs::copy_options::recursive);
    fs::remove_all(saved, ignored);
}

TEST_F(TitleBackground, ACountOfZeroOrADamagedCountMeansNoBackground)
{
    const fs::path info = title_dir() / L"info.txt";
    const std::string original = read_bytes(info);
    for (const char* text : {"frames=0\r\n", "frames=x\r\n", "frames=4294967296\r\n", "frames=20\r\nframes=-1\r\n"}) {
        write_bytes(info, text);
        start_title_background(state);
        EXPECT_FALSE(state.background_recorded) << text;
        EXPECT_FALSE(title_loader_running()) << text;
    }
    write_bytes(info, original);
}

TEST_F(TitleBackground, PicturesDecodeInBothChannelOrders)
{
    IWICImagingFactory* factory = create_imaging_factory();
    ASSERT_NE(factory, nullptr);
    const fs::path file = title_dir() / L"frames" / L"00000.jpg";
    DecodedPicture bgra, rgba;
    ASSERT_TRUE(decode_picture(factory, file, GUID_WICPixelFormat32bppBGRA, bgra));
    ASSERT_TRUE(decode_picture(factory, file, GUID_WICPixelFormat32bppRGBA, rgba));
    factory->Release();
    ASSERT_EQ(bgra.pixels.size(), size_t(192) * 108 * 4);
    ASSERT_EQ(rgba.pixels.size(), bgra.pixels.size());
    size_t reddish = 0;
    for (size_t i = 0; i < bgra.pixels.size(); i += 4) {
        ASSERT_EQ(bgra.pixels[i], rgba.pixels[i + 2]) << i;
        ASSERT_EQ(bgra.pixels[i + 1], rgba.pixels[i + 1]) << i;
        ASSERT_EQ(bgra.pixels[i + 2], rgba.pixels[i]) << i;
        ASSERT_EQ(bgra.pixels[i + 3], 255) << i;
        reddish += rgba.pixels[i] > 150 && rgba.pixels[i + 2] < 80;
    }
    EXPECT_GT(reddish, 50u) << "the logo's red is in the red channel";
}

TEST_F(TitleBackground, APictureClaiming20000By20000IsSkippedWithoutALargeAllocation)
{
    IWICImagingFactory* factory = create_imaging_factory();
    ASSERT_NE(factory, nullptr);
    const fs::path sane = title_dir() / L"frames" / L"00000.jpg";
    const fs::path huge = fs::temp_directory_path() / L"vandrels-20000.jpg";
    write_bytes(huge, with_claimed_size(read_bytes(sane), 20000, 20000));

    DecodedPicture picture;
    ASSERT_TRUE(decode_picture(factory, sane, GUID_WICPixelFormat32bppBGRA, picture));
    EXPECT_EQ(picture.width, 192u);
    const SIZE_T peak = peak_commit();
    for (const GUID& format : {GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppRGBA})
        EXPECT_FALSE(decode_picture(factory, huge, format, picture));
    // 20000 x 20000 x 4 bytes would be 1.6 GB; nothing near even 64 MB may have been taken.
    EXPECT_LT(peak_commit() - peak, SIZE_T(64) << 20);

    // Just beyond the limit on one side is too large as well.
    write_bytes(huge, with_claimed_size(read_bytes(sane), 8193, 100));
    EXPECT_FALSE(decode_picture(factory, huge, GUID_WICPixelFormat32bppBGRA, picture));
    // Just within the limit the header passes: the decoder runs out of data and pads the
    // rest of the picture, so it comes out at the size the header claims.
    write_bytes(huge, with_claimed_size(read_bytes(sane), 8192, 100));
    EXPECT_TRUE(decode_picture(factory, huge, GUID_WICPixelFormat32bppBGRA, picture));
    EXPECT_EQ(picture.width, 8192u);
    EXPECT_EQ(picture.height, 100u);

    // The same picture as the first of a recording: the loader passes over it.
    const std::string first = read_bytes(sane);
    write_bytes(sane, read_bytes(huge));
    start_title_background(state);
    EXPECT_TRUE(state.background_recorded);
    Sleep(300);
    EXPECT_LT(peak_commit() - peak, SIZE_T(64) << 20);
    stop_title_background(state);
    write_bytes(sane, first);
    fs::remove(huge);
    factory->Release();
}

TEST_F(TitleBackground, AFileThatIsNoJpegIsUndecodableWhateverItsName)
{
    IWICImagingFactory* factory = create_imaging_factory();
    ASSERT_NE(factory, nullptr);
    const fs::path first = title_dir() / L"frames" / L"00000.jpg";
    const std::string original = read_bytes(first);
    const std::string png = png_bytes(factory, 100, 100);

    // A sound PNG under a JPEG's name: not decoded, although a PNG decoder could.
    write_bytes(first, png);
    DecodedPicture picture;
    EXPECT_FALSE(decode_picture(factory, first, GUID_WICPixelFormat32bppBGRA, picture));
    EXPECT_FALSE(decode_picture(factory, first, GUID_WICPixelFormat32bppRGBA, picture));

    // The same PNG claiming 20000 x 20000: no decoder sees it, so nothing allocates the
    // 1.6 GB such a picture would take.
    write_bytes(first, with_png_size(png, 20000, 20000));
    const SIZE_T peak = peak_commit();
    for (const GUID& format : {GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppRGBA})
        EXPECT_FALSE(decode_picture(factory, first, format, picture));
    EXPECT_LT(peak_commit() - peak, SIZE_T(64) << 20);

    // As the first picture of a recording: the analysis and the loader pass over it, and
    // the other pictures still play.
    start_title_background(state);
    EXPECT_TRUE(state.background_recorded);
    EXPECT_TRUE(wait_for([] { return title_pictures_handed_over() > 0; }));
    EXPECT_LT(peak_commit() - peak, SIZE_T(64) << 20);
    stop_title_background(state);

    write_bytes(first, original);
    factory->Release();
}

TEST_F(TitleBackground, AMissingPictureKeepsThePreviousOneAndIsNotRetriedWithinItsPeriod)
{
    const fs::path missing = title_dir() / L"frames" / L"00005.jpg";
    const std::string original = read_bytes(missing);
    fs::remove(missing);

    const auto started = std::chrono::steady_clock::now();
    start_title_background(state);
    // Two loops and a bit of the 20 pictures (2/3 s each): picture 5 is due three times.
    std::vector<int64_t> held;  // the slot's pictures in the order they came
    double seconds = 0.0;
    while ((seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()) < 1.5) {
        const int64_t index = title_slot_picture_index();
        if (held.empty() || held.back() != index) held.push_back(index);
        Sleep(1);
    }
    const uint64_t attempts = title_picture_decode_attempts(), handed = title_pictures_handed_over();
    stop_title_background(state);
    write_bytes(missing, original);

    ASSERT_GE(attempts, handed);
    const uint64_t failures = attempts - handed;
    EXPECT_GE(failures, 1u) << "picture 5 was due";
    // Once per period of its index: at most once per loop of the recording.
    EXPECT_LE(double(failures), seconds / (20 / 30.0) + 1.0);
    EXPECT_LE(double(attempts), 30.0 * seconds + 1.0);
    EXPECT_EQ(std::count(held.begin(), held.end(), 5), 0);
    ASSERT_GT(std::count(held.begin(), held.end(), 4), 0);
    // Picture 4 stays in the slot until a later one replaces it; the failure leaves it there.
    for (size_t i = 0; i + 1 < held.size(); ++i)
        if (held[i] == 4) EXPECT_GT(held[i + 1], 5) << i;
}

TEST_F(TitleBackground, AnInfoFileBeyondTheReadCapMeansNoBackground)
{
    const fs::path info = title_dir() / L"info.txt";
    const std::string original = read_bytes(info);
    constexpr size_t cap = size_t(1) << 20;
    // The cap falls inside the last line: "frames=20" would be read as "frames=2".
    std::string cut = std::string(cap - 10, '#') + "\r\n" + "frames=20\r\n";
    ASSERT_EQ(cut.compare(cap - 8, 8, "frames=2"), 0);
    // A sound count first, then more than a game ever writes.
    const std::string long_tail = "frames=20\r\n" + std::string(cap, '#') + "\r\n";
    for (const std::string& text : {cut, long_tail}) {
        write_bytes(info, text);
        start_title_background(state);
        EXPECT_FALSE(state.background_recorded) << text.size();
        EXPECT_FALSE(title_loader_running()) << text.size();
        stop_title_background(state);
    }
    // Just at the cap, the file is read whole.
    const std::string at_cap = std::string(cap - 13, '#') + "\r\n" + "frames=20\r\n";
    ASSERT_EQ(at_cap.size(), cap);
    write_bytes(info, at_cap);
    start_title_background(state);
    EXPECT_TRUE(state.background_recorded);
    stop_title_background(state);
    write_bytes(info, original);
}

TEST(TitleAnalysis, FindsThePromptOfTheStandInTitleScreen)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::error_code ignored;
    const fs::path saved = fs::temp_directory_path() / L"vandrels-background-small";
    fs::remove_all(saved, ignored);
    fs::rename(title_dir(), saved, ignored);
    ASSERT_TRUE(record_title(title_dir(), 10, 1280, 720));

    LauncherState state;
    start_title_background(state);
    const PixelBox prompt = title_prompt_rect();
    stop_title_background(state);
    // "PRESS START" is drawn at (120, 480), 40 pixels high; the margin is 14 pixels.
    EXPECT_LE(prompt.left, 120u - 14 + 6);  // the first letter starts a little right of its origin
    EXPECT_GE(prompt.left, 90u);
    EXPECT_LE(prompt.top, 480u - 14 + 10);
    EXPECT_GT(prompt.bottom, 500u);
    EXPECT_LT(prompt.right, 640u + 14);
    EXPECT_GT(prompt.right, 300u);

    fs::remove_all(title_dir(), ignored);
    fs::rename(saved, title_dir(), ignored);
    CoUninitialize();
}

}  // namespace
