// The GAME page: the language list and its shown rule, the disc image row and its button,
// the launcher's music, volume and background controls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "screens/row_layout.hpp"
#include "settings/settings_text.hpp"

namespace {

// Rows of the page (top y in units): LANGUAGE, YOUR GAME, LAUNCHER and its second row.
constexpr float language_row = 190, image_row = 292, music_row = 440, anim_row = 482;
// Left edge and width of the volume slider in layout units; slider_point maps a percent onto this
// span.
constexpr float slider_x = 823, slider_width = 180;

class GamePage : public ::testing::Test {
protected:
    // Default body for the harness frames: the GAME page drawn from gui.state, so clicks and
    // hovers change that same state.
    std::function<void()> page = [this] { draw_game_page(gui.state); };

    // Texts the GUI itself rendered (combo previews, the slider's value), in drawing order.
    std::string rendered_text() {
        std::string text;
        gui.frame([&] {
            ImGui::LogToBuffer();
            page();
            ImGuiContext& g = *ImGui::GetCurrentContext();
            // The buffer is copied before logging stops and then emptied, so each call returns
            // only this frame's text.
            text = g.LogBuffer.c_str();
            g.LogBuffer.clear();
            ImGui::LogFinish();
        });
        return text;
    }
    std::string language_shown() {
        // Non-greedy match of the first text between "{ " and " }", taken as the language combo's
        // preview; no match gives an empty string.
        static const std::regex preview(R"(\{ (.*?) \})");
        std::smatch match;
        const std::string text = rendered_text();
        return std::regex_search(text, match, preview) ? match[1].str() : "";
    }
    // True when the widget id was hovered at (x, y): hover runs two frames, one more frame moves
    // that hover into HoveredIdPreviousFrame, and it is compared with the id hashed inside the
    // harness window.
    bool item_at(float x, float y, const char* id) {
        gui.hover(x, y, page);
        gui.frame(page);
        ImGuiWindow* window = ImGui::FindWindowByName(gui.window_name);
        return ImGui::GetCurrentContext()->HoveredIdPreviousFrame == window->GetID(id);
    }
    // Where a click on the slider picks `percent`, by the GUI's own grab geometry.
    float slider_point(int percent) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width = slider_width * gui.scale, padding = 2.0f;
        // Mirrors the slider's grab: when the inner width (width minus 2 px padding on each side)
        // is no bigger than GrabMinSize the grab is GrabMinSize, otherwise a 101st of the inner
        // width but at least GrabMinSize, one share per value 0 to 100.
        const float grab = std::max(width - 2 * padding, style.GrabMinSize) == style.GrabMinSize
                               ? style.GrabMinSize
                               : std::max((width - 2 * padding) / 101.0f, style.GrabMinSize);
        const float usable = width - 2 * padding - grab;
        // At scale 1 with GrabMinSize 12: inner width 176, 176 / 101 is about 1.7 so the grab is
        // 12, usable is 164, and 35 % lands at 2 + 6 + 57.4 = 65.4 units past slider_x, so x =
        // 888.4.
        return slider_x + (padding + grab * 0.5f + usable * percent / 100.0f) / gui.scale;
    }
    GuiHarness gui;
};

TEST_F(GamePage, LanguageListShowsTheStoredCodeOrEnglish) {
    struct Case { int32_t stored; const char* shown; };
    // Codes 1, 3, 4, 5 and 6 name a language; 2, 0 and a negative code all show English, and
    // showing changes neither the field nor the dirty flag.
    for (const Case c : {Case{1, "English"}, Case{3, "German"}, Case{4, "French"}, Case{5, "Spanish"},
                         Case{6, "Italian"}, Case{2, "English"}, Case{0, "English"}, Case{-7, "English"}}) {
        gui.state.settings.language = c.stored;
        EXPECT_EQ(language_shown(), c.shown) << c.stored;
        EXPECT_EQ(gui.state.settings.language, c.stored) << "showing changed the stored code";
        EXPECT_FALSE(gui.state.settings_dirty);
    }
}

TEST_F(GamePage, PickingALanguageWritesItsCode) {
    struct Case { int32_t stored; int item; int32_t written; };
    // Item to code: 0 writes 1, 1 writes 4, 2 writes 3, 3 writes 5, 4 writes 6; item 0 starts from
    // stored 2 so that its write is a real change.
    for (const Case c : {Case{2, 0, 1}, Case{1, 1, 4}, Case{1, 2, 3}, Case{1, 3, 5}, Case{1, 4, 6}}) {
        gui.state.settings.language = c.stored;
        gui.state.settings_dirty = false;
        // A click on the combo box opens its popup; the extra frame lets the popup take its place
        // before its items are located.
        gui.click(483 + 130, language_row + 15, page);
        gui.frame(page);
        ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
        ASSERT_NE(popup, nullptr) << "the list did not open";
        const float line = ImGui::GetFontSize(), step = line + ImGui::GetStyle().ItemSpacing.y;
        const ImVec2 start = popup->DC.CursorStartPos;
        // Items lie one font height plus the vertical item spacing apart from the popup's first
        // line; the centre is turned back from pixels into layout units.
        gui.click((popup->Pos.x + popup->Size.x * 0.5f) / gui.scale, (start.y + step * c.item + line * 0.5f) / gui.scale,
                  page);
        EXPECT_EQ(gui.state.settings.language, c.written) << "item " << c.item;
        EXPECT_TRUE(gui.state.settings_dirty);
        // Moves the pointer off the list so the next case starts with nothing hovered.
        gui.hover_nothing(page);
    }
}

TEST_F(GamePage, ImageNameOrNotFoundInItsColour) {
    gui.state.disc_image_path = "The Vandrels (USA).iso";
    gui.hover_nothing(page);
    // The name area of the image row, 6 to 26 units below its top, out to content_right; whether a
    // path is set decides which one of the two colours has vertices there.
    const ImVec2 min(483, image_row + 6), max(content_right, image_row + 26);
    EXPECT_GT(gui.vertices_in(rgba(0xe8e0d4ffu), min, max), 0);
    EXPECT_EQ(gui.vertices_in(rgba(0xe23032ffu), min, max), 0);

    gui.state.disc_image_path.clear();
    gui.hover_nothing(page);
    EXPECT_GT(gui.vertices_in(rgba(0xe23032ffu), min, max), 0);
    EXPECT_EQ(gui.vertices_in(rgba(0xe8e0d4ffu), min, max), 0);
}

TEST_F(GamePage, TheImagesVerdictFollowsItsNameWhileThereIsOne) {
    gui.state.disc_image_path = "The Vandrels.iso";
    gui.state.disc_image_verdict = "cut short: 312 files end past its 2.1 GB";
    gui.hover_nothing(page);
    const auto lines = gui.drawn_lines();
    const auto line_with = [&](const std::string& text) {
        for (const auto& line : lines)
            if (line.text.find(text) != std::string::npos) return &line;
        return static_cast<const GuiHarness::DrawnLine*>(nullptr);
    };
    const auto* name = line_with("The Vandrels.iso");
    const auto* verdict = line_with("cut short: 312 files end past its 2.1 GB");
    ASSERT_TRUE(name && verdict);
    EXPECT_EQ(name->colour, rgba(0xe8e0d4ffu));
    EXPECT_EQ(verdict->colour, rgba(0xe23032ffu));
    // Same baseline within half a unit, and more than 80 units right of the name's first glyph.
    EXPECT_NEAR(verdict->at.y, name->at.y, 0.5f);
    EXPECT_GT(verdict->at.x, name->at.x + 80) << "beside the name, not over it";

    // A fine image (no verdict), and no image at all, show none.
    gui.state.disc_image_verdict.clear();
    gui.hover_nothing(page);
    // Without a verdict no red is drawn in the name area; with a verdict but no path, the verdict
    // text is not drawn anywhere.
    EXPECT_EQ(gui.vertices_in(rgba(0xe23032ffu), ImVec2(483, image_row + 6), ImVec2(content_right, image_row + 26)), 0);
    gui.state.disc_image_verdict = "no title music";
    gui.state.disc_image_path.clear();
    gui.hover_nothing(page);
    for (const auto& line : gui.drawn_lines()) EXPECT_EQ(line.text.find("no title music"), std::string::npos);
}

TEST_F(GamePage, ChooseTheIsoRaisesItsRequestAndNothingElse) {
    struct Case { float x, y; bool raises; };  // the button is 200 x 36 at (483, row + 38)
    // Inside at the centre and one unit inside the bottom-right corner; outside two units past the
    // right edge and one unit below the bottom edge.
    for (const Case c : {Case{483 + 100, image_row + 38 + 18, true}, Case{483 + 199, image_row + 38 + 35, true},
                         Case{483 + 202, image_row + 38 + 18, false}, Case{483 + 100, image_row + 38 + 37, false}}) {
        // Flags from the previous case are cleared so each case sees only its own click.
        gui.clear_requests();
        gui.click(c.x, c.y, page);
        EXPECT_EQ(gui.state.choose_image_requested, c.raises) << c.x << ", " << c.y;
        EXPECT_FALSE(gui.state.settings_dirty);
        EXPECT_FALSE(gui.state.play_requested);
    }
}

TEST_F(GamePage, TogglesFlipTheirFields) {
    const Settings before = gui.state.settings;
    // A click on each toggle's box flips its field and marks the settings dirty; the slider starts
    // at slider_x, so one unit inside hovers it and two units to the left does not.
    gui.click(483 + 22, music_row + 4 + 12, page);
    EXPECT_EQ(gui.state.settings.music, !before.music);
    EXPECT_TRUE(gui.state.settings_dirty);
    gui.click(483 + 22, anim_row + 4 + 12, page);
    EXPECT_EQ(gui.state.settings.animated_background, !before.animated_background);
    EXPECT_TRUE(item_at(slider_x + 1, music_row + 2 + 8, "##vol"));
    EXPECT_FALSE(item_at(slider_x - 2, music_row + 2 + 8, "##vol"));
}

TEST_F(GamePage, VolumeShowsAClampedPercentWithoutChangingTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { float stored; const char* shown; };
    // 0.004 is 0.4 % and rounds to 0, 0.995 is 99.5 % and rounds up to 100; values beyond 0 to 1,
    // the largest floats and the infinities clamp, and NaN shows 0 %.
    for (const Case c : {Case{0.6f, "60%"}, Case{0.35f, "35%"}, Case{0.0f, "0%"}, Case{1.0f, "100%"},
                         Case{0.004f, "0%"}, Case{0.995f, "100%"}, Case{1.5f, "100%"}, Case{-0.2f, "0%"},
                         Case{3e38f, "100%"}, Case{-3e38f, "0%"}, Case{inf, "100%"}, Case{-inf, "0%"},
                         Case{nan, "0%"}}) {
        gui.state.settings.music_volume = c.stored;
        const std::string text = rendered_text();
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.stored << " shows: " << text;
        const float after = gui.state.settings.music_volume;
        // NaN never equals itself, so a stored NaN passes only when it is still NaN.
        EXPECT_TRUE(after == c.stored || (std::isnan(after) && std::isnan(c.stored))) << c.stored;
        EXPECT_FALSE(gui.state.settings_dirty);
    }
}

TEST_F(GamePage, MovingTheSliderTo35Stores035) {
    // Starting from NaN shows the click does not depend on the stored value; the first frame lays
    // the slider out before the click.
    gui.state.settings.music_volume = std::numeric_limits<float>::quiet_NaN();
    gui.frame(page);
    gui.click(slider_point(35), music_row + 2 + 8, page);
    EXPECT_EQ(gui.state.settings.music_volume, 0.35f);
    EXPECT_TRUE(gui.state.settings_dirty);
    // 0.35f is stored as its exact float value, which print_settings writes with 17 significant
    // digits.
    EXPECT_NE(print_settings(gui.state.settings, "").find("music_volume = 0.34999999403953552"), std::string::npos);
}

TEST_F(GamePage, TheSliderTakesNoTypedNumber) {
    gui.state.settings.music_volume = 0.6f;
    gui.frame(page);
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, true);  // a Ctrl+click opens a slider's text entry
    gui.click(slider_point(60), music_row + 2 + 8, page);
    gui.frame(page);
    ImGuiWindow* window = ImGui::FindWindowByName(gui.window_name);
    // A Ctrl+click that opened the text entry would leave a temp input active under the slider's
    // id in the next frame.
    EXPECT_FALSE(ImGui::TempInputIsActive(window->GetID("##vol")));
    // Releases Ctrl so the key does not stay held in the harness's context.
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
}

TEST(ShownVolume, RoundsHalfUpInsideTheRange) {
    // 0.125 is 12.5 % and rounds half up to 13; 0.994 is 99.4 % and rounds to 99; the smallest
    // denormal gives 0.
    EXPECT_EQ(shown_volume_percent(0.6f), 60);
    EXPECT_EQ(shown_volume_percent(0.125f), 13);
    EXPECT_EQ(shown_volume_percent(0.994f), 99);
    EXPECT_EQ(shown_volume_percent(std::numeric_limits<float>::denorm_min()), 0);
}

}  // namespace
