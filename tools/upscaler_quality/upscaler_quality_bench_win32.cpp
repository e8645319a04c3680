// Quality benchmark of kvgext64.dll's temporal upscaler (see
// driver_extension/README.md), all in one run: the library beside the
// program, the library as it was at the yardstick commit (yardstick/), a
// bilinear and a bicubic resize of the same jittered frames, and a plain
// temporal accumulation of them on the CPU.
//
//   upscaler_quality_bench [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER] [--only NAMES]
//
// --only runs just the runs whose names hold one of the comma-separated words
// (for trying a change quickly; the goals line then means nothing).
// Prints Markdown tables: per preset scale and method the mean PSNR (whole
// frame, the moving object, ground uncovered in the last 8 frames), SSIM, the
// first frame after a reset and GPU time per frame; flicker on a still scene;
// hyperbolic and reversed depth; an HDR run; then the goals.
#include <algorithm>
#include <cmath>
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

// Command-line settings with their defaults. ParseOptions accepts them only if at least one frame
// is left after the warm-up, the truth has at least one sample per axis, and both sides are at
// least 16 pixels.
struct Options {
    int frames = 120;
    int warmup = 16;
    std::uint32_t width = 512, height = 288;
    int samplesPerAxis = 4;
    std::string dump; // folder for the last frame's pictures (PPM)
    std::string only; // comma-separated words; empty: every run
};

// Returns true when `only` is empty or any comma-separated word of it occurs in the run's name.
// Example: only "Bal,HDR" and name "Balanced": the first word is "Bal", which is found, so the
// result is true. Empty words, from ",," or a trailing comma, are skipped. The loop stops once
// `start` passes the string's end after the last word.
bool Chosen(const Options& o, const std::string& runName)
{
    if (o.only.empty()) return true;
    std::size_t start = 0;
    while (start <= o.only.size()) {
        const std::size_t end = std::min(o.only.find(',', start), o.only.size());
        const std::string word = o.only.substr(start, end - start);
        if (!word.empty() && runName.find(word) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

// The order of this enum indexes kMethodNames, the outputs, scores and last pictures of each run,
// and the per-frame timing array. kMethods is the count, five. Dumped pictures are named by this
// index.
enum Method { kOurs, kYardstick, kAccumulation, kBilinear, kBicubic, kMethods };
const char* const kMethodNames[kMethods] = {"kvgext64 temporal", "kvgext64 before (a24046a)", "plain accumulation (CPU)",
                                            "bilinear", "bicubic"};

// Per-pixel choice of the pixels a score is taken over.
using Mask = std::vector<std::uint8_t>;

// PSNR over the pixels the mask selects, or over all pixels when the mask is null. Returns -1 when
// nothing is selected, so Mean::Add drops that frame. An error at or below 1e-12 is capped at 120
// dB. Example: a mean squared error of 0.001 gives 10 log10(1000) = 30 dB.
double PsnrOver(const scene::Picture& p, const scene::Picture& truth, const Mask* mask)
{
    double sum = 0.0;
    std::size_t count = 0;
    const std::size_t n = std::size_t{truth.width} * truth.height;
    for (std::size_t i = 0; i < n; ++i) {
        if (mask && !(*mask)[i]) continue;
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(p.rgb[i * 3 + c]) - truth.rgb[i * 3 + c];
            sum += d * d;
        }
        count += 3;
    }
    if (count == 0) return -1.0;
    const double mse = sum / static_cast<double>(count);
    return mse <= 1e-12 ? 120.0 : 10.0 * std::log10(1.0 / mse);
}

// Running mean that ignores negative values, so the -1 "no value" results of PsnrOver and the -1
// timings of CPU methods never enter it. Value is -1 when nothing was added.
struct Mean {
    double sum = 0.0;
    int n = 0;
    void Add(double v)
    {
        if (v < 0.0) return;
        sum += v;
        ++n;
    }
    double Value() const { return n ? sum / n : -1.0; }
};

// One method's results in one run. firstFrame is the PSNR of frame 0, the reset frame, taken even
// during the warm-up. Every other score counts only scored frames.
struct Score {
    Mean psnr, ssim, disc, uncovered, gpuMs, flicker;
    double firstFrame = -1.0;
};

// The plain temporal accumulation: each frame's bilinear resize blended into
// the previous result fetched along the motion vectors (1/n, then 10 %), with
// no clipping and no disocclusion test: the floor a temporal upscaler clears.
class PlainAccumulation {
public:
    // The input sample position maps the output pixel centre into input pixels and removes the
    // jitter the frame was rendered with. The motion vector is read at the nearest input pixel and
    // divided by the scale to give output pixels. Example: with input half the width, sx is 0.5,
    // so 1 input pixel of motion becomes 2 output pixels.
    scene::Picture Run(const scene::InputFrame& in, bool hdrInput, float jx, float jy, std::uint32_t outW,
                       std::uint32_t outH)
    {
        scene::Picture cur;
        cur.width = outW;
        cur.height = outH;
        cur.rgb.resize(std::size_t{outW} * outH * 3);
        const float sx = static_cast<float>(in.width) / outW, sy = static_cast<float>(in.height) / outH;
        // Input texel with clamped edges, from the float copy for HDR runs or from the 8-bit copy
        // scaled to 0..1.
        auto texel = [&](int x, int y, int c) {
            x = std::clamp(x, 0, static_cast<int>(in.width) - 1);
            y = std::clamp(y, 0, static_cast<int>(in.height) - 1);
            const std::size_t i = (std::size_t(y) * in.width + x) * 4 + c;
            return hdrInput ? in.rgbaFloat[i] : in.rgba[i] / 255.0f;
        };
        // Bilinear fetch from the previous result with clamped edges; the 0.5 shift turns a
        // position into texel-centre coordinates.
        auto sampleHistory = [&](float px, float py, int c) {
            const float fx = px - 0.5f, fy = py - 0.5f;
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            const float tx = fx - x0, ty = fy - y0;
            auto h = [&](int x, int y) {
                x = std::clamp(x, 0, static_cast<int>(outW) - 1);
                y = std::clamp(y, 0, static_cast<int>(outH) - 1);
                return history_.rgb[(std::size_t(y) * outW + x) * 3 + c];
            };
            return (h(x0, y0) * (1 - tx) + h(x0 + 1, y0) * tx) * (1 - ty) + (h(x0, y0 + 1) * (1 - tx) + h(x0 + 1, y0 + 1) * tx) * ty;
        };
        // Blend weight: frame 1 gives 1/2, frame 2 gives 1/3, and from frame 9 on it stays at 0.1.
        // On the first call history is unused because `inside` is false.
        const float alpha = std::max(1.0f / static_cast<float>(frames_ + 1), 0.1f);
        for (std::uint32_t y = 0; y < outH; ++y) {
            for (std::uint32_t x = 0; x < outW; ++x) {
                const float px = (x + 0.5f) * sx - 0.5f - jx, py = (y + 0.5f) * sy - 0.5f - jy;
                const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
                const float tx = px - ix, ty = py - iy;
                const int nx = std::clamp(static_cast<int>((x + 0.5f) * sx), 0, static_cast<int>(in.width) - 1);
                const int ny = std::clamp(static_cast<int>((y + 0.5f) * sy), 0, static_cast<int>(in.height) - 1);
                const float mvx = in.motion[(std::size_t(ny) * in.width + nx) * 2] / sx;
                const float mvy = in.motion[(std::size_t(ny) * in.width + nx) * 2 + 1] / sy;
                // Motion is previous minus current, so adding it to the pixel centre gives where
                // this surface was in the previous output.
                const float hx = x + 0.5f + mvx, hy = y + 0.5f + mvy;
                // History is used only after one frame and only when the previous position is
                // within the output. Otherwise the pixel is the plain bilinear sample, which is
                // also what frame 0 gives everywhere.
                const bool inside = frames_ > 0 && hx >= 0 && hy >= 0 && hx <= outW && hy <= outH;
                for (int c = 0; c < 3; ++c) {
                    const float v = (texel(ix, iy, c) * (1 - tx) + texel(ix + 1, iy, c) * tx) * (1 - ty) +
                                    (texel(ix, iy + 1, c) * (1 - tx) + texel(ix + 1, iy + 1, c) * tx) * ty;
                    float& out = cur.rgb[(std::size_t(y) * outW + x) * 3 + c];
                    out = inside ? sampleHistory(hx, hy, c) + alpha * (v - sampleHistory(hx, hy, c)) : v;
                }
            }
        }
        // The result becomes the history for the next call, so calls must come in frame order on
        // one instance per run.
        history_ = cur;
        ++frames_;
        return cur;
    }

private:
    scene::Picture history_;
    int frames_ = 0;
};

// Everything one benchmark run owns: its scene and library settings, four library contexts, GPU
// textures, the two spatial upscalers, the CPU accumulation, and its scores and latest pictures
// per method.
struct Run {
    std::string name;
    float scale;
    std::uint32_t preset;
    // Passed to each context's Init as its last argument, like preset and flags.
    bool legacy;
    scene::SceneOptions scene;
    std::uint32_t flags = 0;
    bool hdr = false;           // float colour, brightness and exposure changing
    // Also decides whether the moving-object and uncovered scores are taken, since the region
    // masks are computed from the main scene only.
    bool sharesMainTruth = true; // same pictures as the main scene (depth runs too)
    // The contexts whose outputs are read back and scored.
    std::unique_ptr<quality::VorxContext> ours, yardstick;
    // Contexts that only time the same frames, each several times in turn
    // with the other library's (their pictures are not looked at): the
    // shaders' cost does not depend on the picture, and the ratio of times
    // taken a moment apart holds when other work on the machine comes and goes.
    std::unique_ptr<quality::VorxContext> oursTimed, yardstickTimed;
    quality::OutputTexture timedOutput;
    quality::FrameTextures input;
    quality::OutputTexture outputs[kMethods];
    std::unique_ptr<baseline::SpatialUpscaler> bilinear, bicubic;
    PlainAccumulation accumulation;
    // Length of the Halton jitter cycle, set from the output-to-input width ratio.
    int jitterPhases = 0;
    // Our GPU time over the library before's, frame by frame, from the timing
    // contexts: the median holds when other work slows some frames.
    std::vector<double> gpuRatios;
    Score scores[kMethods];
    // The previous frame's picture per method, compared for flicker and written out by --dump.
    scene::Picture last[kMethods];
};

// Writes a binary PPM, clamping each channel to 0..1 and rounding to 8 bits; 0.5 becomes 128.
// Nothing is written, and no error is given, when the file cannot be opened.
void WritePpm(const std::string& path, const scene::Picture& p)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%u %u\n255\n", p.width, p.height);
    for (float v : p.rgb) std::fputc(static_cast<int>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f), f);
    std::fclose(f);
}

// Returns false on an unknown argument, a flag without its value, or a --size not of the form WxH.
// Numbers go through atoi, so text that is not a number reads as 0 and then fails the final check
// where that applies.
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
        } else if (!std::strcmp(argv[i], "--only") && more) {
            o.only = argv[++i];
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

// The HDR run: the ground at 16 times white, and an exposure that wanders
// as a game's eye adaptation does (from 1/16 to 1).
constexpr float kHdrWhite = 16.0f;
// Frame 0: sin is 0, so the exposure is 1/(1 + 7.5), about 0.118.
float HdrExposure(int frame) { return 1.0f / (1.0f + 15.0f * (0.5f + 0.5f * std::sin(frame * 0.09f))); }

// The same tonemap for the truth and every method of the HDR run.
scene::Picture Tonemapped(scene::Picture p, float exposure)
{
    // Reinhard curve e/(1+e): an exposed value of 1 maps to 0.5, and negative colours are treated
    // as 0.
    for (float& v : p.rgb) {
        const float e = std::max(v, 0.0f) * exposure;
        v = e / (1.0f + e);
    }
    return p;
}

// Which pixels show the disc now, and which show ground the disc uncovered
// in the last `age` frames (followed along the ground's motion).
struct Regions {
    Mask disc, uncovered;
    std::vector<int> sinceUncovered; // frames since the ground at each pixel came out; large: long ago
};

// Keeps state between calls in sinceUncovered, so it must be called for every frame from 0 in
// order, whichever runs are chosen. Only disc pixels at least 2 pixels inside the rim enter the
// disc mask.
void UpdateRegions(const scene::SceneOptions& o, int frame, std::uint32_t w, std::uint32_t h, Regions& r)
{
    const std::size_t n = std::size_t{w} * h;
    const scene::Pose now = scene::PoseAt(o, frame), before = scene::PoseAt(o, std::max(frame - 1, 0));
    // 1000 means long ago. Pixels on the disc, every pixel at frame 0, and pixels whose previous
    // position falls outside the picture keep this value.
    std::vector<int> since(n, 1000);
    r.disc.assign(n, 0);
    r.uncovered.assign(n, 0);
    auto inDisc = [&](const scene::Pose& p, float x, float y, float margin) {
        const float dx = x - p.discX, dy = y - p.discY, rr = o.discRadius + margin;
        return dx * dx + dy * dy < rr * rr;
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = std::size_t{y} * w + x;
            const float px = x + 0.5f, py = y + 0.5f;
            if (inDisc(now, px, py, 0.0f)) {
                r.disc[i] = inDisc(now, px, py, -2.0f) ? 1 : 0;
                continue;
            }
            if (frame == 0 || r.sinceUncovered.empty()) continue;
            // Only the motion vector of the shade is used, to find where this ground point was a
            // frame earlier.
            const scene::Shade s = scene::ShadeAt(o, now, before, px, py);
            const float bx = px + s.mvX, by = py + s.mvY;
            // Covered by the disc one frame ago means it came out this frame. Otherwise the count
            // is carried from the previous position, one frame older and capped at 1000.
            if (inDisc(before, bx, by, 0.0f)) {
                since[i] = 0;
            } else {
                const int qx = static_cast<int>(bx), qy = static_cast<int>(by);
                if (qx >= 0 && qy >= 0 && qx < static_cast<int>(w) && qy < static_cast<int>(h)) {
                    since[i] = std::min(r.sinceUncovered[std::size_t(qy) * w + qx] + 1, 1000);
                }
            }
            // Edges of the disc's footprint are left out: half-covered pixels belong to neither.
            r.uncovered[i] = since[i] < 8 && !inDisc(now, px, py, 2.0f) ? 1 : 0;
        }
    }
    r.sinceUncovered = std::move(since);
}

// Prints one table row per method. The GPU column shows "CPU" when no timing was added, which is
// the case for the accumulation, and otherwise the mean cut to six characters.
void PrintMain(const Run& run)
{
    for (int m = 0; m < kMethods; ++m) {
        const Score& s = run.scores[m];
        std::printf("| %s (%.1fx) | %s | %.2f | %.4f | %.2f | %.2f | %.2f | %s |\n", run.name.c_str(), run.scale,
                    kMethodNames[m], s.psnr.Value(), s.ssim.Value(), s.disc.Value(), s.uncovered.Value(), s.firstFrame,
                    s.gpuMs.n ? (std::to_string(s.gpuMs.Value()).substr(0, 6)).c_str() : "CPU");
    }
}

} // namespace

// Exit codes: 1 for bad arguments, 2 for no device or library, 3 for a context or texture that
// could not be made, 4 for a failed upscale.
int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: upscaler_quality_bench [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER] "
                             "[--only NAMES]\n");
        return 1;
    }
    auto device = quality::CreateDevice();
    quality::DriverLibrary library, before;
    std::wstring yardstickPath = quality::LibraryBesideProgram();
    // Keeps the folder of the program's library, up to the last backslash, and adds the yardstick
    // subfolder's file.
    yardstickPath.resize(yardstickPath.rfind(L'\\') + 1);
    yardstickPath += L"yardstick\\kvgext64_a24046a.dll";
    if (!device || !library.Load(quality::LibraryBesideProgram()) || !before.Load(yardstickPath)) {
        std::fprintf(stderr, "no Direct3D 11 device, or no kvgext64.dll beside the program or in yardstick\\\n");
        return 2;
    }
    quality::ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    scene::SceneOptions main;
    main.width = static_cast<float>(options.width);
    main.height = static_cast<float>(options.height);

    std::vector<std::unique_ptr<Run>> runs;
    auto add = [&](const char* name, float scale, std::uint32_t preset, bool legacy, scene::SceneOptions o,
                   std::uint32_t flags = 0, bool hdr = false, bool shares = true) {
        auto r = std::make_unique<Run>();
        r->name = name;
        r->scale = scale;
        r->preset = preset;
        r->legacy = legacy;
        r->scene = o;
        r->flags = flags;
        r->hdr = hdr;
        r->sharesMainTruth = shares;
        runs.push_back(std::move(r));
    };
    // The first four runs form the main table; mainRuns counts them.
    add("Quality", 1.5f, VORX_QUALITY_SETTING_QUALITY, true, main);
    add("Balanced", 2.0f, VORX_QUALITY_SETTING_BALANCED, false, main);
    add("Performance", 2.3f, VORX_QUALITY_SETTING_PERFORMANCE, false, main);
    add("Ultra Performance", 3.0f, VORX_QUALITY_SETTING_ULTRA_PERFORMANCE, false, main);
    const std::size_t mainRuns = runs.size();
    scene::SceneOptions still = main;
    still.moving = false;
    // The order of the remaining runs matters: the goals line finds the still, hyperbolic and
    // reversed runs at mainRuns, mainRuns + 1 and mainRuns + 2, and the Balanced run at index 1.
    add("Still scene", 2.0f, VORX_QUALITY_SETTING_BALANCED, false, still, 0, false, false);
    scene::SceneOptions hyperbolic = main, reversed = main;
    hyperbolic.depth = scene::DepthConvention::hyperbolic;
    reversed.depth = scene::DepthConvention::reversed;
    add("Hyperbolic depth", 2.0f, VORX_QUALITY_SETTING_BALANCED, false, hyperbolic);
    add("Reversed depth", 2.0f, VORX_QUALITY_SETTING_BALANCED, false, reversed, VORX_INIT_FLAG_REVERSED_DEPTH);
    add("HDR", 2.0f, VORX_QUALITY_SETTING_BALANCED, false, main, 0, true, false);

    for (auto& run : runs) {
        run->ours = std::make_unique<quality::VorxContext>(library, device.Get());
        run->yardstick = std::make_unique<quality::VorxContext>(before, device.Get());
        run->oursTimed = std::make_unique<quality::VorxContext>(library, device.Get());
        run->yardstickTimed = std::make_unique<quality::VorxContext>(before, device.Get());
        for (quality::VorxContext* c : {run->ours.get(), run->yardstick.get(), run->oursTimed.get(),
                                        run->yardstickTimed.get()}) {
            // All four contexts get the same output size, preset, flags and legacy setting, so the
            // timed pair does the same work as the scored pair.
            if (!c->Ready() || c->Init(options.width, options.height, run->preset, run->flags, run->legacy) != 0) {
                std::fprintf(stderr, "the driver library refused a context\n");
                return 3;
            }
        }
        const vorx_2d_t in = run->ours->InputSize();
        const float ratio = static_cast<float>(options.width) / static_cast<float>(in.x);
        // Example: an input half the output width gives a ratio of 2 and 8 × 4 = 32 phases; a
        // ratio of 1.5 gives 18.
        run->jitterPhases = static_cast<int>(8.0f * ratio * ratio + 0.5f);
        if (!run->input.Create(device.Get(), in.x, in.y, run->hdr) ||
            !run->timedOutput.Create(device.Get(), options.width, options.height, run->hdr)) {
            return 3;
        }
        for (auto& out : run->outputs) {
            if (!out.Create(device.Get(), options.width, options.height, run->hdr)) return 3;
        }
        run->bilinear = std::make_unique<baseline::SpatialUpscaler>(device.Get(), baseline::Filter::bilinear);
        run->bicubic = std::make_unique<baseline::SpatialUpscaler>(device.Get(), baseline::Filter::bicubic);
    }

    Regions regions;
    const scene::Picture stillTruth = scene::RenderTruth(still, scene::PoseAt(still, 0), options.samplesPerAxis);
    for (int frame = 0; frame < options.frames; ++frame) {
        const bool scored = frame >= options.warmup;
        // The region masks and the main truth are computed once per frame and shared by all runs.
        // They are computed even when --only skips every run, as UpdateRegions needs each frame.
        UpdateRegions(main, frame, options.width, options.height, regions);
        const scene::Picture mainTruth = scene::RenderTruth(main, scene::PoseAt(main, frame), options.samplesPerAxis);
        for (auto& runPtr : runs) {
            Run& run = *runPtr;
            // A skipped run keeps empty scores, which print as -1.
            if (!Chosen(options, run.name)) continue;
            scene::SceneOptions o = run.scene;
            float exposure = 1.0f;
            if (run.hdr) {
                o.hdrScale = kHdrWhite;
                exposure = HdrExposure(frame);
            }
            const scene::Pose now = scene::PoseAt(o, frame);
            // At frame 0 both poses are the same, so the input's motion is zero.
            const scene::Pose previous = scene::PoseAt(o, frame > 0 ? frame - 1 : 0);
            const vorx_2d_t in = run.ours->InputSize();
            float jx = 0.0f, jy = 0.0f;
            scene::HaltonJitter(frame, run.jitterPhases, jx, jy);
            const scene::InputFrame input = scene::RenderInput(o, now, previous, in.x, in.y, jx, jy);
            run.input.Upload(context.Get(), input);
            vorx_d3d11_execute_params_t exec{};
            exec.pColorTexture = run.input.color.Get();
            exec.pVelocityTexture = run.input.motion.Get();
            exec.pDepthTexture = run.input.depth.Get();
            exec.jitterOffsetX = jx;
            exec.jitterOffsetY = jy;
            exec.exposureScale = exposure;
            // Both scored contexts receive the same parameters and start over at frame 0.
            exec.resetHistory = frame == 0 ? 1 : 0;
            vorx_result_t results[2] = {};
            std::string error;
            // Starts at -1 for every method. The accumulation runs on the CPU and is never timed,
            // so Mean::Add leaves its GPU mean empty.
            double ms[kMethods] = {-1.0, -1.0, -1.0, -1.0, -1.0};
            exec.pOutputTexture = run.outputs[kOurs].texture.Get();
            ms[kOurs] = quality::GpuMilliseconds(device.Get(), [&] { results[0] = run.ours->Execute(exec); });
            exec.pOutputTexture = run.outputs[kYardstick].texture.Get();
            ms[kYardstick] = quality::GpuMilliseconds(device.Get(), [&] { results[1] = run.yardstick->Execute(exec); });
            ms[kBilinear] = quality::GpuMilliseconds(device.Get(), [&] {
                run.bilinear->Run(run.input.colorView.Get(), in.x, in.y, run.outputs[kBilinear].view.Get(),
                                  options.width, options.height, jx, jy, error);
            });
            ms[kBicubic] = quality::GpuMilliseconds(device.Get(), [&] {
                run.bicubic->Run(run.input.colorView.Get(), in.x, in.y, run.outputs[kBicubic].view.Get(),
                                 options.width, options.height, jx, jy, error);
            });
            // Failures are checked only after all four GPU methods ran; both spatial upscalers
            // write into the same error string.
            if (results[0] != 0 || results[1] != 0 || !error.empty()) {
                std::fprintf(stderr, "%s frame %d: upscale failed (%d, %d) %s\n", run.name.c_str(), frame, results[0],
                             results[1], error.c_str());
                return 4;
            }
            scene::Picture pictures[kMethods];
            for (int m : {kOurs, kYardstick, kBilinear, kBicubic}) pictures[m] = run.outputs[m].Read(context.Get());
            // The accumulation uses the same InputFrame that was uploaded, so all methods see
            // identical jittered samples.
            pictures[kAccumulation] = run.accumulation.Run(input, run.hdr, jx, jy, options.width, options.height);
            scene::Picture truth = run.sharesMainTruth ? mainTruth : stillTruth;
            if (run.hdr) {
                // The HDR run renders at 16 times the colours of the main scene, so its truth is
                // the main truth scaled by the same factor. Both the truth and every method's
                // picture are then tonemapped with this frame's exposure.
                truth = mainTruth;
                for (float& v : truth.rgb) v *= kHdrWhite;
            }
            if (run.hdr) {
                truth = Tonemapped(truth, exposure);
                for (auto& p : pictures) p = Tonemapped(p, exposure);
            }
            for (int m = 0; m < kMethods; ++m) {
                Score& s = run.scores[m];
                if (frame == 0) s.firstFrame = scene::Psnr(pictures[m], truth);
                if (scored) {
                    s.psnr.Add(scene::Psnr(pictures[m], truth));
                    // SSIM is skipped for the HDR run.
                    if (!run.hdr) s.ssim.Add(scene::Ssim(pictures[m], truth));
                    if (run.sharesMainTruth) {
                        s.disc.Add(PsnrOver(pictures[m], truth, &regions.disc));
                        s.uncovered.Add(PsnrOver(pictures[m], truth, &regions.uncovered));
                    }
                    s.gpuMs.Add(ms[m]);
                    // Flicker is 255 times the mean absolute change from the previous frame's
                    // output. The first scored frame is compared with the last warm-up frame.
                    if (!run.last[m].rgb.empty()) s.flicker.Add(255.0 * scene::MeanAbsoluteError(pictures[m], run.last[m]));
                }
                // Kept every frame, warm-up included, for the next flicker score and for the dump.
                run.last[m] = std::move(pictures[m]);
            }
            if (scored) {
                // Ours, the library before, the library before, ours: a steady
                // change of the machine's load weighs on both alike.
                exec.pOutputTexture = run.timedOutput.texture.Get();
                // times[0] sums our two turns and times[1] the two turns of the library before. A
                // frame's ratio is kept only if all four executions succeeded and took a positive
                // time.
                double times[2] = {0.0, 0.0};
                bool timed = true;
                for (int turn : {0, 1, 1, 0}) {
                    quality::VorxContext& c = turn == 0 ? *run.oursTimed : *run.yardstickTimed;
                    vorx_result_t result = 0;
                    const double t = quality::GpuMilliseconds(device.Get(), [&] { result = c.Execute(exec); });
                    timed = timed && result == 0 && t > 0.0;
                    times[turn] += t;
                }
                if (timed) run.gpuRatios.push_back(times[0] / times[1]);
            }
            // On the last frame writes the truth and each method's picture, named by method index
            // 0 to 4.
            if (!options.dump.empty() && frame + 1 == options.frames) {
                const std::string prefix = options.dump + "/" + run.name + "_";
                WritePpm(prefix + "truth.ppm", truth);
                for (int m = 0; m < kMethods; ++m) WritePpm(prefix + std::to_string(m) + ".ppm", run.last[m]);
            }
        }
    }

    std::printf("Output %ux%u, %d frames (%d scored after %d warm-up), truth %dx%d samples per pixel; GPU times of "
                "all methods measured in this run, one after another on an idle GPU.\n\n",
                options.width, options.height, options.frames, options.frames - options.warmup, options.warmup,
                options.samplesPerAxis, options.samplesPerAxis);
    std::printf("| preset | method | PSNR dB | SSIM | PSNR moving object | PSNR uncovered (8 frames) | first frame PSNR | "
                "GPU ms/frame |\n|---|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < mainRuns; ++i) PrintMain(*runs[i]);
    std::printf("\n| run (2.0x) | method | PSNR dB | PSNR moving object | PSNR uncovered | flicker /255 |\n|---|---|---|---|---|---|\n");
    for (std::size_t i = mainRuns; i < runs.size(); ++i) {
        const Run& run = *runs[i];
        for (int m = 0; m < kMethods; ++m) {
            const Score& s = run.scores[m];
            std::printf("| %s | %s | %.2f | %.2f | %.2f | %.2f |\n", run.name.c_str(), kMethodNames[m], s.psnr.Value(),
                        s.disc.Value(), s.uncovered.Value(), s.flicker.Value());
        }
    }
    // Median of the per-frame ratios. With an even count nth_element picks the upper middle one; 4
    // ratios give the third smallest. Returns -1 when no frame was timed.
    auto medianRatio = [](const Run& run) {
        std::vector<double> r = run.gpuRatios;
        if (r.empty()) return -1.0;
        std::nth_element(r.begin(), r.begin() + r.size() / 2, r.end());
        return r[r.size() / 2];
    };
    std::printf("\nGPU time over the library before (median of the frames' ratios, each frame timed in turns on "
                "contexts of their own):");
    for (const auto& run : runs) {
        if (!run->gpuRatios.empty()) std::printf(" %s %.2fx;", run->name.c_str(), medianRatio(*run));
    }
    std::printf("\n");
    // The goals, at 2x (Balanced).
    const Run& two = *runs[1];
    // The goals compare methods within the Balanced run, whose index is fixed by the order of the
    // add calls.
    const Score* sc = two.scores;
    const Run& stillRun = *runs[mainRuns];
    std::printf("\nAt 2x: PSNR over bicubic %+.2f dB (goal >= +5), over the plain accumulation %+.2f dB (goal > 0); "
                "first frame over bilinear %+.2f dB (goal >= 0); moving object over bilinear %+.2f dB, uncovered "
                "%+.2f dB (goal >= -0.2); still-scene flicker %.2f/255 (goal <= 2.5; before: %.2f); hyperbolic %+.2f dB "
                "and reversed %+.2f dB against the plain run (goal within 0.3); GPU time over the library before "
                "%.2fx (goal <= 1.25x; %.2fx from the means of the table)\n",
                sc[kOurs].psnr.Value() - sc[kBicubic].psnr.Value(), sc[kOurs].psnr.Value() - sc[kAccumulation].psnr.Value(),
                sc[kOurs].firstFrame - sc[kBilinear].firstFrame, sc[kOurs].disc.Value() - sc[kBilinear].disc.Value(),
                sc[kOurs].uncovered.Value() - sc[kBilinear].uncovered.Value(), stillRun.scores[kOurs].flicker.Value(),
                stillRun.scores[kYardstick].flicker.Value(),
                runs[mainRuns + 1]->scores[kOurs].psnr.Value() - sc[kOurs].psnr.Value(),
                runs[mainRuns + 2]->scores[kOurs].psnr.Value() - sc[kOurs].psnr.Value(),
                medianRatio(two), sc[kOurs].gpuMs.Value() / sc[kYardstick].gpuMs.Value());
    // The goals are printed for reading only; the exit code is 0 whether or not they are met.
    return 0;
}
