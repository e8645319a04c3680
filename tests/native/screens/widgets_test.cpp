// The launcher's controls on their own, in a plain full-window test window.
#include <gtest/gtest.h>

#include <string>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/widgets.hpp"

namespace {

// option_list is given 3 as its count, so valid values are 0 to 2.
constexpr const char* three_labels[] = {"First", "Second", "Third"};

// value is what the list edits. picked is set on any frame where option_list returns true, and is
// never cleared.
struct ListProbe {
    int32_t value;
    bool picked = false;
};

// Values 7 and -2 lie outside 0 to 2 and preview as the nearer ends, Third and First. The variable
// itself must keep the value.
TEST(OptionList, PreviewClampsWithoutTouchingTheValue) {
    GuiHarness gui;
    struct Case { int32_t value; const char* preview; };
    for (const Case c : {Case{7, "Third"}, Case{-2, "First"}, Case{1, "Second"}, Case{2, "Third"}}) {
        int32_t value = c.value;
        const std::string text = gui.rendered_text([&] { option_list("##list", value, three_labels, 3, 483, 200, 260); });
        EXPECT_NE(text.find(c.preview), std::string::npos) << "value " << c.value << " rendered '" << text << "'";
        EXPECT_EQ(value, c.value);
        EXPECT_FALSE(gui.state.settings_dirty);
    }
}

class OpenList : public ::testing::Test {
protected:
    // The value is set before the click, so the frame that opens the list already draws it.
    void open(int32_t start) {
        probe.value = start;
        gui.click(483 + 130, 200 + 15, body);
    }
    void pick(int item) {
        const ImVec2 at = gui.combo_item_centre(item, body);
        gui.click(at.x, at.y, body);
    }
    GuiHarness gui;
    ListProbe probe{0};
    // The same body draws the list in every frame, so a pick is seen in whichever frame it
    // happens.
    std::function<void()> body = [this] {
        if (option_list("##list", probe.value, three_labels, 3, 483, 200, 260)) probe.picked = true;
    };
};

TEST_F(OpenList, PickingAnItemWritesItsIndexAndMarksTheSettingsChanged) {
    open(0);
    pick(2);
    EXPECT_TRUE(probe.picked);
    EXPECT_EQ(probe.value, 2);
    EXPECT_TRUE(gui.state.settings_dirty);
}

// The pick returns true and sets dirty even when the index does not change.
TEST_F(OpenList, PickingTheCurrentItemStillCounts) {
    open(1);
    pick(1);
    EXPECT_TRUE(probe.picked);
    EXPECT_EQ(probe.value, 1);
    EXPECT_TRUE(gui.state.settings_dirty);
}

// The value stays 7 while the list is open. Only the pick writes an index in range.
TEST_F(OpenList, OutOfRangeValueMarksNoItemSelectedUntilAPick) {
    open(7);
    EXPECT_EQ(gui.open_list_vertices(rgba(0x781418ff)), 0) << "the selected item's fill (-1: no list open)";
    EXPECT_EQ(probe.value, 7);

    pick(0);
    EXPECT_EQ(probe.value, 0);
    EXPECT_TRUE(probe.picked);
}

// Only pairs that match both width and height are shown. 1920 x 1200 shares the width of 1920 x
// 1080 and 1280 x 1080 shares its height, yet both show "Monitor resolution", as 0 x 0 does.
TEST(SizeList, ShowsListedSizesAndWritesThePairTogether) {
    GuiHarness gui;
    struct Case { int32_t w, h; const char* preview; };
    const Case cases[] = {{1920, 1080, "1920 x 1080"}, {3840, 2160, "3840 x 2160"}, {0, 0, "Monitor resolution"},
                          {1920, 1200, "Monitor resolution"}, {1280, 1080, "Monitor resolution"}};
    for (const Case& c : cases) {
        gui.state.settings.width = c.w;
        gui.state.settings.height = c.h;
        const std::string text = gui.rendered_text([] { size_list("##size", 483, 200, 260); });
        EXPECT_NE(text.find(c.preview), std::string::npos) << c.w << "x" << c.h << " rendered '" << text << "'";
        // Only the width is checked here. The pair check comes with the picks below.
        EXPECT_EQ(gui.state.settings.width, c.w) << "showing must not change the stored size";
    }

    gui.state.settings.width = 1000;
    gui.state.settings.height = 700;
    const auto body = [] { size_list("##size", 483, 200, 260); };
    // 1000 x 700 is unlisted. Item 4 then writes 2560 and 1440 in one pick.
    gui.click(483 + 130, 215, body);
    const ImVec2 at = gui.combo_item_centre(4, body);
    gui.click(at.x, at.y, body);
    EXPECT_EQ(gui.state.settings.width, 2560);
    EXPECT_EQ(gui.state.settings.height, 1440);
    EXPECT_TRUE(gui.state.settings_dirty);

    // The comma operator opens the list first and then locates item 0. That item stores 0 x 0, the
    // monitor resolution choice.
    const ImVec2 again = (gui.click(483 + 130, 215, body), gui.combo_item_centre(0, body));
    gui.click(again.x, again.y, body);
    EXPECT_EQ(gui.state.settings.width, 0);
    EXPECT_EQ(gui.state.settings.height, 0);
}

// on starts true without any click, so the drawing must follow the bool itself. The track spans x
// 483 to 527, and the knob lies in the half that matches the state.
TEST(ToggleSwitch, KnobAndTrackFollowTheBoolWhateverSetIt) {
    GuiHarness gui;
    bool on = true;  // as if read from the file
    bool clicked = false;
    const auto body = [&] { clicked |= toggle_switch("##t", on, 483, 204); };
    gui.hover_nothing(body);
    EXPECT_GT(gui.vertices_in(rgba(0xc42024ff), ImVec2(483, 204), ImVec2(527, 228)), 0) << "red track";
    EXPECT_GT(gui.vertices_in(rgba(0xf0e8deff), ImVec2(505, 204), ImVec2(527, 228)), 0) << "knob on the right";
    EXPECT_EQ(gui.vertices_in(rgba(0xf0e8deff), ImVec2(483, 204), ImVec2(504, 228)), 0);
    EXPECT_FALSE(gui.state.settings_dirty);

    // The click returns true, flips the bool and sets dirty, all in the same call.
    gui.click(505, 216, body);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(on);
    EXPECT_TRUE(gui.state.settings_dirty);
    gui.hover_nothing(body);
    EXPECT_GT(gui.vertices_in(rgba(0x3a3230ff), ImVec2(483, 204), ImVec2(527, 228)), 0) << "grey track";
    EXPECT_GT(gui.vertices_in(rgba(0xf0e8deff), ImVec2(483, 204), ImVec2(505, 228)), 0) << "knob on the left";
    EXPECT_EQ(gui.vertices_in(rgba(0xf0e8deff), ImVec2(506, 204), ImVec2(527, 228)), 0);

    // Hovering adds a faint outline over the track.
    gui.hover(505, 216, body);
    EXPECT_GT(gui.vertices_in(rgba(0xffffff28), ImVec2(483, 204), ImVec2(527, 228)), 0) << "hover outline";
}

// Each case gets a fresh harness, so no hover or hold state carries over. Disabled primary keeps
// one colour in all three states, disabled secondary keeps its idle colour, and only enabled
// buttons count a click.
TEST(LauncherButton, ColoursFollowHoverHoldAndEnabled) {
    struct Case {
        bool primary, enabled;
        ImU32 idle, hovered, held;
    };
    const Case cases[] = {
        {true, true, rgba(0xc42024ff), rgba(0xe23032ff), rgba(0x780e12ff)},
        {true, false, rgba(0x463c3aff), rgba(0x463c3aff), rgba(0x463c3aff)},
        {false, true, rgba(0x181413ff), rgba(0x26201eff), rgba(0x1b1716ff)},
        {false, false, rgba(0x181413ff), rgba(0x181413ff), rgba(0x181413ff)},
    };
    for (const Case& c : cases) {
        GuiHarness gui;
        int clicks = 0;
        const auto body = [&] { clicks += launcher_button("GO", 400, 300, 200, 50, c.primary, c.enabled); };
        const ImVec2 min(400, 300), max(600, 350);
        const auto shows = [&](ImU32 colour) { return gui.vertices_in(colour, min, max) > 0; };
        const std::string what = std::string(c.primary ? "primary" : "secondary") + (c.enabled ? "" : " disabled");

        gui.hover_nothing(body);
        EXPECT_TRUE(shows(c.idle)) << what;
        gui.hover(500, 325, body);
        EXPECT_TRUE(shows(c.hovered)) << what << " hovered";
        // Press and release come in separate frames. The held colour is drawn in the frame the
        // button is down, and the click is counted on release.
        ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        gui.frame(body);
        EXPECT_TRUE(shows(c.held)) << what << " held";
        ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        gui.frame(body);
        EXPECT_EQ(clicks, c.enabled ? 1 : 0) << what;
    }
}

// The press starts inside the button, but the pointer moves to 300, 300 before the release, so no
// click is returned.
TEST(LauncherButton, ReleaseOutsideIsNoClick) {
    GuiHarness gui;
    int clicks = 0;
    const auto body = [&] { clicks += launcher_button("Save", 808, 681, 115, 40, false, true); };
    gui.hover(860, 700, body);
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    gui.frame(body);
    gui.hover(300, 300, body);
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    gui.frame(body);
    EXPECT_EQ(clicks, 0);
}

// n letters get n - 1 gaps. "ADVANCED" has 8 letters, so a gap of 1 adds 7, while one letter or an
// empty text adds nothing.
TEST(SpacedText, WidthGrowsWithTheGapNotOnlyWithTheGlyphs) {
    for (float scale : {1.0f, 1.5f}) {
        GuiHarness gui(scale);
        gui.frame([&] {
            ImFont* font = gui.state.title_font;
            const float plain = text_width(font, 40, "ADVANCED");
            EXPECT_NEAR(spaced_text_width(font, 40, 0, "ADVANCED"), plain, 0.01f);
            EXPECT_NEAR(spaced_text_width(font, 40, 1, "ADVANCED"), plain + 7, 0.01f) << "8 letters, 7 gaps";
            EXPECT_NEAR(spaced_text_width(font, 40, 1, "A"), text_width(font, 40, "A"), 0.01f) << "no gap after the last";
            EXPECT_EQ(spaced_text_width(font, 40, 3, ""), 0.0f);
            // spaced_text returns the x where its drawing ends, the start plus the spaced width.
            const float end = spaced_text(font, 40, ImVec2(278, 34), rgba(0xe8e0d4ff), 1, "ADVANCED");
            EXPECT_NEAR(end, 278 + plain + 7, 0.01f);
            // A multi-byte letter counts once.
            EXPECT_NEAR(spaced_text_width(font, 19, 2, "\xC3\x89T\xC3\x89"), text_width(font, 19, "\xC3\x89T\xC3\x89") + 4,
                        0.01f);
        });
    }
}

// section_header moves y down by 48. The red underline's vertices end at the title's spaced width
// plus 14, near y 172. Nothing red lies from that end + 3 up to x 1140 in that band.
TEST(SectionHeader, RedUnderlineFollowsTheSpacedTitle) {
    GuiHarness gui;
    float y = 142, end = 0;
    gui.frame([&] {
        section_header("DISPLAY", y);
        end = 278 + spaced_text_width(gui.state.heading_font, 19, 1.2f, "DISPLAY") + 14;
    });
    EXPECT_EQ(y, 142 + 48);
    EXPECT_GT(gui.vertices_in(rgba(0xc42024ff), ImVec2(end - 1, 171), ImVec2(end + 1, 173)), 0);
    EXPECT_EQ(gui.vertices_in(rgba(0xc42024ff), ImVec2(end + 3, 160), ImVec2(1140, 180)), 0);
}

// The header takes y from 34 to 142. The rule is exactly four red vertices between x 278 and 332
// near y 113, one filled rectangle.
TEST(PageHeader, ContentStartsBelowTheRule) {
    GuiHarness gui;
    float y = 34;
    gui.frame([&] { page_header("VIDEO", "How the game is shown.", y); });
    EXPECT_EQ(y, 142);
    EXPECT_EQ(gui.vertices_in(rgba(0xc42024ff), ImVec2(278, 112), ImVec2(332, 114)), 4);
}

// The width is 3.5 × 92 = 322, and the height is 322 / aspect, with 1.6 used when aspect is 0 or
// below. For example, aspect 4 gives 80.5 and aspect 0 gives 201.25. Four white vertices make one
// image quad in that box.
TEST(GameLogo, ImageKeepsTheLogoRatio) {
    GuiHarness gui;
    const auto texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x77));
    for (float aspect : {1.6f, 4.0f, 0.0f, -1.0f}) {
        gui.state.logo_image = texture;
        gui.state.logo_aspect = aspect;
        gui.frame([] { game_logo(ImVec2(100, 100), 92); });
        const float expected_h = 3.5f * 92 / (aspect > 0 ? aspect : 1.6f);
        EXPECT_TRUE(gui.uses_texture(texture));
        EXPECT_EQ(gui.vertices_in(IM_COL32_WHITE, ImVec2(100, 100), ImVec2(100 + 322, 100 + expected_h)), 4)
            << "aspect " << aspect;
    }
}

}  // namespace
