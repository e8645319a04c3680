/*
 * Checks how MakeFrameConstants turns a frame description into shader constants: jitter scaling,
 * the per-frame sample weight, the history and depth-test switches, and an exposure fallback. Each
 * test starts from a frame rendered at half the width and half the height of its output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "temporal_constants.hpp"

namespace {

using kvgext::FrameDescription;
using kvgext::MakeFrameConstants;

// Rendering 640 by 360 into 1280 by 720 gives each output pixel a quarter of an input sample.
FrameDescription TwoTimes()
{
    FrameDescription f;
    f.inputWidth = 640;
    f.inputHeight = 360;
    f.outputWidth = 1280;
    f.outputHeight = 720;
    return f;
}

TEST(TemporalConstants, JitterIsScaledAndANaNCountsAsNone)
{
    FrameDescription f = TwoTimes();
    f.jitterX = 0.25f;
    f.jitterY = -0.5f;
    f.jitterScaleX = 2.0f;
    f.jitterScaleY = 0.0f;
    auto c = MakeFrameConstants(f);
    // Component 0 is jitterX times jitterScaleX, 0.25 * 2, and a scale of 0 zeroes component 1.
    EXPECT_FLOAT_EQ(c.jitterScale[0], 0.5f);
    EXPECT_FLOAT_EQ(c.jitterScale[1], 0.0f);
    EXPECT_FLOAT_EQ(c.jitterScale[2], 2.0f);
    f.jitterX = std::numeric_limits<float>::quiet_NaN();
    c = MakeFrameConstants(f);
    // A NaN jitter gives exactly 0, not NaN.
    EXPECT_EQ(c.jitterScale[0], 0.0f);
}

TEST(TemporalConstants, FrameWeightIsCountedInFrames)
{
    // Samples of density 1 / 4 per output pixel times the kernel's integral pi R^2 / 3 make one frame.
    const kvgext::Tuning tuning;
    const auto c = MakeFrameConstants(TwoTimes(), tuning);
    const double integral = 3.14159265 * tuning.kernelRadius * tuning.kernelRadius / 3.0;
    // So tuning0[1] must equal 12 / (pi R^2).
    EXPECT_NEAR(c.tuning0[1] * integral / 4.0, 1.0, 1e-5);
    EXPECT_FLOAT_EQ(c.tuning0[2], tuning.maxHistoryFrames);
}

TEST(TemporalConstants, HistoryAndDepthTestSwitches)
{
    FrameDescription f = TwoTimes();
    auto c = MakeFrameConstants(f);
    EXPECT_EQ(c.switches[0], 0.0f); // no history yet
    EXPECT_EQ(c.switches[1], 0.0f);
    f.historyValid = true;
    f.previousInputWidth = 640;
    f.previousInputHeight = 360;
    c = MakeFrameConstants(f);
    EXPECT_EQ(c.switches[0], 1.0f);
    EXPECT_EQ(c.switches[1], 1.0f);
    EXPECT_EQ(c.tuning0[3], 0.0f);
    f.highResMotionVectors = true; // no depth then: the test by the previous frame's vectors instead
    c = MakeFrameConstants(f);
    EXPECT_EQ(c.switches[1], 0.0f);
    EXPECT_EQ(c.tuning0[3], 1.0f);
    EXPECT_EQ(c.motion[3], 1.0f);
    f.previousInputWidth = f.previousInputHeight = 0; // nothing of the previous frame to compare with
    c = MakeFrameConstants(f);
    EXPECT_EQ(c.tuning0[3], 0.0f);
}

TEST(TemporalConstants, ExposureFallsBackToOneWhenUnusable)
{
    FrameDescription f = TwoTimes();
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        f.exposure = bad;
        // Zero, negative, NaN and infinite exposures all become 1.
        EXPECT_EQ(MakeFrameConstants(f).motion[2], 1.0f) << bad;
    }
    f.exposure = 2.5f;
    EXPECT_EQ(MakeFrameConstants(f).motion[2], 2.5f);
}

TEST(TemporalConstants, NetworkModelsChooseTheSharpening)
{
    // Model 1 sharpens more than model 0, and model 2 not at all.
    EXPECT_GT(kvgext::SharpnessForNetworkModel(1), kvgext::SharpnessForNetworkModel(0));
    EXPECT_EQ(kvgext::SharpnessForNetworkModel(2), 0.0f);
}

} // namespace
