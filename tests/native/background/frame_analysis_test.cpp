// The logo and prompt search on synthetic title screens, the logo's cut-out, and the
// prompt's de-redding.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "background/frame_analysis.hpp"

namespace {

// An RGBA picture of dark, never-red noise.
struct Picture {
    uint32_t width, height;
    std::vector<uint8_t> rgba;

    Picture(uint32_t w, uint32_t h, unsigned seed = 7) : width(w), height(h), rgba(size_t(w) * h * 4) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i + 0] = uint8_t(random() % 56);  // never above 60: never red
            rgba[i + 1] = uint8_t(random() % 56);
            rgba[i + 2] = uint8_t(random() % 56);
            rgba[i + 3] = 255;
        }
    }
    void set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b;
    }
    void fill(PixelBox box, uint8_t r = 204, uint8_t g = 30, uint8_t b = 34) {
        for (uint32_t y = box.top; y <= box.bottom; ++y)
            for (uint32_t x = box.left; x <= box.right; ++x) set(x, y, r, g, b);
    }
    // Letters of text: vertical strokes two pixels wide, three apart.
    void text(PixelBox box) {
        for (uint32_t x = box.left; x + 1 <= box.right; x += 5) fill({x, box.top, x + 1, box.bottom});
    }
};

// The stand-in title screen at 1280 x 720: "THE" and the name above one another (one
// band, their gap is under 720 / 25 rows), the prompt below, a red lamp in the right half
// and single red specks that never make a band.
Picture title_screen(unsigned seed = 7) {
    Picture p(1280, 720, seed);
    p.fill({240, 120, 300, 150});  // THE
    p.fill({80, 170, 560, 299});   // the name, 20 rows under it
    p.text({100, 480, 301, 500});  // PRESS START
    p.fill({900, 480, 1000, 560});  // right half: never examined
    for (uint32_t y = 320; y < 460; y += 7) p.set(600, y, 255, 0, 0);
    return p;
}

TEST(RedRule, StrongRedWithLittleGreenAndBlue) {
    EXPECT_TRUE(is_title_red(61, 30, 30));
    EXPECT_FALSE(is_title_red(60, 10, 10));
    EXPECT_FALSE(is_title_red(200, 100, 10));
    EXPECT_FALSE(is_title_red(200, 10, 100));
    EXPECT_TRUE(is_title_red(200, 99, 99));
}

TEST(SampledPictures, EveryNinthOfTheFirstNinety) {
    EXPECT_EQ(sampled_picture_indexes(600), (std::vector<uint32_t>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81}));
    EXPECT_EQ(sampled_picture_indexes(90).size(), 10u);
    EXPECT_EQ(sampled_picture_indexes(19), (std::vector<uint32_t>{0, 9, 18}));
    EXPECT_EQ(sampled_picture_indexes(1), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(sampled_picture_indexes(0).empty());
}

TEST(RedBoxes, BandsOfTheLeftHalfTopToBottom) {
    const Picture p = title_screen();
    const auto boxes = red_boxes(p.rgba.data(), p.width, p.height);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (PixelBox{80, 120, 560, 299}));
    EXPECT_EQ(boxes[1], (PixelBox{100, 480, 301, 500}));
}

TEST(RedBoxes, AGapLongerThanATwentyFifthSplitsABand) {
    Picture p(1280, 720);
    p.fill({10, 10, 50, 20});
    p.fill({10, 20 + 29, 50, 60});  // 28 quiet rows (21..48), the most a band bridges
    p.fill({10, 61 + 29, 50, 100});  // 29 quiet rows (61..89): a band of its own
    const auto boxes = red_boxes(p.rgba.data(), p.width, p.height);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (PixelBox{10, 10, 50, 60}));
    EXPECT_EQ(boxes[1], (PixelBox{10, 90, 50, 100}));
}

TEST(RedBoxes, AOneColumnBandIsDropped) {
    Picture p(200, 200);
    p.fill({30, 30, 30, 60});  // rows with one red pixel never start a band
    p.fill({40, 100, 40, 140});
    p.fill({41, 100, 41, 140});  // two adjacent columns: a band, right > left
    const auto boxes = red_boxes(p.rgba.data(), p.width, p.height);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (PixelBox{40, 100, 41, 140}));
}

TEST(Analysis, FindsTheLogoAndThePromptBelowIt) {
    RecordingAnalysis analysis;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const Picture p = title_screen(seed);
        EXPECT_EQ(analyse_picture(analysis, p.rgba.data(), p.width, p.height), seed == 1);
    }
    ASSERT_TRUE(analysis.logo_fixed);
    EXPECT_EQ(analysis.logo_bottom, 299u);
    // The logo's box grown by 4 on each side: columns 76..564, rows 116..303.
    EXPECT_EQ(analysis.logo.width, 489u);
    EXPECT_EQ(analysis.logo.height, 188u);
    // 720 / 60 + 2 = 14 pixels of margin around the prompt.
    EXPECT_EQ(prompt_rect(analysis), (PixelBox{86, 466, 315, 514}));
}

TEST(Analysis, ThePromptIsTheUnionOverThePictures) {
    RecordingAnalysis analysis;
    Picture first = title_screen();
    analyse_picture(analysis, first.rgba.data(), first.width, first.height);
    Picture second(1280, 720);
    second.fill({80, 170, 560, 299});
    second.text({60, 600, 200, 640});
    analyse_picture(analysis, second.rgba.data(), second.width, second.height);
    EXPECT_EQ(prompt_rect(analysis), (PixelBox{46, 466, 315, 654}));
}

TEST(Analysis, APromptAtTheEdgesIsClamped) {
    // 1280 x 720: the margin is 14, the right and bottom edges stop at 1278 and 718.
    RecordingAnalysis analysis;
    analysis.logo_fixed = true;
    analysis.width = 1280, analysis.height = 720;
    analysis.below_logo = PixelBox{5, 700, 1270, 719};
    EXPECT_EQ(prompt_rect(analysis), (PixelBox{0, 686, 1278, 718}));
    analysis.below_logo = PixelBox{14, 16, 20, 20};
    EXPECT_EQ(prompt_rect(analysis), (PixelBox{0, 2, 34, 34}));

    Picture p = title_screen();
    p.text({0, 690, 40, 719});
    RecordingAnalysis found;
    analyse_picture(found, p.rgba.data(), p.width, p.height);
    EXPECT_EQ(prompt_rect(found), (PixelBox{0, 466, 315, 718}));
}

TEST(Analysis, NoRedGivesNoLogoAndNoPrompt) {
    RecordingAnalysis analysis;
    const Picture p(1280, 720);
    EXPECT_FALSE(analyse_picture(analysis, p.rgba.data(), p.width, p.height));
    EXPECT_FALSE(analysis.logo_fixed);
    EXPECT_EQ(prompt_rect(analysis), PixelBox{});
}

TEST(Analysis, PicturesUnder64AreNotAnalysed) {
    for (const auto [w, h] : {std::pair{63u, 63u}, std::pair{63u, 200u}, std::pair{200u, 63u}}) {
        Picture p(w, h);
        p.fill({2, 2, w / 2 - 2, h / 2});
        p.text({2, h - 8, w / 2 - 2, h - 3});
        RecordingAnalysis analysis;
        EXPECT_FALSE(analyse_picture(analysis, p.rgba.data(), w, h)) << w << " x " << h;
        EXPECT_FALSE(analysis.logo_fixed);
        EXPECT_EQ(prompt_rect(analysis), PixelBox{});
    }
    Picture p(64, 64);
    p.fill({2, 2, 30, 20});
    RecordingAnalysis analysis;
    EXPECT_TRUE(analyse_picture(analysis, p.rgba.data(), 64, 64));
}

TEST(Analysis, ALogoLowerThanATwentiethWaitsForALaterPicture) {
    RecordingAnalysis analysis;
    Picture thin(1280, 720);
    thin.fill({80, 100, 560, 134});  // 34 rows: under 720 / 20 = 36
    thin.text({100, 480, 301, 500});
    EXPECT_FALSE(analyse_picture(analysis, thin.rgba.data(), thin.width, thin.height));
    EXPECT_FALSE(analysis.logo_fixed);
    EXPECT_EQ(prompt_rect(analysis), PixelBox{}) << "a picture without the logo adds no prompt";

    Picture tall(1280, 720);
    tall.fill({80, 100, 560, 136});
    tall.fill({80, 300, 560, 336});  // as tall: the first found wins
    EXPECT_TRUE(analyse_picture(analysis, tall.rgba.data(), tall.width, tall.height));
    EXPECT_EQ(analysis.logo_bottom, 136u);
    EXPECT_EQ(prompt_rect(analysis), (PixelBox{66, 286, 574, 350}));
}

TEST(LogoCutout, AlphaKeepsWhatIsClearlyRed) {
    Picture p(100, 100);
    p.fill({10, 10, 10, 10}, 200, 50, 40);   // d 150: opaque
    p.fill({11, 10, 11, 10}, 100, 60, 10);   // d 40: alpha 120
    p.fill({12, 10, 12, 10}, 50, 60, 10);    // d -10: transparent
    p.fill({13, 10, 13, 10}, 255, 0, 0);     // brightening stops at 255
    p.fill({14, 10, 14, 10}, 120, 34, 20);   // d 86: opaque
    p.fill({15, 10, 15, 10}, 120, 35, 20);   // d 85: 255 as 3 * 85
    const LogoCutout cut = cut_out_logo(p.rgba.data(), 100, 100, PixelBox{10, 10, 15, 12});
    EXPECT_EQ(cut.width, 14u);  // columns 6..19
    EXPECT_EQ(cut.height, 11u);  // rows 6..16
    const auto at = [&](uint32_t x, uint32_t y) { return &cut.rgba[(size_t(y - 6) * cut.width + (x - 6)) * 4]; };
    EXPECT_EQ(at(10, 10)[0], 250);
    EXPECT_EQ(at(10, 10)[1], 50);
    EXPECT_EQ(at(10, 10)[2], 40);
    EXPECT_EQ(at(10, 10)[3], 255);
    EXPECT_EQ(at(11, 10)[0], 125);
    EXPECT_EQ(at(11, 10)[3], 120);
    EXPECT_EQ(at(12, 10)[3], 0);
    EXPECT_EQ(at(13, 10)[0], 255);
    EXPECT_EQ(at(14, 10)[3], 255);
    EXPECT_EQ(at(15, 10)[3], 255);

    // At the picture's corner the margin stops at its edges.
    const LogoCutout corner = cut_out_logo(p.rgba.data(), 100, 100, PixelBox{2, 1, 97, 98});
    EXPECT_EQ(corner.width, 100u);
    EXPECT_EQ(corner.height, 100u);
}

TEST(DeRed, ThePromptLosesItsRedAndNothingElseChanges) {
    // BGRA pixels of a 4 x 3 picture.
    std::vector<uint8_t> bgra(4 * 3 * 4, 0);
    const auto px = [&](uint32_t x, uint32_t y) { return &bgra[(size_t(y) * 4 + x) * 4]; };
    const auto put = [&](uint32_t x, uint32_t y, uint8_t b, uint8_t g, uint8_t r) {
        px(x, y)[0] = b, px(x, y)[1] = g, px(x, y)[2] = r;
    };
    put(1, 1, 10, 20, 200);  // m 20: 20 + 180 / 8 = 42
    put(2, 1, 10, 20, 26);   // m + 6 is not below red: unchanged
    put(1, 2, 30, 20, 37);   // m 30: 30 + 7 / 8 = 30
    put(2, 2, 90, 20, 250);  // m 90: 90 + 160 / 8 = 110
    put(0, 0, 0, 0, 255);    // outside the rectangle
    std::vector<uint8_t> original = bgra;
    take_red_out(bgra.data(), 4, 3, PixelBox{1, 1, 2, 2});
    EXPECT_EQ(px(1, 1)[2], 42);
    EXPECT_EQ(px(2, 1)[2], 26);
    EXPECT_EQ(px(1, 2)[2], 30);
    EXPECT_EQ(px(2, 2)[2], 110);
    EXPECT_EQ(px(2, 2)[0], 90);
    EXPECT_EQ(px(2, 2)[1], 20);
    EXPECT_EQ(px(0, 0)[2], 255);

    // A rectangle that is none, or not within the picture, changes nothing.
    for (const PixelBox box : {PixelBox{}, PixelBox{1, 1, 4, 2}, PixelBox{1, 1, 2, 3}, PixelBox{2, 1, 2, 2},
                               PixelBox{1, 2, 2, 1}}) {
        std::vector<uint8_t> copy = original;
        take_red_out(copy.data(), 4, 3, box);
        EXPECT_EQ(copy, original) << box.left << ',' << box.top << ',' << box.right << ',' << box.bottom;
    }
}

}  // namespace
