// kvgext64.dll's temporal upscaler on Wine's real Direct3D 11 device, fed
// with the synthetic scene of the quality benchmark: what the history does
// (reset, convergence, disocclusion), the documented jitter sign, and the
// faults a game must never meet (profiling data, the game's pipeline state,
// outputs we cannot write, a missing shader compiler, resources of ours that
// cannot be made, running out of memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "baseline_upscalers_win32.hpp"
#include "context_hooks.h"
#include "korva_device_wrapper.hpp"
#include "quality_session_win32.hpp"
#include "synthetic_scene.hpp"
#include "upscaler_test_support.hpp"

namespace {

using quality::ComPtr;

constexpr std::uint32_t kOutW = 160, kOutH = 96;
constexpr int kJitterPhases = 16;

class Temporal : public testing::Test {
protected:
    void SetUp() override
    {
        device_ = quality::CreateDevice();
        ASSERT_TRUE(device_);
        device_->GetImmediateContext(&context_);
        ASSERT_TRUE(library_.Load(upscaler_test::ExeFolder() + L"\\kvgext64.dll"));
        vorx_ = std::make_unique<quality::VorxContext>(library_, device_.Get());
        ASSERT_TRUE(vorx_->Ready());
        ASSERT_EQ(vorx_->Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0); // 2x with the legacy table
        const vorx_2d_t in = vorx_->InputSize();
        ASSERT_EQ(in.x, kOutW / 2);
        ASSERT_TRUE(input_.Create(device_.Get(), in.x, in.y));
        ASSERT_TRUE(output_.Create(device_.Get(), kOutW, kOutH));
        scene_.width = static_cast<float>(kOutW);
        scene_.height = static_cast<float>(kOutH);
        scene_.discRadius = 18.0f;
    }

    // Renders frame `frame` of the scene, upscales it and reads the result back.
    // `jitterSign` -1 hands the library the opposite of the jitter the frame was rendered with.
    scene::Picture Frame(int frame, bool reset = false, float jitterSign = 1.0f,
                         quality::VorxContext* vorx = nullptr, quality::OutputTexture* output = nullptr)
    {
        vorx = vorx ? vorx : vorx_.get();
        output = output ? output : &output_;
        const vorx_2d_t in = vorx->InputSize();
        float jx = 0.0f, jy = 0.0f;
        scene::HaltonJitter(frame, kJitterPhases, jx, jy);
        const scene::Pose now = scene::PoseAt(scene_, frame);
        const scene::Pose previous = scene::PoseAt(scene_, frame > 0 ? frame - 1 : 0);
        lastInput_ = scene::RenderInput(scene_, now, previous, in.x, in.y, jx, jy);
        if (recolour_) recolour_(lastInput_);
        lastJitter_[0] = jx;
        lastJitter_[1] = jy;
        input_.Upload(context_.Get(), lastInput_);
        vorx_d3d11_execute_params_t exec = Params(output->texture.Get());
        exec.jitterOffsetX = jitterSign * jx;
        exec.jitterOffsetY = jitterSign * jy;
        exec.resetHistory = reset ? 1 : 0;
        EXPECT_EQ(vorx->Execute(exec), 0);
        return output->Read(context_.Get());
    }

    vorx_d3d11_execute_params_t Params(ID3D11Resource* output)
    {
        vorx_d3d11_execute_params_t exec{};
        exec.pColorTexture = input_.color.Get();
        exec.pVelocityTexture = input_.motion.Get();
        exec.pDepthTexture = input_.depth.Get();
        exec.pOutputTexture = output;
        exec.exposureScale = exposure_;
        return exec;
    }

    scene::Picture Truth(int frame) { return scene::RenderTruth(scene_, scene::PoseAt(scene_, frame), 4); }

    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    quality::DriverLibrary library_;
    std::unique_ptr<quality::VorxContext> vorx_;
    quality::FrameTextures input_;
    quality::OutputTexture output_;
    scene::SceneOptions scene_;
    scene::InputFrame lastInput_;
    float lastJitter_[2] = {};
    float exposure_ = 1.0f;
    // Changes the colours the game rendered, where they stand; null: none.
    std::function<void(scene::InputFrame&)> recolour_;
};

int MaxDifference(const scene::Picture& a, const scene::Picture& b)
{
    float most = 0.0f;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
    return static_cast<int>(most * 255.0f + 0.5f);
}

TEST_F(Temporal, StaticSceneConvergesTowardsTheTruthAndHolds)
{
    scene_.moving = false;
    const scene::Picture truth = Truth(0);
    std::vector<double> error;
    for (int frame = 0; frame < 24; ++frame) error.push_back(scene::MeanAbsoluteError(Frame(frame, frame == 0), truth));
    // The accumulated samples beat one frame's clearly...
    EXPECT_LT(error[11], 0.8 * error[0]) << error[0] << " " << error[11];
    // ...and the picture then holds instead of drifting or pumping.
    for (int frame = 12; frame < 24; ++frame) EXPECT_LT(error[frame], 1.1 * error[11]) << frame;
}

TEST_F(Temporal, DocumentedJitterSignGivesTheBetterPicture)
{
    scene_.moving = false;
    const scene::Picture truth = Truth(0);
    double documented = 0.0, opposite = 0.0;
    for (int frame = 0; frame < 16; ++frame) documented = scene::MeanAbsoluteError(Frame(frame, frame == 0), truth);
    for (int frame = 0; frame < 16; ++frame) {
        opposite = scene::MeanAbsoluteError(Frame(frame, frame == 0, -1.0f), truth);
    }
    EXPECT_LT(documented, 0.85 * opposite) << documented << " vs " << opposite;
}

TEST_F(Temporal, ResetHistoryAndInitStartAfresh)
{
    scene_.moving = false;
    auto fresh = std::make_unique<quality::VorxContext>(library_, device_.Get());
    ASSERT_EQ(fresh->Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
    quality::OutputTexture freshOutput;
    ASSERT_TRUE(freshOutput.Create(device_.Get(), kOutW, kOutH));

    enum class Drop { none, reset_history, init };
    for (Drop drop : {Drop::none, Drop::reset_history, Drop::init}) {
        scene_.disc = true;
        for (int frame = 0; frame < 8; ++frame) Frame(frame, frame == 0);
        // A camera cut: another picture (no disc), from the same jitter phase.
        scene_.disc = false;
        if (drop == Drop::init) {
            ASSERT_EQ(vorx_->Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
        }
        const scene::Picture cut = Frame(8, drop == Drop::reset_history);
        const scene::Picture alone = Frame(8, true, 1.0f, fresh.get(), &freshOutput);
        if (drop == Drop::none) {
            EXPECT_GT(MaxDifference(cut, alone), 40); // the old picture still shows
        } else {
            EXPECT_LE(MaxDifference(cut, alone), 1) << static_cast<int>(drop);
        }
    }
}

// The shaders are made for the kind of motion vectors Init is told of: a
// context made for output-resolution vectors and initialised again for
// input-resolution ones and depth upscales as a context made for those alone.
TEST_F(Temporal, InitAgainWithOtherVectorsMakesTheirShaders)
{
    quality::VorxContext again(library_, device_.Get());
    ASSERT_TRUE(again.Ready());
    ASSERT_EQ(again.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE, VORX_INIT_FLAG_HIGH_RES_MV), 0);
    ASSERT_EQ(again.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
    quality::OutputTexture againOutput;
    ASSERT_TRUE(againOutput.Create(device_.Get(), kOutW, kOutH));
    for (int frame = 0; frame < 6; ++frame) {
        const scene::Picture alone = Frame(frame, frame == 0);
        const scene::Picture reinitialised = Frame(frame, frame == 0, 1.0f, &again, &againOutput);
        EXPECT_EQ(MaxDifference(alone, reinitialised), 0) << "frame " << frame;
    }
}

TEST_F(Temporal, DisoccludedRegionDoesNotGhost)
{
    // Only the disc moves, fast: what it uncovers was behind it a moment ago.
    scene_.panSpeedX = scene_.panSpeedY = scene_.turnSpeed = 0.0f;
    scene_.discSpeed = 3.0f;
    baseline::SpatialUpscaler bilinear(device_.Get(), baseline::Filter::bilinear);
    quality::OutputTexture bilinearOut;
    ASSERT_TRUE(bilinearOut.Create(device_.Get(), kOutW, kOutH));
    const int last = 20;
    scene::Picture ours;
    for (int frame = 0; frame <= last; ++frame) ours = Frame(frame, frame == 0);
    std::string error;
    ASSERT_TRUE(bilinear.Run(input_.colorView.Get(), input_.InputWidth(), input_.InputHeight(), bilinearOut.view.Get(),
                             kOutW, kOutH, lastJitter_[0], lastJitter_[1], error))
        << error;
    const scene::Picture spatial = bilinearOut.Read(context_.Get());
    const scene::Picture truth = Truth(last);

    // Pixels covered by the disc two frames ago and showing the ground now.
    const scene::Pose before = scene::PoseAt(scene_, last - 2), now = scene::PoseAt(scene_, last);
    double oursError = 0.0, spatialError = 0.0;
    int count = 0;
    for (std::uint32_t y = 0; y < kOutH; ++y) {
        for (std::uint32_t x = 0; x < kOutW; ++x) {
            auto covered = [&](const scene::Pose& p) {
                const float dx = x + 0.5f - p.discX, dy = y + 0.5f - p.discY;
                return dx * dx + dy * dy < (scene_.discRadius - 1.5f) * (scene_.discRadius - 1.5f);
            };
            auto clear = [&](const scene::Pose& p) {
                const float dx = x + 0.5f - p.discX, dy = y + 0.5f - p.discY;
                return dx * dx + dy * dy > (scene_.discRadius + 1.5f) * (scene_.discRadius + 1.5f);
            };
            if (!covered(before) || !clear(now)) continue;
            const scene::Rect pixel{x, y, x + 1, y + 1};
            oursError += scene::MeanAbsoluteError(ours, truth, pixel);
            spatialError += scene::MeanAbsoluteError(spatial, truth, pixel);
            ++count;
        }
    }
    ASSERT_GT(count, 20);
    // No trail of the disc: no worse there than a resize of this frame alone.
    EXPECT_LT(oursError / count, 1.2 * spatialError / count) << count << " pixels";
}

// Thin high-contrast features of a still picture (fine lines, glyph strokes
// narrower than an input pixel): most frames' jittered samples miss them, and
// the colour box of those frames does not hold their colour. Locked, they
// keep what earlier frames found: on the pixels where the truth has a thin
// feature, the output stays much closer to the truth than a resize of each
// frame is (clipped to each frame's box, they come out at about two thirds
// of the resize's error; locked, at about a quarter).
TEST_F(Temporal, ThinFeaturesAreLockedIntoTheHistory)
{
    scene_.moving = false;
    scene_.disc = false;
    const scene::Picture truth = Truth(0);
    auto luma = [&](const scene::Picture& p, std::uint32_t x, std::uint32_t y) {
        const float* c = &p.rgb[(std::size_t{y} * p.width + x) * 3];
        return 0.25f * c[0] + 0.5f * c[1] + 0.25f * c[2];
    };
    std::vector<scene::Rect> thin;
    for (std::uint32_t y = 1; y + 1 < kOutH; ++y) {
        for (std::uint32_t x = 1; x + 1 < kOutW; ++x) {
            const float c = luma(truth, x, y);
            auto ridge = [&](float a, float b) { return std::max(std::min(c - a, c - b), std::min(a - c, b - c)); };
            if (std::max(ridge(luma(truth, x - 1, y), luma(truth, x + 1, y)),
                         ridge(luma(truth, x, y - 1), luma(truth, x, y + 1))) > 0.15f) {
                thin.push_back({x, y, x + 1, y + 1});
            }
        }
    }
    ASSERT_GT(thin.size(), 200u);
    baseline::SpatialUpscaler bilinear(device_.Get(), baseline::Filter::bilinear);
    quality::OutputTexture bilinearOut;
    ASSERT_TRUE(bilinearOut.Create(device_.Get(), kOutW, kOutH));
    auto errorOnThin = [&](const scene::Picture& p) {
        double sum = 0.0;
        for (const scene::Rect& r : thin) sum += scene::MeanAbsoluteError(p, truth, r);
        return sum / static_cast<double>(thin.size());
    };
    double ours = 0.0, spatial = 0.0;
    const int from = 24, last = 40;
    for (int frame = 0; frame <= last; ++frame) {
        const scene::Picture picture = Frame(frame, frame == 0);
        if (frame < from) continue;
        std::string error;
        ASSERT_TRUE(bilinear.Run(input_.colorView.Get(), input_.InputWidth(), input_.InputHeight(),
                                 bilinearOut.view.Get(), kOutW, kOutH, lastJitter_[0], lastJitter_[1], error))
            << error;
        ours += errorOnThin(picture);
        spatial += errorOnThin(bilinearOut.Read(context_.Get()));
    }
    EXPECT_LT(ours, 0.45 * spatial) << ours << " against the resize's " << spatial << " over " << thin.size()
                                    << " pixels";
}

// A surface that changes its colour where it stands (a shadow falls on it, a
// light goes down; its depth and motion stay as they were) is followed within
// a few frames instead of lingering in the history (a still pixel keeps 24
// frames of it, and a locked one is not clipped), while a still picture of
// fine detail, whose jittered samples change every frame, keeps as steady as
// ever.
TEST_F(Temporal, BrightnessChangeInPlaceIsFollowedWhileStillDetailHolds)
{
    scene_.moving = false;
    scene_.disc = false;
    const int change = 24;
    // Every colour of the input and of the truth alike: a + contrast * (c - 0.5).
    struct Light {
        float level, contrast;
    };
    auto lit = [](Light light, float c) { return light.level + light.contrast * (c - 0.5f); };
    const struct Case {
        const char* what;
        Light before, after;
    } cases[] = {{"still detail, unchanged", {0.5f, 1.0f}, {0.5f, 1.0f}},
                 {"a soft surface darkening", {0.55f, 0.25f}, {0.2f, 0.25f}},
                 {"a soft surface brightening", {0.2f, 0.25f}, {0.55f, 0.25f}}};
    baseline::SpatialUpscaler bilinear(device_.Get(), baseline::Filter::bilinear);
    quality::OutputTexture bilinearOut;
    ASSERT_TRUE(bilinearOut.Create(device_.Get(), kOutW, kOutH));
    for (const Case& c : cases) {
        Light light = c.before;
        recolour_ = [&](scene::InputFrame& in) {
            for (std::size_t i = 0; i < in.rgba.size(); ++i) {
                if (i % 4 == 3) continue;
                const float v = lit(light, in.rgba[i] / 255.0f);
                in.rgba[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        };
        auto truth = [&] {
            scene::Picture t = Truth(0);
            for (float& v : t.rgb) v = std::clamp(lit(light, v), 0.0f, 1.0f);
            return t;
        };
        scene::Picture previous;
        double flicker = 0.0;
        for (int frame = 0; frame < change; ++frame) {
            scene::Picture picture = Frame(frame, frame == 0);
            if (frame >= 12) flicker += scene::MeanAbsoluteError(picture, previous) / (change - 12);
            previous = std::move(picture);
        }
        light = c.after;
        const scene::Picture after = truth();
        double ours = 0.0, spatial = 0.0;
        for (int frame = change; frame < change + 3; ++frame) {
            ours = scene::MeanAbsoluteError(Frame(frame), after);
            std::string error;
            ASSERT_TRUE(bilinear.Run(input_.colorView.Get(), input_.InputWidth(), input_.InputHeight(),
                                     bilinearOut.view.Get(), kOutW, kOutH, lastJitter_[0], lastJitter_[1], error))
                << error;
            spatial = scene::MeanAbsoluteError(bilinearOut.Read(context_.Get()), after);
        }
        // The third frame after the change is as close to the new picture as a resize of that frame...
        EXPECT_LT(ours, 1.2 * spatial) << c.what << ": " << ours << " against the resize's " << spatial;
        // ...and before it, the output moved by little more than a converged still picture's does
        // (about 3.3/255 for the fine detail, 1/255 for the soft surfaces).
        EXPECT_LT(255.0 * flicker, 3.6) << c.what;
    }
}

// The eye adapts: the exposure falls to a quarter while the scene stays as
// it was. The history, blended at the old exposure (which the locks' texture
// carries to the next frame), is brought to the new one, so the picture (in
// the scene's own units) does not jump or pump.
TEST_F(Temporal, ExposureChangeLeavesTheStillPictureAsItWas)
{
    scene_.moving = false;
    const int change = 16;
    scene::Picture previous;
    double settledChange = 0.0, worstAfter = 0.0;
    for (int frame = 0; frame < change + 4; ++frame) {
        exposure_ = frame < change ? 1.0f : 0.25f;
        scene::Picture picture = Frame(frame, frame == 0);
        if (frame >= 8) {
            const double moved = scene::MeanAbsoluteError(picture, previous);
            if (frame < change) settledChange = std::max(settledChange, moved);
            else worstAfter = std::max(worstAfter, moved);
        }
        previous = std::move(picture);
    }
    // The frames right after move about twice as much as settled ones (the
    // tonemap's knee and the colour box see other numbers); a history taken
    // at the old exposure would jump by half the picture's brightness.
    EXPECT_LT(worstAfter, 3.0 * settledChange)
        << 255.0 * worstAfter << "/255 after the change, " << 255.0 * settledChange << "/255 before";
}

// Frames of a moving scene through a context of their own and, for the
// same jittered frames, through a bilinear resize; each frame's two pictures
// and the truth go to `score` from frame `from` on.
struct SequenceRun {
    scene::SceneOptions scene;
    std::uint32_t preset = VORX_QUALITY_SETTING_PERFORMANCE;
    std::uint32_t flags = 0;
    int frames = 24;
    // Input size of each frame (dynamic resolution); {0, 0}: the preset's.
    std::function<vorx_2d_t(int frame, vorx_2d_t preset)> inputSize;
};

using FrameScore = std::function<void(int frame, const scene::Picture& ours, const scene::Picture& bilinear,
                                      const scene::Picture& truth)>;

void RunSequence(ID3D11Device* device, const quality::DriverLibrary& library, const SequenceRun& run, int from,
                 const FrameScore& score)
{
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    quality::VorxContext vorx(library, device);
    ASSERT_TRUE(vorx.Ready());
    ASSERT_EQ(vorx.Init(kOutW, kOutH, run.preset, run.flags), 0);
    const vorx_2d_t presetSize = vorx.InputSize();
    quality::FrameTextures input, outputSized;
    ASSERT_TRUE(input.Create(device, presetSize.x, presetSize.y));
    // With output-resolution vectors the game renders them at the output's
    // size, without jitter, and hands over no depth.
    const bool highResVectors = (run.flags & VORX_INIT_FLAG_HIGH_RES_MV) != 0;
    if (highResVectors) {
        ASSERT_TRUE(outputSized.Create(device, kOutW, kOutH));
    }
    quality::OutputTexture ours, spatial;
    ASSERT_TRUE(ours.Create(device, kOutW, kOutH));
    ASSERT_TRUE(spatial.Create(device, kOutW, kOutH));
    baseline::SpatialUpscaler bilinear(device, baseline::Filter::bilinear);
    const int phases = static_cast<int>(8.0f * kOutW * kOutW / float(presetSize.x * presetSize.x) + 0.5f);
    for (int frame = 0; frame < run.frames; ++frame) {
        const vorx_2d_t in = run.inputSize ? run.inputSize(frame, presetSize) : presetSize;
        float jx = 0.0f, jy = 0.0f;
        scene::HaltonJitter(frame, phases, jx, jy);
        const scene::Pose now = scene::PoseAt(run.scene, frame);
        const scene::Pose previous = scene::PoseAt(run.scene, frame > 0 ? frame - 1 : 0);
        input.Upload(context.Get(), scene::RenderInput(run.scene, now, previous, in.x, in.y, jx, jy));
        if (highResVectors) {
            outputSized.Upload(context.Get(), scene::RenderInput(run.scene, now, previous, kOutW, kOutH, 0.0f, 0.0f));
        }
        vorx_d3d11_execute_params_t exec{};
        exec.pColorTexture = input.color.Get();
        exec.pVelocityTexture = highResVectors ? outputSized.motion.Get() : input.motion.Get();
        exec.pDepthTexture = highResVectors ? nullptr : input.depth.Get();
        exec.pOutputTexture = ours.texture.Get();
        exec.jitterOffsetX = jx;
        exec.jitterOffsetY = jy;
        exec.exposureScale = 1.0f;
        exec.resetHistory = frame == 0 ? 1 : 0;
        exec.inputWidth = in.x;
        exec.inputHeight = in.y;
        ASSERT_EQ(vorx.Execute(exec), 0) << "frame " << frame;
        if (frame < from) continue;
        std::string error;
        // The bilinear resize reads the frame's area of the texture: the
        // texture is made at the preset's size, which every frame fills here
        // unless it is smaller (then only its own area is looked at).
        ASSERT_TRUE(bilinear.Run(input.colorView.Get(), in.x, in.y, spatial.view.Get(), kOutW, kOutH, jx, jy, error))
            << error;
        score(frame, ours.Read(context.Get()), spatial.Read(context.Get()),
              scene::RenderTruth(run.scene, now, 4));
    }
}

// Mean absolute error of pictures over the pixels `where` picks, summed over frames.
struct RegionError {
    double ours = 0.0, bilinear = 0.0;
    int pixels = 0;
    void Add(const scene::Picture& o, const scene::Picture& b, const scene::Picture& truth, std::uint32_t x,
             std::uint32_t y)
    {
        const scene::Rect pixel{x, y, x + 1, y + 1};
        ours += scene::MeanAbsoluteError(o, truth, pixel);
        bilinear += scene::MeanAbsoluteError(b, truth, pixel);
        ++pixels;
    }
    double Ours() const { return ours / std::max(pixels, 1); }
    double Bilinear() const { return bilinear / std::max(pixels, 1); }
};

bool InDisc(const scene::SceneOptions& o, const scene::Pose& p, float x, float y, float margin)
{
    const float dx = x - p.discX, dy = y - p.discY;
    const float r = o.discRadius + margin;
    return dx * dx + dy * dy < r * r;
}

// Ground the disc uncovered during the last `age` frames (it covered the
// ground's point then, and is well clear of it now), and ground that has been
// in view, far from the disc, for all of them.
struct GroundRegions {
    RegionError uncovered, settled;
};

FrameScore ScoreGround(const scene::SceneOptions& o, int age, GroundRegions& regions)
{
    return [&o, age, &regions](int frame, const scene::Picture& ours, const scene::Picture& bilinear,
                               const scene::Picture& truth) {
        const scene::Pose now = scene::PoseAt(o, frame);
        for (std::uint32_t y = 2; y + 2 < kOutH; ++y) {
            for (std::uint32_t x = 2; x + 2 < kOutW; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                if (InDisc(o, now, px, py, 2.5f)) continue;
                bool uncovered = false, nearDisc = false;
                for (int back = 1; back <= age; ++back) {
                    const scene::Pose before = scene::PoseAt(o, std::max(frame - back, 0));
                    // Where this point of the ground was in that frame.
                    const scene::Shade s = scene::ShadeAt(o, now, before, px, py);
                    const float bx = px + s.mvX, by = py + s.mvY;
                    uncovered = uncovered || InDisc(o, before, bx, by, -1.5f);
                    nearDisc = nearDisc || InDisc(o, before, bx, by, 6.0f) || bx < 3.0f || by < 3.0f ||
                               bx > kOutW - 3.0f || by > kOutH - 3.0f;
                }
                if (uncovered) regions.uncovered.Add(ours, bilinear, truth, x, y);
                else if (!nearDisc) regions.settled.Add(ours, bilinear, truth, x, y);
            }
        }
    };
}

// Whole sequences of the synthetic scene at the output size, each on a library of its own.
class TemporalScenes : public testing::Test {
protected:
    void SetUp() override
    {
        device_ = quality::CreateDevice();
        ASSERT_TRUE(device_);
        ASSERT_TRUE(library_.Load(upscaler_test::ExeFolder() + L"\\kvgext64.dll"));
    }

    static SequenceRun OutputSized()
    {
        SequenceRun run;
        run.scene.width = static_cast<float>(kOutW);
        run.scene.height = static_cast<float>(kOutH);
        return run;
    }

    ComPtr<ID3D11Device> device_;
    quality::DriverLibrary library_;
};

// The disc uncovers ground while the camera pans, whatever the depth
// buffer's convention, and with output-resolution vectors and no depth at
// all: the uncovered ground shows no trail of the disc (no
// worse than a resize of the frame alone) while the ground in view all along
// keeps its history (clearly better than that). Negated motion vectors lose
// the settled ground's history; without a working depth test (or, without
// depth, a test of the vectors) the disc's colours stay in the uncovered ground.
TEST_F(TemporalScenes, UncoveredGroundShowsNoTrailForEveryDepthConvention)
{
    const struct Case {
        const char* what;
        scene::DepthConvention depth;
        std::uint32_t flags;
    } cases[] = {{"linear", scene::DepthConvention::linear, 0},
                 {"hyperbolic", scene::DepthConvention::hyperbolic, 0},
                 {"reversed", scene::DepthConvention::reversed, VORX_INIT_FLAG_REVERSED_DEPTH},
                 {"output-resolution vectors", scene::DepthConvention::linear, VORX_INIT_FLAG_HIGH_RES_MV}};
    for (const Case& c : cases) {
        SequenceRun run = OutputSized();
        run.scene.discRadius = 18.0f;
        run.scene.discSpeed = 3.0f;
        run.scene.depth = c.depth;
        run.flags = c.flags;
        run.frames = 28;
        GroundRegions regions;
        RunSequence(device_.Get(), library_, run, 12, ScoreGround(run.scene, 3, regions));
        ASSERT_GT(regions.uncovered.pixels, 100) << c.what;
        ASSERT_GT(regions.settled.pixels, 1000) << c.what;
        EXPECT_LT(regions.uncovered.Ours(), 1.0 * regions.uncovered.Bilinear())
            << c.what << ": uncovered ground, " << regions.uncovered.pixels << " pixels";
        EXPECT_LT(regions.settled.Ours(), 0.8 * regions.settled.Bilinear()) << c.what << ": settled ground";
    }
}

// Only the disc turns, fast, in place: its every pixel moves a little, and
// each by its own vector, so history taken along a neighbour's vector smears
// the stripes.
TEST_F(TemporalScenes, TurningObjectDoesNotSmear)
{
    SequenceRun run = OutputSized();
    run.scene.panSpeedX = run.scene.panSpeedY = run.scene.turnSpeed = 0.0f;
    run.scene.discSpeed = 0.0f;
    run.scene.discRadius = 40.0f;
    run.scene.discTurnSpeed = 0.06f;
    run.frames = 24;
    RegionError disc;
    RunSequence(device_.Get(), library_, run, 8,
                [&](int frame, const scene::Picture& ours, const scene::Picture& bilinear, const scene::Picture& truth) {
                    const scene::Pose now = scene::PoseAt(run.scene, frame);
                    for (std::uint32_t y = 0; y < kOutH; ++y) {
                        for (std::uint32_t x = 0; x < kOutW; ++x) {
                            if (InDisc(run.scene, now, x + 0.5f, y + 0.5f, -3.0f)) disc.Add(ours, bilinear, truth, x, y);
                        }
                    }
                });
    ASSERT_GT(disc.pixels, 1000);
    EXPECT_LT(disc.Ours(), 0.75 * disc.Bilinear()) << disc.Ours() << " against bilinear " << disc.Bilinear();
}

// The first frame after a reset, at every preset's scale: no pixel is left
// to the cleared history, so the picture is no worse than a bilinear resize
// of the same frame (at 3x most output pixels have no sample within reach).
TEST_F(TemporalScenes, FirstFrameAfterResetIsNoWorseThanBilinear)
{
    for (std::uint32_t preset : {VORX_QUALITY_SETTING_ULTRA_PERFORMANCE, VORX_QUALITY_SETTING_PERFORMANCE,
                                 VORX_QUALITY_SETTING_QUALITY}) {
        SequenceRun run = OutputSized();
        run.preset = preset;
        run.frames = 1;
        double ours = 0.0, spatial = 0.0;
        int worst = 0;
        RunSequence(device_.Get(), library_, run, 0,
                    [&](int, const scene::Picture& o, const scene::Picture& b, const scene::Picture& truth) {
                        ours = scene::Psnr(o, truth);
                        spatial = scene::Psnr(b, truth);
                        worst = MaxDifference(o, b);
                    });
        EXPECT_GT(ours, spatial - 0.1) << "preset " << preset;
        // No dark grid: nowhere far from what the frame itself shows.
        EXPECT_LT(worst, 128) << "preset " << preset;
    }
}

// Dynamic resolution: the input size changes every frame; the uncovered
// ground is found as well as at a fixed size.
TEST_F(TemporalScenes, InputSizeChangingEveryFrameKeepsFindingUncoveredGround)
{
    SequenceRun run = OutputSized();
    run.scene.discRadius = 18.0f;
    run.scene.discSpeed = 3.0f;
    run.frames = 28;
    GroundRegions fixed, changing;
    RunSequence(device_.Get(), library_, run, 12, ScoreGround(run.scene, 3, fixed));
    run.inputSize = [](int frame, vorx_2d_t size) {
        return frame % 2 == 0 ? size : vorx_2d_t{size.x - 2, size.y - 1};
    };
    RunSequence(device_.Get(), library_, run, 12, ScoreGround(run.scene, 3, changing));
    ASSERT_GT(fixed.uncovered.pixels, 100);
    EXPECT_LT(changing.uncovered.Ours(), 1.1 * fixed.uncovered.Ours())
        << changing.uncovered.Ours() << " against " << fixed.uncovered.Ours() << " at a fixed size";
}

TEST_F(Temporal, ProfilingReportsMeasuredFramesOrNone)
{
    for (int frame = 0; frame < 4; ++frame) Frame(frame, frame == 0);
    context_->Flush();
    vorx_profiling_data_t* data = nullptr;
    std::vector<vorx_profiled_frame_data_t> seen;
    // Results arrive when the GPU is done; ask until they have (a bounded number of times).
    for (int attempt = 0; attempt < 500 && seen.size() < 4; ++attempt) {
        ASSERT_EQ(library_.profiling(vorx_->Extension(), vorx_->Driver(), &data), 0);
        ASSERT_NE(data, nullptr);
        if (data->frameCount == 0) {
            EXPECT_EQ(data->frames, nullptr);
        } else {
            ASSERT_NE(data->frames, nullptr) << "a frame count without frames";
            seen.insert(seen.end(), data->frames, data->frames + data->frameCount);
        }
        if (seen.size() < 4) Sleep(10);
    }
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frameIndex, i);
        EXPECT_GT(seen[i].gpuDurationNanoseconds, 0u);
        EXPECT_LT(seen[i].gpuDurationNanoseconds, 60'000'000'000ull);
    }
    ASSERT_EQ(library_.profiling(vorx_->Extension(), vorx_->Driver(), &data), 0);
    EXPECT_EQ(data->frameCount, 0u); // each frame is reported once
    EXPECT_EQ(data->frames, nullptr);
}

// Profiling data for every frame while the queries of many are on the GPU:
// up to 64 frames go into one report.
TEST_F(Temporal, ProfilingKeepsSixtyFourFramesForOneReport)
{
    Frame(0, true);
    for (int frame = 1; frame < 70; ++frame) ASSERT_EQ(vorx_->Execute(Params(output_.texture.Get())), 0);
    quality::WaitIdle(device_.Get());
    vorx_profiling_data_t* data = nullptr;
    ASSERT_EQ(library_.profiling(vorx_->Extension(), vorx_->Driver(), &data), 0);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->frameCount, 64u);
    ASSERT_NE(data->frames, nullptr);
    for (std::uint64_t i = 1; i < data->frameCount; ++i) {
        EXPECT_LT(data->frames[i - 1].frameIndex, data->frames[i].frameIndex) << i;
    }
    EXPECT_LE(data->frames[63].frameIndex, 69u);
}

// A refused Execute is neither timed nor counted: the frames reported are the
// successful ones, numbered 0, 1, 2 without a gap or a repeat.
TEST_F(Temporal, FailedExecutesAreNotProfiled)
{
    D3D11_TEXTURE2D_DESC desc{};
    output_.texture->GetDesc(&desc);
    desc.SampleDesc.Count = 4;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    desc.CPUAccessFlags = 0;
    desc.Usage = D3D11_USAGE_DEFAULT;
    ComPtr<ID3D11Texture2D> multisampled;
    ASSERT_TRUE(SUCCEEDED(device_->CreateTexture2D(&desc, nullptr, &multisampled)));

    Frame(0, true);
    EXPECT_EQ(vorx_->Execute(Params(multisampled.Get())), VORX_RESULT_ERROR_INVALID_ARGUMENT);
    Frame(1);
    EXPECT_EQ(vorx_->Execute(Params(multisampled.Get())), VORX_RESULT_ERROR_INVALID_ARGUMENT);
    Frame(2);
    quality::WaitIdle(device_.Get());
    std::vector<vorx_profiled_frame_data_t> seen;
    vorx_profiling_data_t* data = nullptr;
    for (int attempt = 0; attempt < 200; ++attempt) {
        ASSERT_EQ(library_.profiling(vorx_->Extension(), vorx_->Driver(), &data), 0);
        if (data->frameCount != 0) seen.insert(seen.end(), data->frames, data->frames + data->frameCount);
        if (data->anyProfilingDataInProgress == 0) break;
        Sleep(10);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].frameIndex, i);
}

// A texture of our own that cannot be made (here: the device is out of memory
// for textures) is our failure, -1000, never the game's "invalid argument".
TEST_F(Temporal, OurResourcesThatCannotBeMadeAreUnexpected)
{
    bool failTextures = false;
    ComPtr<ID3D11Device> wrapped = upscaler_test::WrapWithFailingTextures(device_.Get(), &failTextures);
    quality::VorxContext vorx(library_, wrapped.Get());
    ASSERT_TRUE(vorx.Ready());
    ASSERT_EQ(vorx.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
    Frame(0, true, 1.0f, &vorx);

    // A colour texture without shader-resource binding: read through a copy of ours.
    D3D11_TEXTURE2D_DESC desc{};
    input_.color->GetDesc(&desc);
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ComPtr<ID3D11Texture2D> unbindable;
    ASSERT_TRUE(SUCCEEDED(device_->CreateTexture2D(&desc, nullptr, &unbindable)));
    vorx_d3d11_execute_params_t exec = Params(output_.texture.Get());
    exec.pColorTexture = unbindable.Get();
    failTextures = true;
    EXPECT_EQ(vorx.Execute(exec), VORX_RESULT_ERROR_UNEXPECTED) << "our copy of the colour";
    // The history of a new output size.
    ASSERT_EQ(vorx.Init(kOutW - 16, kOutH - 16, VORX_QUALITY_SETTING_PERFORMANCE), 0);
    EXPECT_EQ(vorx.Execute(Params(output_.texture.Get())), VORX_RESULT_ERROR_UNEXPECTED) << "the history";
    // Once textures can be made again, so are frames.
    failTextures = false;
    EXPECT_EQ(vorx.Execute(exec), 0);
}

TEST_F(Temporal, GamePipelineIsClearedForOurDrawsAndPutBack)
{
    ASSERT_TRUE(context_hooks_install(context_.Get()));
    ContextHookRecord* record = context_hooks_record();
    // The game's state: tessellation stages, its own targets and viewport.
    context_->HSSetShader(context_hooks_fake_hull_shader(), nullptr, 0);
    context_->DSSetShader(context_hooks_fake_domain_shader(), nullptr, 0);
    quality::OutputTexture gameTarget;
    ASSERT_TRUE(gameTarget.Create(device_.Get(), 32, 32));
    context_->OMSetRenderTargets(1, gameTarget.view.GetAddressOf(), nullptr);
    const D3D11_VIEWPORT gameViewport{1.0f, 2.0f, 30.0f, 29.0f, 0.0f, 1.0f};
    context_->RSSetViewports(1, &gameViewport);
    record->draws = record->drawsWithHullOrDomain = 0;

    const scene::Picture picture = Frame(0, true);

    EXPECT_GT(record->draws, 0u);
    EXPECT_EQ(record->drawsWithHullOrDomain, 0u) << "drew with the game's hull or domain shader bound";
    EXPECT_EQ(record->hullBound, reinterpret_cast<ID3D11DeviceChild*>(context_hooks_fake_hull_shader()));
    EXPECT_EQ(record->domainBound, reinterpret_cast<ID3D11DeviceChild*>(context_hooks_fake_domain_shader()));
    ComPtr<ID3D11RenderTargetView> target;
    context_->OMGetRenderTargets(1, &target, nullptr);
    EXPECT_EQ(target.Get(), gameTarget.view.Get());
    UINT count = 1;
    D3D11_VIEWPORT viewport{};
    context_->RSGetViewports(&count, &viewport);
    EXPECT_EQ(viewport.TopLeftX, 1.0f);
    EXPECT_EQ(viewport.Width, 30.0f);
    // And the picture was written: not the cleared black of a fresh texture.
    const scene::Picture truth = Truth(0);
    EXPECT_LT(scene::MeanAbsoluteError(picture, truth), 0.2);
    context_->HSSetShader(nullptr, nullptr, 0);
    context_->DSSetShader(nullptr, nullptr, 0);
}

TEST_F(Temporal, OutputsThatCannotBeWrittenAreRefused)
{
    Frame(0, true);
    struct Case {
        const char* what;
        DXGI_FORMAT format;
        UINT samples;
        UINT bind;
    };
    const Case cases[] = {
        {"multisampled", DXGI_FORMAT_R8G8B8A8_UNORM, 4, D3D11_BIND_RENDER_TARGET},
        {"integer format", DXGI_FORMAT_R32G32B32A32_UINT, 1, D3D11_BIND_SHADER_RESOURCE},
        {"block-compressed", DXGI_FORMAT_BC1_UNORM, 1, D3D11_BIND_SHADER_RESOURCE},
    };
    for (const Case& c : cases) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = kOutW;
        desc.Height = kOutH;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = c.format;
        desc.SampleDesc.Count = c.samples;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = c.bind;
        ComPtr<ID3D11Texture2D> output;
        if (FAILED(device_->CreateTexture2D(&desc, nullptr, &output))) {
            ADD_FAILURE() << c.what << ": the device cannot make it";
            continue;
        }
        EXPECT_EQ(vorx_->Execute(Params(output.Get())), VORX_RESULT_ERROR_INVALID_ARGUMENT) << c.what;
    }
}

// Run with d3dcompiler_47 disabled (WINEDLLOVERRIDES): a missing system piece is
// "unexpected", never "invalid argument", and nothing is thrown at the caller.
// The shaders are made by Init, so Init is the call that says so (and no
// frame is ever upscaled without them).
TEST(TemporalCompiler, NoShaderCompilerIsUnexpectedAtInit)
{
    HMODULE compiler = LoadLibraryW(L"d3dcompiler_47.dll");
    if (compiler != nullptr) {
        FreeLibrary(compiler);
        GTEST_SKIP() << "the shader compiler is present";
    }
    ComPtr<ID3D11Device> device = quality::CreateDevice();
    ASSERT_TRUE(device);
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    quality::DriverLibrary library;
    ASSERT_TRUE(library.Load(upscaler_test::ExeFolder() + L"\\kvgext64.dll"));
    quality::VorxContext vorx(library, device.Get());
    ASSERT_TRUE(vorx.Ready());
    EXPECT_EQ(vorx.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), VORX_RESULT_ERROR_UNEXPECTED);
    quality::FrameTextures input;
    ASSERT_TRUE(input.Create(device.Get(), kOutW / 2, kOutH / 2));
    quality::OutputTexture output;
    ASSERT_TRUE(output.Create(device.Get(), kOutW, kOutH));
    vorx_d3d11_execute_params_t exec{};
    exec.pColorTexture = input.color.Get();
    exec.pVelocityTexture = input.motion.Get();
    exec.pDepthTexture = input.depth.Get();
    exec.pOutputTexture = output.texture.Get();
    EXPECT_EQ(vorx.Execute(exec), VORX_RESULT_ERROR_UNINITIALIZED_CONTEXT);
}

// The variant of the library whose every allocation fails after a given
// count: for each count, each entry point a game uses answers -1000 (or
// E_OUTOFMEMORY) or succeeds; no exception reaches the caller, and a context
// whose creation failed hands out no handle.
TEST(OutOfMemory, NoExceptionLeavesAnEntryPoint)
{
    ComPtr<ID3D11Device> device = quality::CreateDevice();
    ASSERT_TRUE(device);
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    quality::DriverLibrary library;
    ASSERT_TRUE(library.Load(upscaler_test::ExeFolder() + L"\\variants\\out_of_memory\\kvgext64.dll"));
    using FailAfter = void (*)(long);
    const auto failAfter =
        reinterpret_cast<FailAfter>(reinterpret_cast<void*>(GetProcAddress(library.module, "kvgext_test_fail_allocations_after")));
    ASSERT_NE(failAfter, nullptr);

    scene::SceneOptions options;
    options.width = static_cast<float>(kOutW);
    options.height = static_cast<float>(kOutH);
    quality::FrameTextures input;
    ASSERT_TRUE(input.Create(device.Get(), kOutW / 2, kOutH / 2));
    input.Upload(context.Get(), scene::RenderInput(options, scene::PoseAt(options, 0), scene::PoseAt(options, 0),
                                                   kOutW / 2, kOutH / 2, 0.0f, 0.0f));
    quality::OutputTexture output;
    ASSERT_TRUE(output.Create(device.Get(), kOutW, kOutH));
    vorx_d3d11_execute_params_t exec{};
    exec.pColorTexture = input.color.Get();
    exec.pVelocityTexture = input.motion.Get();
    exec.pDepthTexture = input.depth.Get();
    exec.pOutputTexture = output.texture.Get();
    exec.exposureScale = 1.0f;
    const vorx_d3d11_init_params_t init{{kOutW, kOutH}, VORX_QUALITY_SETTING_PERFORMANCE, 0};

    int vorxFailures = 0, hrFailures = 0;
    bool clean = false;
    for (long n = 0; n < 2000 && !clean; ++n) {
        bool failed = false;
        auto vorxCall = [&](vorx_result_t r, const char* what) {
            EXPECT_TRUE(r == VORX_RESULT_SUCCESS || r == VORX_RESULT_ERROR_UNEXPECTED) << what << " " << r << " n=" << n;
            if (r != VORX_RESULT_SUCCESS) {
                failed = true;
                ++vorxFailures;
            }
            return r == VORX_RESULT_SUCCESS;
        };
        failAfter(n);
        KrvaExtensionInfo info{};
        info.requestedExtensionVersion = {4, 14, 0};
        KrvaExtensionContext* ext = nullptr;
        const HRESULT hr = library.createExt(device.Get(), &ext, &info, nullptr);
        EXPECT_TRUE(hr == S_OK || hr == E_OUTOFMEMORY) << std::hex << hr << " n=" << n;
        if (hr != S_OK) {
            failed = true;
            ++hrFailures;
            EXPECT_EQ(ext, nullptr);
        } else {
            krva_vorx_handle_t handle = nullptr;
            if (vorxCall(library.create(ext, &handle), "create")) {
                if (vorxCall(library.init(ext, handle, &init), "init")) {
                    vorxCall(library.execute(ext, handle, &exec), "execute");
                    vorxCall(library.execute(ext, handle, &exec), "second execute");
                    vorx_profiling_data_t* data = nullptr;
                    vorxCall(library.profiling(ext, handle, &data), "profiling");
                }
                failAfter(-1);
                EXPECT_EQ(library.destroy(ext, handle), VORX_RESULT_SUCCESS);
            } else {
                EXPECT_EQ(handle, nullptr) << "a handle of a context that was not made, n=" << n;
            }
            failAfter(-1);
            EXPECT_EQ(library.destroyExt(&ext), S_OK);
        }
        failAfter(-1);
        clean = !failed;
    }
    EXPECT_TRUE(clean) << "some call still failed with every allocation allowed";
    EXPECT_GT(vorxFailures, 0);
    EXPECT_GT(hrFailures, 0);
    // And the library still works afterwards.
    quality::VorxContext vorx(library, device.Get());
    ASSERT_TRUE(vorx.Ready());
    ASSERT_EQ(vorx.Init(kOutW, kOutH, VORX_QUALITY_SETTING_PERFORMANCE), 0);
    EXPECT_EQ(vorx.Execute(exec), 0);
}

} // namespace
