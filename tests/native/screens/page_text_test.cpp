// The texts of the ADVANCED and ABOUT pages as they reach the draw list: the paragraphs
// and button labels of each state, the stay-open text and the IN GAME lines with their
// exact spacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui_harness.hpp"
#include "screens/pages.hpp"
#include "screens/widgets.hpp"

namespace {

using Lines = std::vector<GuiHarness::DrawnLine>;

// Colours are matched exactly against each drawn line. The button and page-header colours are the
// same value, so colour alone cannot tell a header from a button label; count_header also checks
// the x position.
const ImU32 paragraph_colour = rgba(0x968a80ff);
const ImU32 help_colour = rgba(0x605650ff);
const ImU32 button_colour = rgba(0xe8e0d4ff);
const ImU32 page_header_colour = rgba(0xe8e0d4ff);
const ImU32 section_colour = rgba(0xecc478ff);

// Each line is bracketed on a row of its own, so a failure message shows every wrap point and any
// leading or trailing blank.
std::string all_text(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += "[" + line.text + "]\n";
    return text;
}

// The first line where `expected` starts when the lines are read on from there: a wrap
// may stand where `expected` has a blank, and every line break of `expected` must be
// one. Null when the text is not shown that way in that colour.
const GuiHarness::DrawnLine* find_text(const Lines& lines, const std::string& expected, ImU32 colour) {
    // Worked case: expected "A B C" against lines "A B" then "C". The first line matches at 0 and
    // pos becomes 3, expected[3] is a blank, and pos becomes 4. "C" matches at 4 and pos becomes
    // 5, the full size, so the first line is returned. The chain stops at the first line in
    // another colour.
    for (size_t first = 0; first < lines.size(); ++first) {
        size_t pos = 0;
        for (size_t k = first; k < lines.size() && lines[k].colour == colour; ++k) {
            const std::string& t = lines[k].text;
            // compare clamps the count at the end of expected, so a drawn line longer than what is
            // left of expected never matches.
            if (expected.compare(pos, t.size(), t) != 0) break;
            pos += t.size();
            if (pos == expected.size()) return &lines[first];
            // The wrap must have swallowed a blank or a break of expected. If the line ended
            // inside a word (e.g. "rec" then "ord"), this start is given up.
            if (expected[pos] != ' ' && expected[pos] != '\n') break;
            // The drawn lines do not contain the blank the wrap replaced, so it is skipped here.
            ++pos;
        }
    }
    return nullptr;
}

// Any colour and any place count, so 0 means the label is drawn nowhere. 1 also rules out a second
// copy.
int count_exact(const Lines& lines, const std::string& text) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.text == text; }));
}

// Page headers and section headers, at x 278 in their colours (the sidebar names the
// pages too, elsewhere and in its own colours).
int count_header(const Lines& lines, const std::string& text, ImU32 colour) {
    // The one-unit tolerance around x 278 keeps the sidebar's page names out, even when their
    // colour matches.
    return int(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.text == text && line.colour == colour && std::fabs(line.at.x - 278.0f) < 1.0f;
    }));
}

// The parameter is the interface scale given to GuiHarness. Every test expects the same
// layout-unit positions at 1.0 and at 1.5.
class PageText : public ::testing::TestWithParam<float> {
protected:
    PageText() : gui(GetParam()) {}
    // The pointer is moved off before the frame so that no hover styling changes the colours. The
    // lines are those drawn in that one frame.
    Lines page(int number) {
        gui.state.current_page = number;
        gui.hover_nothing();
        gui.frame();
        return gui.drawn_lines();
    }
    // A paragraph at x 278 in the paragraph colour.
    void expect_paragraph(const Lines& lines, const std::string& text) {
        const GuiHarness::DrawnLine* line = find_text(lines, text, paragraph_colour);
        // A failed ASSERT in this void helper returns from the helper only. The calling test goes
        // on with its other checks.
        ASSERT_NE(line, nullptr) << text << "\nshown:\n" << all_text(lines);
        EXPECT_NEAR(line->at.x, 278.0f, 1.0f) << text;
    }
    // Each of the three body colours is tried, so the text must be missing in every style, not
    // just as a paragraph.
    void expect_absent(const Lines& lines, const std::string& text) {
        for (const ImU32 colour : {paragraph_colour, help_colour, button_colour})
            EXPECT_EQ(find_text(lines, text, colour), nullptr) << text;
    }
    GuiHarness gui;
};

// gtest allows only letters, digits and underscores in test names, so "1.5" is spelled out by this
// generator.
INSTANTIATE_TEST_SUITE_P(Scales, PageText, ::testing::Values(1.0f, 1.5f),
                         [](const auto& info) { return info.param == 1.0f ? "scale_1" : "scale_1_5"; });

// These texts are compared whole with single blanks. Any change in the page's wording, even one
// word, makes find_text return null.
const std::string recorded_text =
    "Recorded from your game: the title screen, its Zuvadu Duvod and music, 20 seconds looped. Record it again any "
    "time.";
const std::string not_recorded_text =
    "Not recorded yet. The game starts, you go to the title screen (PRESS START) and press F9: 20 seconds of it, "
    "picture and music, become the launcher's background. It stays on this PC.";
const std::string layer_present_text =
    "vkd3d-proton is installed: Video > Graphics API > Vulkan runs the game on Vulkan.";
const std::string layer_missing_text =
    "Vulkan runs the game through vkd3d-proton, which you add yourself: download its latest release from the "
    "vkd3d-proton project's release page, extract it (7-Zip) and choose the d3d12.dll in its x64 folder.";
const std::string stay_open_text =
    "Keep the launcher open while playing: minimized, quiet, and video changes apply to the game as it runs.";

// With both flags false the page must take the "not recorded" and "layer missing" branches. Each
// check pairs one branch's text and button with the absence of the other's.
TEST_P(PageText, AdvancedWithoutARecordingOrLayer) {
    gui.state.background_recorded = false;
    gui.state.vulkan_layer_present = false;
    const Lines lines = page(page_advanced);
    EXPECT_EQ(count_header(lines, "ADVANCED", page_header_colour), 1) << all_text(lines);
    // An ASSERT here ends the test, since the checks below would mean little if the page header's
    // subtitle were missing.
    ASSERT_NE(find_text(lines, "The launcher's background, logs and folders.", paragraph_colour), nullptr);
    for (const char* header : {"TITLE SCREEN BACKGROUND", "VULKAN", "FILES", "IN GAME"})
        EXPECT_EQ(count_header(lines, header, section_colour), 1) << header;

    expect_paragraph(lines, not_recorded_text);
    expect_absent(lines, recorded_text);
    EXPECT_EQ(count_exact(lines, "Record the title screen"), 1);
    EXPECT_EQ(count_exact(lines, "Record again"), 0);
    EXPECT_EQ(count_exact(lines, "Remove"), 0);

    expect_paragraph(lines, layer_missing_text);
    expect_absent(lines, layer_present_text);
    EXPECT_EQ(count_exact(lines, "Add vkd3d-proton..."), 1);
    EXPECT_EQ(count_exact(lines, "Replace vkd3d-proton..."), 0);
}

// This is the opposite branch of each flag. The button counts make sure each state offers exactly
// its own buttons.
TEST_P(PageText, AdvancedWithARecordingAndTheLayer) {
    gui.state.background_recorded = true;
    gui.state.vulkan_layer_present = true;
    const Lines lines = page(page_advanced);
    expect_paragraph(lines, recorded_text);
    expect_absent(lines, not_recorded_text);
    EXPECT_EQ(count_exact(lines, "Record again"), 1) << all_text(lines);
    EXPECT_EQ(count_exact(lines, "Remove"), 1);
    EXPECT_EQ(count_exact(lines, "Record the title screen"), 0);

    expect_paragraph(lines, layer_present_text);
    expect_absent(lines, layer_missing_text);
    EXPECT_EQ(count_exact(lines, "Replace vkd3d-proton..."), 1);
    EXPECT_EQ(count_exact(lines, "Add vkd3d-proton..."), 0);
}

TEST_P(PageText, AdvancedButtonsFoldersStayOpenAndInGameKeys) {
    // The same harness draws the page twice, once per recording state, to show that these buttons
    // and lines do not depend on background_recorded.
    for (const bool recorded : {false, true}) {
        gui.state.background_recorded = recorded;
        const Lines lines = page(page_advanced);
        for (const char* label : {"Open the logs folder", "Open the game folder"}) {
            // find_if stops at the first line with that label, so the colour is checked on that
            // occurrence only.
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == label; });
            ASSERT_NE(it, lines.end()) << label;
            EXPECT_EQ(it->colour, button_colour) << label;
        }

        // The stay-open text beside its toggle, in the help style, wrapped at 302 units.
        const GuiHarness::DrawnLine* stay = find_text(lines, stay_open_text, help_colour);
        ASSERT_NE(stay, nullptr) << all_text(lines);
        // The help text starts at x 838 at both scales, to the right of the content column at 278.
        EXPECT_NEAR(stay->at.x, 838.0f, 1.0f);

        // Two lines, three blanks after F9 and two after F10, one right under the other.
        const auto f9 = std::find_if(lines.begin(), lines.end(),
                                     [](const auto& l) { return l.text == "F9   record the launcher background"; });
        ASSERT_NE(f9, lines.end()) << all_text(lines);
        // This guard keeps the dereference of f9 + 1 below from reading past the end when F9's
        // line is the last one drawn.
        ASSERT_NE(f9 + 1, lines.end());
        EXPECT_EQ((f9 + 1)->text, "F10  performance overlay: off, FPS, detailed");
        EXPECT_EQ(f9->colour, paragraph_colour);
        EXPECT_EQ((f9 + 1)->colour, paragraph_colour);
        EXPECT_NEAR(f9->at.x, 278.0f, 1.0f);
        EXPECT_NEAR((f9 + 1)->at.x, 278.0f, 1.0f);
        // Being next in drawing order and lower on screen means F10's line is drawn directly after
        // F9's, with nothing drawn between them.
        EXPECT_GT((f9 + 1)->at.y, f9->at.y);
    }
}

// ABOUT depends on no state flag, so the harness defaults are enough.
TEST_P(PageText, About) {
    const Lines lines = page(page_about);
    EXPECT_EQ(count_header(lines, "ABOUT", page_header_colour), 1) << all_text(lines);
    for (const char* header : {"HOW IT WORKS", "CREDITS", "LEGAL"})
        EXPECT_EQ(count_header(lines, header, section_colour), 1) << header;
    const GuiHarness::DrawnLine* subtitle = find_text(
        lines, "The Vandrels (2004) by Duvrik Studio for the original Xbox, running natively on PC.", paragraph_colour);
    ASSERT_NE(subtitle, nullptr) << all_text(lines);
    expect_paragraph(lines,
                     "The game's Xbox code is statically recompiled into native x64 code by the port's own recompiler. "
                     "What the Xbox gave the game, its graphics, sound and system calls, is provided for Windows "
                     "through Direct3D 12 and XAudio2. Nothing from the game ships with the port: it runs from your "
                     "own disc image.");
    // The credits: four lines, each its own.
    const char* const credits[] = {
        "Static recompiler and runtime: the Vandrels port team",
        "Reverse-engineering research of the game: Tavo Korvelin",
        "Dear ImGui (launcher)",
        "Fonts: Anton and Oswald (SIL Open Font License), Permanent Marker (Apache License 2.0)",
    };
    // Only the first credit is searched for. The loop then requires the other three to follow it
    // line by line, each unwrapped and in this order.
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == credits[0]; });
    ASSERT_NE(first, lines.end()) << all_text(lines);
    // The bound of 4 is the number of entries in credits.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(first + i, lines.end());
        EXPECT_EQ((first + i)->text, credits[i]);
        EXPECT_EQ((first + i)->colour, paragraph_colour);
        EXPECT_NEAR((first + i)->at.x, 278.0f, 1.0f);
    }
    expect_paragraph(lines,
                     "The Vandrels is a trademark of its owners. This project is not affiliated with the game's "
                     "publishers or rights holders. You need your own copy of the game.");
    // ABOUT offers no button of ADVANCED.
    for (const char* label : {"Record again", "Record the title screen", "Remove", "Add vkd3d-proton..."})
        EXPECT_EQ(count_exact(lines, label), 0) << label;
}

}  // namespace
