// The hero's still layers as pictures: the rectangle arithmetic behind them, and a
// screen that makes its pictures once and then draws only what moves.
#include <gtest/gtest.h>

#include <vector>

#include "gui_harness.hpp"
#include "screens/hero_layers.hpp"
#include "screens/widgets.hpp"

namespace {

// Sum of width times height; the 1ll factor keeps each product in long long.
long long area_of(const std::vector<PixelRect>& rects) {
    long long sum = 0;
    for (const PixelRect& r : rects) sum += 1ll * (r.x1 - r.x0) * (r.y1 - r.y0);
    return sum;
}

TEST(PixelRects, OverlappingRectanglesJoinAlsoThroughAThirdOne) {
    // a overlaps only c, c overlaps b: all three end in one group; d stays alone.
    const std::vector<PixelRect> rects = {{0, 0, 10, 10}, {20, 0, 30, 10}, {8, 2, 22, 4}, {50, 50, 60, 60}};
    std::vector<int> group_of;
    const std::vector<PixelRect> groups = merge_overlapping(rects, group_of);
    ASSERT_EQ(groups.size(), 2u);
    // The first and third, and the third and second, overlap, so their union {0, 0, 30, 10} is one
    // group; no two groups may overlap.
    EXPECT_EQ(groups[size_t(group_of[0])], (PixelRect{0, 0, 30, 10}));
    EXPECT_EQ(group_of[0], group_of[1]);
    EXPECT_EQ(group_of[0], group_of[2]);
    EXPECT_EQ(groups[size_t(group_of[3])], (PixelRect{50, 50, 60, 60}));
    for (size_t a = 0; a < groups.size(); ++a)
        for (size_t b = a + 1; b < groups.size(); ++b) EXPECT_FALSE(groups[a].overlaps(groups[b]));
}

TEST(PixelRects, TheAreaOutsideTheHolesCoversEveryOtherPixelOnce) {
    const PixelRect area{0, 0, 100, 80};
    // In the fourth case the holes clip to {0, 0, 20, 20} and {90, 60, 100, 80}, 400 and 200
    // pixels, so the parts must cover 8000 - 600 = 7400.
    const std::vector<std::vector<PixelRect>> cases = {
        {},
        {{10, 10, 30, 30}},
        {{10, 10, 30, 30}, {50, 20, 90, 70}},
        {{-5, -5, 20, 20}, {90, 60, 120, 100}},  // reaching past the area's edges
        {{0, 0, 100, 80}},                       // nothing left
    };
    for (const auto& holes : cases) {
        const std::vector<PixelRect> parts = area_outside(area, holes);
        long long holes_inside = 0;
        // Only the part of each hole inside the area is taken off; the holes of one case do not
        // overlap each other, so their areas simply add.
        for (const PixelRect& h : holes) holes_inside += area_of({h.clipped(area)});
        EXPECT_EQ(area_of(parts), 100ll * 80 - holes_inside);
        for (size_t a = 0; a < parts.size(); ++a) {
            EXPECT_TRUE(area.contains(parts[a]));
            for (const PixelRect& h : holes) EXPECT_FALSE(parts[a].overlaps(h));
            for (size_t b = a + 1; b < parts.size(); ++b) EXPECT_FALSE(parts[a].overlaps(parts[b]));
        }
    }
}

// A renderer that only counts: each picture gets a texture id of its own.
struct Recorder {
    int made = 0, released = 0;
    std::vector<PixelRect> areas;
} recorder;

// Checks the layer has something to draw, records its area, and returns the ids 0x5001, 0x5002 and
// on, in the order of making.
ImTextureID record_render(ImDrawList& list, const PixelRect& area) {
    EXPECT_GT(list.VtxBuffer.Size, 0);
    recorder.areas.push_back(area);
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x5000 + ++recorder.made));
}
void record_release(ImTextureID) { ++recorder.released; }
void no_state(const ImDrawList*, const ImDrawCmd*) {}

// The two no_state functions fill the last two slots and do nothing.
const LayerRenderer recording_renderer = {record_render, record_release, no_state, no_state};

class HeroPictures : public ::testing::TestWithParam<float> {
protected:
    // The recorder is global, so each test resets it; the destructor removes the renderer so later
    // tests draw without one.
    HeroPictures() : gui(GetParam()) { recorder = Recorder(); }
    ~HeroPictures() override { set_layer_renderer(nullptr); }
    GuiHarness gui;
};

// Runs each test at scale 1 and 1.5, named scale_1 and scale_1_5.
INSTANTIATE_TEST_SUITE_P(Scales, HeroPictures, ::testing::Values(1.0f, 1.5f),
                         [](const auto& info) { return info.param == 1.0f ? "scale_1" : "scale_1_5"; });

// The hero's area in layout units.
constexpr ImVec2 hero_min(236, 0), hero_max(1180, 662);

TEST_P(HeroPictures, StillLayersBecomePicturesOnceAndOnlyTheMovingPartsAreDrawn) {
    const ImU32 outer_glow = IM_COL32(0xd6, 0x54, 0xe6, 0x1b);
    const ImU32 rim = rgba(0xd654e6ff);
    // A first frame without a renderer gives the vertex count and the glow of drawing every layer
    // directly.
    gui.frame();
    const int direct_vertices = gui.window_draw_list()->VtxBuffer.Size;
    EXPECT_GT(gui.vertices_in(outer_glow, hero_min, hero_max), 0) << "without a renderer: the glow drawn";

    set_layer_renderer(&recording_renderer);
    // Three frames with the renderer must leave exactly three pictures, ids 0x5001 to 0x5003, each
    // of them drawn.
    for (int i = 0; i < 3; ++i) gui.frame();
    EXPECT_EQ(recorder.made, 3) << "three pictures, made once";
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(gui.uses_texture(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x5000 + n)))) << n;
    EXPECT_EQ(gui.vertices_in(outer_glow, hero_min, hero_max), 0) << "the glow comes from the pictures";
    EXPECT_GT(gui.vertices_in(rim, hero_min, hero_max), 0) << "the turning rim is still drawn";
    // Fewer vertices than in the direct frame show the still layers now come from textures.
    EXPECT_LT(gui.window_draw_list()->VtxBuffer.Size, direct_vertices);
    // The whole hero's picture comes first and covers the hero's pixels.
    EXPECT_EQ(recorder.areas[0], enclosing(ImVec2(hero_min.x * GetParam(), 0), ImVec2(hero_max.x * GetParam(), hero_max.y * GetParam())));
}

TEST_P(HeroPictures, ANewLogoMakesThePicturesAgainAndTheRecordingLetsThemGo) {
    set_layer_renderer(&recording_renderer);
    gui.frame();
    ASSERT_EQ(recorder.made, 3);
    // A new logo with a bumped generation makes three new pictures and releases the three old
    // ones.
    gui.state.logo_image = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x77));
    ++gui.state.logo_generation;
    gui.frame();
    EXPECT_EQ(recorder.made, 6);
    EXPECT_EQ(recorder.released, 3);

    // With a background frame set, the three pictures of the new logo are released too, six in
    // all, and the hero's fill colour is not drawn.
    gui.state.background_frame = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x78));
    gui.frame();
    EXPECT_EQ(recorder.released, 6) << "no wheel while the recording plays";
    EXPECT_EQ(gui.vertices_in(rgba(0x060508ff), hero_min, hero_max), 0) << "the frame covers the hero: no fill under it";
}

TEST_P(HeroPictures, ANewLogoAtTheAddressOfTheOldOneMakesThePicturesAgain) {
    set_layer_renderer(&recording_renderer);
    const ImTextureID logo = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x77));
    gui.state.logo_image = logo;
    ++gui.state.logo_generation;
    gui.frame();
    ASSERT_EQ(recorder.made, 3);
    // A new recording while no frame is drawn (minimised): the old logo goes, and the new
    // one's view happens to land where the old one was.
    gui.state.logo_image = nullptr;
    ++gui.state.logo_generation;
    gui.state.logo_image = logo;
    ++gui.state.logo_generation;
    // The address ends where it began, but logo_generation has moved by two, and that alone must
    // remake the pictures.
    gui.frame();
    EXPECT_EQ(recorder.made, 6) << "the pictures show the new logo";
    EXPECT_EQ(recorder.released, 3);
    // A further frame with no change makes none.
    gui.frame();
    EXPECT_EQ(recorder.made, 6) << "and are not made again while nothing changes";
}

}  // namespace
