// The game developers' sample program, run as a separate process on picture
// files this test makes: the plain build on Wine's adapter, and a build whose
// device presents itself as a Korva GPU.
#include <gtest/gtest.h>
#include <wincodec.h>

#include <fstream>
#include <sstream>

#include "core/version_gate.hpp"
#include "upscaler_test_support.hpp"

namespace {

using namespace upscaler_test;

// Holds the child's exit code and everything it wrote to stdout and stderr. 0xFFFFFFFF marks a
// program that could not be started.
struct RunResult {
    DWORD exitCode = 0;
    std::string output;
};

RunResult RunProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& logPath)
{
    // The log handle is inheritable and CreateProcessW inherits handles, so the child writes its
    // stdout and stderr straight into the file. CREATE_ALWAYS empties the file on each run, so
    // output from different runs never mixes.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = log;
    startup.hStdError = log;
    // The program path is quoted as the first token so a path with spaces stays one argument.
    // CreateProcessW may write into the command-line buffer, hence data() on a non-const string.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    RunResult result;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, ExeFolder().c_str(),
                        &startup, &process)) {
        CloseHandle(log);
        result.exitCode = 0xFFFFFFFF;
        return result;
    }
    // If the two-minute wait runs out, GetExitCodeProcess reports STILL_ACTIVE, which fails every
    // caller's exit-code check.
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The parent's handle is closed before reading. The file is read in binary so line endings
    // pass through untranslated.
    CloseHandle(log);
    std::ifstream in(Narrow(logPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

class Wic {
public:
    Wic()
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    }
    // The factory is released before CoUninitialize, since COM objects must not outlive the
    // initialisation they were created under.
    ~Wic()
    {
        factory_.Reset();
        CoUninitialize();
    }

    // An ASSERT failure returns only from this void method and skips the rest of the encoding. The
    // calling test goes on, already marked failed.
    void Write(const std::wstring& path, const Rgba8Image& image, REFGUID container)
    {
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IWICBitmap> bitmap;
        ComPtr<IWICFormatConverter> converter;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        ASSERT_TRUE(SUCCEEDED(factory_->CreateStream(&stream)));
        ASSERT_TRUE(SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)));
        ASSERT_TRUE(SUCCEEDED(factory_->CreateEncoder(container, nullptr, &encoder)));
        ASSERT_TRUE(SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)));
        ASSERT_TRUE(SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)));
        ASSERT_TRUE(SUCCEEDED(frame->Initialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(frame->SetSize(image.width, image.height)));
        // SetPixelFormat may replace format with the nearest one the encoder supports. The
        // converter below uses that returned value, so its output matches what the frame accepts.
        ASSERT_TRUE(SUCCEEDED(frame->SetPixelFormat(&format)));
        // Rows are width * 4 bytes of 32-bit RGBA. The const_cast is there only because the call
        // takes a non-const buffer.
        ASSERT_TRUE(SUCCEEDED(factory_->CreateBitmapFromMemory(
            image.width, image.height, GUID_WICPixelFormat32bppRGBA, image.width * 4,
            static_cast<UINT>(image.pixels.size()), const_cast<BYTE*>(image.pixels.data()), &bitmap)));
        ASSERT_TRUE(SUCCEEDED(factory_->CreateFormatConverter(&converter)));
        ASSERT_TRUE(SUCCEEDED(converter->Initialize(bitmap.Get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                                    WICBitmapPaletteTypeCustom)));
        ASSERT_TRUE(SUCCEEDED(frame->WriteSource(converter.Get(), nullptr)));
        ASSERT_TRUE(SUCCEEDED(frame->Commit()));
        ASSERT_TRUE(SUCCEEDED(encoder->Commit()));
    }

    // Any failure returns the image as default-constructed, with no pixels read. Otherwise the
    // picture is converted to 32bppRGBA whatever the file held, matching the layout of the test
    // pattern it is compared with.
    Rgba8Image Read(const std::wstring& path)
    {
        Rgba8Image image;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory_->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) ||
            FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory_->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                         0.0, WICBitmapPaletteTypeCustom))) {
            return image;
        }
        converter->GetSize(&image.width, &image.height);
        // The product is taken in std::size_t, so width times height times 4 does not wrap in
        // 32-bit arithmetic.
        image.pixels.resize(std::size_t{image.width} * image.height * 4);
        converter->CopyPixels(nullptr, image.width * 4, static_cast<UINT>(image.pixels.size()), image.pixels.data());
        return image;
    }

private:
    ComPtr<IWICImagingFactory> factory_;
};

class SampleProgram : public testing::Test {
protected:
    TempFolder temp_{L"sample"};
    Wic wic_;
    Rgba8Image input_ = TestPattern(64, 36);
    std::wstring korvaBuild_ = ExeFolder() + L"\\vorx_upscale_image_korva.exe";
    std::wstring plainBuild_ = ExeFolder() + L"\\vorx_upscale_image.exe";
};

TEST_F(SampleProgram, UpscalesPicturesByThePresetOnAKorvaGpu)
{
    // The version 31.0.101.6553 goes into a DirectX registry entry keyed by the LUID of a freshly
    // created device's adapter.
    const std::uint64_t version = vorx::MakeDriverVersion(31, 0, 101, 6553);
    DirectXRegistryEntry driver(L"{vorx-sample-test}", AdapterLuid(CreateDevice().Get()), &version);
    struct Case {
        const wchar_t* preset;
        REFGUID inputContainer;
        const wchar_t* inputName;
        const wchar_t* outputName;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Sizes round to the nearest pixel. 64 x 1.7 = 108.8 gives 109 and 36 x 1.7 = 61.2 gives 61,
    // while 64 x 2.3 = 147.2 gives 147 and 36 x 2.3 = 82.8 gives 83. The numeric preset "101"
    // yields the 2.3 sizes, and "native-aa" keeps 64 x 36 while writing a BMP from a PNG input.
    const Case cases[] = {
        // 64 x 36 rendered at "quality" (1.7) becomes 109 x 61; at "performance" (2.3) 147 x 83.
        {L"quality", GUID_ContainerFormatPng, L"in.png", L"out.png", 109, 61},
        {L"101", GUID_ContainerFormatBmp, L"in.bmp", L"out.bmp", 147, 83},
        {L"native-aa", GUID_ContainerFormatPng, L"same.png", L"same_out.bmp", 64, 36},
    };
    for (const Case& c : cases) {
        const std::wstring in = temp_.Path() + L"\\" + c.inputName;
        const std::wstring out = temp_.Path() + L"\\" + c.outputName;
        wic_.Write(in, input_, c.inputContainer);
        // Both paths are quoted so each stays one argument. The same log file is reused and
        // emptied on every run.
        const RunResult run = RunProgram(korvaBuild_, L"\"" + in + L"\" \"" + out + L"\" " + c.preset,
                                         temp_.Path() + L"\\log.txt");
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find("upscaled 64x36 to " + std::to_string(c.width) + "x" + std::to_string(c.height)),
                  std::string::npos)
            << run.output;
        // The decoder detects the container from the file's content, so the third case's BMP
        // output reads back like the PNG ones.
        const Rgba8Image result = wic_.Read(out);
        ASSERT_EQ(result.width, c.width) << Narrow(c.preset);
        ASSERT_EQ(result.height, c.height) << Narrow(c.preset);
        // One frame, no history: close to a bilinear resize.
        EXPECT_LE(MeanDifference(result, BilinearReference(input_, c.width, c.height)), 24.0) << Narrow(c.preset);
    }
}

TEST_F(SampleProgram, ExplainsWhyItCannotRunOnAnotherVendorsGpu)
{
    const std::wstring in = temp_.Path() + L"\\in.png";
    wic_.Write(in, input_, GUID_ContainerFormatPng);
    const RunResult run = RunProgram(plainBuild_, L"\"" + in + L"\" \"" + temp_.Path() + L"\\out.png\"",
                                     temp_.Path() + L"\\log.txt");
    // The plain build must exit with 3 and explain the refusal, and it must create no output file.
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_NE(run.output.find("Vorx 2.0.2 cannot run here: the GPU is not a Korva GPU (-1)"), std::string::npos)
        << run.output;
    EXPECT_EQ(GetFileAttributesW((temp_.Path() + L"\\out.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SampleProgram, RefusesBadArguments)
{
    const std::wstring log = temp_.Path() + L"\\log.txt";
    // Exit code 1 is expected for a missing argument, for the numeric preset "107" and for the
    // unknown name "fastest". An unreadable input gives 2 with "cannot read" in the output.
    EXPECT_EQ(RunProgram(plainBuild_, L"only-one", log).exitCode, 1u);
    EXPECT_EQ(RunProgram(plainBuild_, L"a.png b.png 107", log).exitCode, 1u);
    EXPECT_EQ(RunProgram(plainBuild_, L"a.png b.png fastest", log).exitCode, 1u);
    const RunResult missing = RunProgram(plainBuild_, L"\"" + temp_.Path() + L"\\missing.png\" b.png", log);
    EXPECT_EQ(missing.exitCode, 2u);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

} // namespace
