// The quality benchmark's yardsticks: the scene's motion vectors and the metrics.
#include <gtest/gtest.h>

#include <cmath>

#include "synthetic_scene.hpp"

namespace {

using namespace scene;

TEST(SyntheticScene, MotionVectorsLeadBackToTheSameSurface)
{
    SceneOptions options;
    const Pose previous = PoseAt(options, 9), now = PoseAt(options, 10);
    // The third point sits beside the moving disc, so the check covers its motion as well as the
    // background's.
    for (const auto& [x, y] : {std::pair{40.5f, 30.5f}, {300.25f, 200.75f}, {now.discX + 3.0f, now.discY - 2.0f}}) {
        const Shade here = ShadeAt(options, now, previous, x, y);
        // Where the vector points, the previous frame showed the same colour.
        const Shade there = ShadeAt(options, previous, previous, x + here.mvX, y + here.mvY);
        EXPECT_NEAR(here.r, there.r, 1e-3f) << x << "," << y;
        EXPECT_NEAR(here.depth, there.depth, 1e-6f);
    }
}

TEST(SyntheticScene, HaltonJitterStaysInsideThePixel)
{
    double sumX = 0.0, sumY = 0.0;
    for (int i = 0; i < 16; ++i) {
        float x = 0.0f, y = 0.0f;
        // Sixteen offsets from a 16-long sequence must each lie in the half-open pixel range and
        // average near zero.
        HaltonJitter(i, 16, x, y);
        EXPECT_GE(x, -0.5f);
        EXPECT_LT(x, 0.5f);
        EXPECT_GE(y, -0.5f);
        EXPECT_LT(y, 0.5f);
        sumX += x;
        sumY += y;
    }
    EXPECT_NEAR(sumX / 16.0, 0.0, 0.05);
    EXPECT_NEAR(sumY / 16.0, 0.0, 0.05);
}

TEST(SyntheticScene, MetricsOfKnownPictures)
{
    Picture a{8, 8, std::vector<float>(8 * 8 * 3, 0.5f)};
    Picture b = a;
    // Identical pictures give exactly 120 dB, a fixed value in place of an infinite ratio.
    EXPECT_EQ(Psnr(a, b), 120.0);
    EXPECT_NEAR(Ssim(a, b), 1.0, 1e-9);
    for (float& v : b.rgb) v += 0.1f; // MSE 0.01: 20 dB
    // With a peak of 1, 10 log10(1 / 0.01) is 20 dB.
    EXPECT_NEAR(Psnr(a, b), 20.0, 1e-4);
    EXPECT_NEAR(MeanAbsoluteError(a, b), 0.1, 1e-6);
    EXPECT_LT(Ssim(a, b), 1.0);
}

} // namespace
