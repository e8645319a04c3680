// Quality benchmark of kvgext64.dll's temporal upscaler against bilinear and
// bicubic resizes of the same jittered input frames (see README.md).
//
//   upscaler_quality_bench [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER]
//
// Prints a Markdown table: per scale and method the mean PSNR and SSIM
// against the supersampled truth after the warm-up frames, and the mean GPU
// time per frame; then the two ratios the library is held to.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baseline_upscalers_win32.hpp"
#include "quality_session_win32.hpp"
#include "synthetic_scene.hpp"

namespace {

struct Options {
    int frames = 120;
    int warmup = 16;
    std::uint32_t width = 512, height = 288;
    int samplesPerAxis = 4;
    std::string dump; // folder for the last frame's pictures (PPM)
};

struct Score {
    double psnr = 0.0, ssim = 0.0, gpuMs = 0.0;
    int scored = 0, timed = 0;
    void Add(const scene::Picture& picture, const scene::Picture& truth)
    {
        psnr += scene::Psnr(picture, truth);
        ssim += scene::Ssim(picture, truth);
        ++scored;
    }
    void Time(double ms)
    {
        if (ms < 0.0) return;
        gpuMs += ms;
        ++timed;
    }
};

struct Run {
    const char* name;
    float scale;
    std::uint32_t preset; // legacy table: 101 performance = 2.0, 103 quality = 1.5
    std::unique_ptr<quality::VorxContext> vorx;
    quality::FrameTextures input;
    quality::OutputTexture ours, bilinearOut, bicubicOut;
    std::unique_ptr<baseline::SpatialUpscaler> bilinear, bicubic;
    int jitterPhases = 0;
    Score scoreOurs, scoreBilinear, scoreBicubic;
};

void WritePpm(const std::string& path, const scene::Picture& p)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%u %u\n255\n", p.width, p.height);
    for (float v : p.rgb) std::fputc(static_cast<int>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f), f);
    std::fclose(f);
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--frames") && more) {
            o.frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--warmup") && more) {
            o.warmup = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--dump") && more) {
            o.dump = argv[++i];
        } else if (!std::strcmp(argv[i], "--spp") && more) {
            o.samplesPerAxis = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--size") && more) {
            unsigned w = 0, h = 0;
            if (std::sscanf(argv[++i], "%ux%u", &w, &h) != 2) return false;
            o.width = w;
            o.height = h;
        } else {
            return false;
        }
    }
    return o.frames > o.warmup && o.warmup >= 0 && o.samplesPerAxis > 0 && o.width >= 16 && o.height >= 16;
}

void PrintRow(const Run& run, const char* method, const Score& s)
{
    std::printf("| %s (%.1fx) | %s | %.2f | %.4f | %.3f |\n", run.name, run.scale, method, s.psnr / s.scored,
                s.ssim / s.scored, s.timed ? s.gpuMs / s.timed : -1.0);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: upscaler_quality_bench [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER]\n");
        return 1;
    }
    auto device = quality::CreateDevice();
    quality::DriverLibrary library;
    if (!device || !library.Load(quality::LibraryBesideProgram())) {
        std::fprintf(stderr, "no Direct3D 11 device or no kvgext64.dll beside the program\n");
        return 2;
    }
    quality::ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    scene::SceneOptions sceneOptions;
    sceneOptions.width = static_cast<float>(options.width);
    sceneOptions.height = static_cast<float>(options.height);

    Run runs[] = {{"Performance", 2.0f, VORX_QUALITY_SETTING_PERFORMANCE},
                  {"Quality", 1.5f, VORX_QUALITY_SETTING_QUALITY}};
    for (Run& run : runs) {
        run.vorx = std::make_unique<quality::VorxContext>(library, device.Get());
        if (!run.vorx->Ready() || run.vorx->Init(options.width, options.height, run.preset) != 0) {
            std::fprintf(stderr, "the driver library refused a context\n");
            return 3;
        }
        const vorx_2d_t in = run.vorx->InputSize();
        run.jitterPhases = static_cast<int>(8.0f * run.scale * run.scale + 0.5f);
        if (!run.input.Create(device.Get(), in.x, in.y) || !run.ours.Create(device.Get(), options.width, options.height) ||
            !run.bilinearOut.Create(device.Get(), options.width, options.height) ||
            !run.bicubicOut.Create(device.Get(), options.width, options.height)) {
            std::fprintf(stderr, "textures cannot be created\n");
            return 3;
        }
        run.bilinear = std::make_unique<baseline::SpatialUpscaler>(device.Get(), baseline::Filter::bilinear);
        run.bicubic = std::make_unique<baseline::SpatialUpscaler>(device.Get(), baseline::Filter::bicubic);
    }

    for (int frame = 0; frame < options.frames; ++frame) {
        const scene::Pose now = scene::PoseAt(sceneOptions, frame);
        const scene::Pose previous = scene::PoseAt(sceneOptions, frame > 0 ? frame - 1 : 0);
        const bool scored = frame >= options.warmup;
        scene::Picture truth;
        if (scored) truth = scene::RenderTruth(sceneOptions, now, options.samplesPerAxis);
        for (Run& run : runs) {
            const vorx_2d_t in = run.vorx->InputSize();
            float jx = 0.0f, jy = 0.0f;
            scene::HaltonJitter(frame, run.jitterPhases, jx, jy);
            run.input.Upload(context.Get(), scene::RenderInput(sceneOptions, now, previous, in.x, in.y, jx, jy));
            vorx_d3d11_execute_params_t exec{};
            exec.pColorTexture = run.input.color.Get();
            exec.pVelocityTexture = run.input.motion.Get();
            exec.pDepthTexture = run.input.depth.Get();
            exec.pOutputTexture = run.ours.texture.Get();
            exec.jitterOffsetX = jx;
            exec.jitterOffsetY = jy;
            exec.exposureScale = 1.0f;
            exec.resetHistory = frame == 0 ? 1 : 0;
            vorx_result_t result = 0;
            std::string error;
            const double oursMs = quality::GpuMilliseconds(device.Get(), [&] { result = run.vorx->Execute(exec); });
            const double bilinearMs = quality::GpuMilliseconds(device.Get(), [&] {
                run.bilinear->Run(run.input.colorView.Get(), in.x, in.y, run.bilinearOut.view.Get(), options.width,
                                  options.height, jx, jy, error);
            });
            const double bicubicMs = quality::GpuMilliseconds(device.Get(), [&] {
                run.bicubic->Run(run.input.colorView.Get(), in.x, in.y, run.bicubicOut.view.Get(), options.width,
                                 options.height, jx, jy, error);
            });
            if (result != 0 || !error.empty()) {
                std::fprintf(stderr, "frame %d: upscale failed (%d) %s\n", frame, result, error.c_str());
                return 4;
            }
            if (!scored) continue;
            run.scoreOurs.Time(oursMs);
            run.scoreBilinear.Time(bilinearMs);
            run.scoreBicubic.Time(bicubicMs);
            const scene::Picture ours = run.ours.Read(context.Get());
            const scene::Picture bilinear = run.bilinearOut.Read(context.Get());
            const scene::Picture bicubic = run.bicubicOut.Read(context.Get());
            run.scoreOurs.Add(ours, truth);
            run.scoreBilinear.Add(bilinear, truth);
            run.scoreBicubic.Add(bicubic, truth);
            if (!options.dump.empty() && frame + 1 == options.frames) {
                const std::string prefix = options.dump + "/" + run.name + "_";
                WritePpm(prefix + "truth.ppm", truth);
                WritePpm(prefix + "ours.ppm", ours);
                WritePpm(prefix + "bilinear.ppm", bilinear);
                WritePpm(prefix + "bicubic.ppm", bicubic);
            }
        }
    }

    std::printf("Output %ux%u, %d frames (%d scored after %d warm-up), truth %dx%d samples per pixel.\n\n",
                options.width, options.height, options.frames, options.frames - options.warmup, options.warmup,
                options.samplesPerAxis, options.samplesPerAxis);
    std::printf("| preset | method | PSNR dB | SSIM | GPU ms/frame |\n|---|---|---|---|---|\n");
    for (const Run& run : runs) {
        PrintRow(run, "kvgext64 temporal", run.scoreOurs);
        PrintRow(run, "bilinear", run.scoreBilinear);
        PrintRow(run, "bicubic", run.scoreBicubic);
    }
    std::printf("\n");
    for (const Run& run : runs) {
        const double gain = (run.scoreOurs.psnr - run.scoreBicubic.psnr) / run.scoreOurs.scored;
        const double ratio = run.scoreOurs.timed && run.scoreBilinear.timed && run.scoreBilinear.gpuMs > 0
                                 ? (run.scoreOurs.gpuMs / run.scoreOurs.timed) /
                                       (run.scoreBilinear.gpuMs / run.scoreBilinear.timed)
                                 : -1.0;
        std::printf("%s (%.1fx): PSNR over bicubic %+.2f dB (goal at 2x: >= +3 dB); GPU time / bilinear %.2fx (goal: <= 3x)\n",
                    run.name, run.scale, gain, ratio);
    }
    return 0;
}
