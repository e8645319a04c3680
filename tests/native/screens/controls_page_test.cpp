// The CONTROLS page: the general toggles, the two tabs, the scrolling region with the
// key bindings (boxes, captures, clearing, defaults) and the controller legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "screens/widgets.hpp"

namespace {

// Where the page puts things, in layout units.
constexpr float first_row = 190;          // the GENERAL rows hang off it
// Worked: the tabs start at 280 and the region at 334, and the region is 662 − 334 − 6 = 322 units
// tall.
constexpr float tabs_top = first_row + 90;
constexpr float region_top = tabs_top + 54;
constexpr float region_height = 662 - region_top - 6;
// Left edges of the primary and alternative key boxes inside the region; the tests treat each box
// as 200 wide and 36 tall.
constexpr float box_x[2] = {260, 480};
// Top-left of the Restore defaults button in region content units; a y of −6 puts it just above
// the content origin.
constexpr float restore_x = 712, restore_y = -6;

// Top of the row of an action inside the region (one heading per group above it).
float row_top(int action) {
    // Worked: action 0 opens its group, so it gets 68 + 38 = 106. Action 1 in the same group adds
    // one 44-unit row, giving 150. Each action that opens a new group adds another 38 for its
    // heading.
    float y = 68;
    int group = -1;
    for (int i = 0; i <= action; ++i) {
        if (binding_actions[i].group != group) {
            group = binding_actions[i].group;
            y += 38;
        }
        // The action's own 44 units are not added, so the result is the top of its row, not the
        // bottom.
        if (i < action) y += 44;
    }
    return y;
}

// Names every key "K" plus its decimal code, e.g. 163 gives "K163", so the expected box texts are
// known exactly.
std::string fake_key_name(uint16_t vk) {
    char text[16];
    std::snprintf(text, sizeof text, "K%u", static_cast<unsigned>(vk));
    return text;
}

// The identifier ImGui gives a named item under an integer scope of a window.
ImGuiID id_in(ImGuiID window_id, int scope, const char* name) {
    // Rebuilds an ImGui ID: the integer scope is hashed with the window ID as seed, then the name
    // with that hash as seed. Tests can then compare against the hovered ID without reaching into
    // the page.
    return ImHashStr(name, 0, ImHashData(&scope, sizeof scope, window_id));
}
// Same as above for a string scope, as used by the restore button under "defaults".
ImGuiID id_in(ImGuiID window_id, const char* scope, const char* name) {
    return ImHashStr(name, 0, ImHashStr(scope, 0, window_id));
}

// Texts of a draw list read back from its glyph quads: every visible glyph of the atlas is
// known by its texture corner. Spaces draw nothing and so do not show.
class GlyphReader {
public:
    // Indexes every visible glyph of every loaded font by the top-left corner of its atlas
    // rectangle. A glyph that shares that corner with another overwrites it.
    GlyphReader() {
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph& glyph : font->Glyphs)
                if (glyph.Visible) corners_[{glyph.U0, glyph.V0}] = {glyph.Codepoint, {glyph.U1, glyph.V1}};
    }
    // The glyphs of one colour whose top-left corner lies in the pixel area, left to right.
    std::string text(const ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 colour) const {
        std::vector<std::pair<float, char>> found;
        const ImVector<ImDrawVert>& v = list->VtxBuffer;
        // The bound i + 2 keeps v[i + 2] in range. In a glyph quad the first vertex is the
        // top-left and the third the bottom-right, so the third must carry the glyph's far corner.
        for (int i = 0; i + 2 < v.Size; ++i) {
            if (v[i].col != colour) continue;
            const auto it = corners_.find({v[i].uv.x, v[i].uv.y});
            // Requiring both corners skips same-coloured shapes whose first vertex merely happens
            // to hit a glyph corner in the atlas.
            if (it == corners_.end() || v[i + 2].uv.x != it->second.second.first ||
                v[i + 2].uv.y != it->second.second.second)
                continue;
            const ImVec2 p = v[i].pos;
            // One pixel of slack below the minimum lets a glyph count when its corner falls just
            // before the area's edge through rounding.
            if (p.x >= min.x - 1 && p.x <= max.x && p.y >= min.y - 1 && p.y <= max.y)
                found.emplace_back(p.x, static_cast<char>(it->second.first));
        }
        // Sorting by x alone merges glyphs at different heights in the area into one string. The
        // stable sort keeps draw order for equal x.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string s;
        for (const auto& [x, c] : found) s += c;
        return s;
    }

private:
    // Key: top-left UV of a glyph. Value: its codepoint and its bottom-right UV.
    std::map<std::pair<float, float>, std::pair<unsigned, std::pair<float, float>>> corners_;
};

// Spaces draw no glyph, so expected texts are compared with spaces removed.
std::string without_spaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

class ControlsPage : public ::testing::TestWithParam<float> {
protected:
    ControlsPage() : gui(GetParam()) {
        gui.state.current_page = page_controls;
        // Boxes then show "K" plus the code, which fake_key_name reproduces in the checks.
        gui.state.key_name = fake_key_name;
        gui.hover_nothing();
        gui.hover_nothing();  // the region knows its content from its second frame on
    }

    // Looked up by name on every call, so the pointer stays current across frames.
    ImGuiWindow* launcher() const { return ImGui::FindWindowByName("##launcher"); }
    // Returns the child of the launcher window whose name holds "##binds", or nullptr while no
    // such child exists.
    ImGuiWindow* region() const {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->ParentWindow == launcher() && std::strstr(w->Name, "##binds")) return w;
        return nullptr;
    }
    float s() const { return gui.scale; }

    // A point of the region's content (units from its scrolled top-left) in layout units
    // of the window, as the harness takes them.
    ImVec2 in_region(float x, float y) const {
        ImGuiWindow* r = region();
        // The region's scroll is in pixels, so it is divided by the scale. Worked: at scale 1.5 a
        // Scroll.y of 150 pixels lifts the content by 100 units.
        return ImVec2(278 + x, region_top + y - (r ? r->Scroll.y / s() : 0));
    }
    // The same point in pixels, for reading the region's draw list.
    ImVec2 px(float x, float y) const {
        const ImVec2 p = in_region(x, y);
        // Scaling the layout point gives the pixel position used by the region's draw list.
        return ImVec2(p.x * s(), p.y * s());
    }
    std::string region_text(float x0, float y0, float x1, float y1, uint32_t colour) const {
        return without_spaces(reader.text(region()->DrawList, px(x0, y0), px(x1, y1), rgba(colour)));
    }
    std::string page_text(float x0, float y0, float x1, float y1, uint32_t colour) const {
        return without_spaces(reader.text(launcher()->DrawList, ImVec2(x0 * s(), y0 * s()), ImVec2(x1 * s(), y1 * s()),
                                          rgba(colour)));
    }
    // Counts the region's vertices of one colour inside the area, with one pixel of slack on every
    // side; a single filled rectangle contributes 4.
    int region_vertices(uint32_t colour, float x0, float y0, float x1, float y1) const {
        const ImVec2 a = px(x0, y0), b = px(x1, y1);
        int n = 0;
        for (const ImDrawVert& v : region()->DrawList->VtxBuffer)
            if (v.col == rgba(colour) && v.pos.x >= a.x - 1 && v.pos.x <= b.x + 1 && v.pos.y >= a.y - 1 &&
                v.pos.y <= b.y + 1)
                ++n;
        return n;
    }
    // Whether the item was under the pointer at a point given in layout units.
    bool hovers(float x, float y, ImGuiID id) {
        // Runs one more frame after moving the pointer, then reads the hovered ID of that
        // completed frame.
        gui.hover(x, y);
        gui.frame();
        return ImGui::GetCurrentContext()->HoveredIdPreviousFrame == id;
    }
    // Each box and its clear button share the scope 2 × action + column, unique per box. For
    // example, action 15, column 1 is scope 31, and the names "k" and "x" tell box and button
    // apart.
    ImGuiID box_id(int action, int column) const { return id_in(region()->ID, 2 * action + column, "k"); }
    ImGuiID clear_id(int action, int column) const { return id_in(region()->ID, 2 * action + column, "x"); }
    // Centre of a box: 100 units into its width and 18 down its 36-unit row.
    ImVec2 box_centre(int action, int column) const { return in_region(box_x[column] + 100, row_top(action) + 18); }
    ImVec2 clear_centre(int action, int column) const {
        // The clear button is taken as 18 units square, its left edge at box + 178 and its top at
        // row + 9, so its centre is 9 units further on each axis.
        return in_region(box_x[column] + 200 - 22 + 9, row_top(action) + 9 + 9);
    }
    // The pointer moves in one frame and the wheel arrives in the next. The last frame lets the
    // region apply the new scroll before a test reads it.
    void wheel(float x, float y, float turns) {
        ImGui::GetIO().AddMousePosEvent(x * s(), y * s());
        gui.frame();
        ImGui::GetIO().AddMouseWheelEvent(0.0f, turns);
        gui.frame();
        gui.frame();
    }
    // Scrolls the list as a player would until the action's row is inside the region.
    void scroll_to(int action) {
        // Turns the wheel at most 40 times, with the pointer inside the region at x 700, stopping
        // once the row's bottom (top + 36) is within the visible height.
        for (int i = 0; i < 40 && in_region(0, row_top(action) + 36).y > region_top + region_height; ++i)
            wheel(700, region_top + 100, -1.0f);
        ASSERT_LE(in_region(0, row_top(action) + 36).y, region_top + region_height) << "cannot scroll to " << action;
    }
    // A tab's width is its spaced title at size 17 plus 36 units of padding.
    float tab_width(const char* title) const { return spaced_text_width(nullptr, 17.0f, 1.0f, title) + 36; }

    GuiHarness gui;
    GlyphReader reader;
};

INSTANTIATE_TEST_SUITE_P(Scales, ControlsPage, ::testing::Values(1.0f, 1.5f),
                         [](const auto& info) { return info.param == 1.0f ? "scale_1" : "scale_1_5"; });

TEST_P(ControlsPage, GeneralTogglesSitAtTheirPlacesAndFlipTheirFields) {
    // A pointer to member lets one loop check and flip any of the Settings booleans.
    struct Toggle { const char* id; float x, y; bool Settings::*field; };
    const Toggle toggles[] = {{"##kb", 483, first_row + 4, &Settings::keyboard_controls},
                              {"##vib", 823, first_row + 4, &Settings::vibration},
                              {"##inv", 483, first_row + 44, &Settings::invert_camera_y}};
    for (const Toggle& t : toggles) {
        // Each toggle is hovered and clicked 22 right and 12 down from its place, inside the
        // switch.
        EXPECT_TRUE(hovers(t.x + 22, t.y + 12, launcher()->GetID(t.id))) << t.id;
        const bool before = gui.state.settings.*t.field;
        gui.state.settings_dirty = false;
        gui.click(t.x + 22, t.y + 12);
        EXPECT_NE(gui.state.settings.*t.field, before) << t.id;
        EXPECT_TRUE(gui.state.settings_dirty) << t.id;
    }
    // Labels are read with nothing hovered, so hover colours cannot change what is found.
    gui.hover_nothing();
    EXPECT_EQ(page_text(543, first_row + 7, 843, first_row + 30, 0x605650ff), "Playsascontroller1.");
    EXPECT_EQ(page_text(300, first_row + 6, 470, first_row + 24, 0x968a80ff), "Keyboardandmouse");
    EXPECT_EQ(page_text(600, first_row + 6, 800, first_row + 24, 0x968a80ff), "Vibration");
    EXPECT_EQ(page_text(300, first_row + 46, 470, first_row + 64, 0x968a80ff), "InvertcameraY");
}

TEST_P(ControlsPage, TabsHaveTheirWidthsColoursAndRedBar) {
    const float w0 = tab_width("KEYBOARD AND MOUSE"), w1 = tab_width("CONTROLLER");
    // The second tab starts 8 units after the first ends.
    const float x1 = 278 + w0 + 8;
    const ImGuiID tab0 = id_in(launcher()->ID, 0, "tab"), tab1 = id_in(launcher()->ID, 1, "tab");
    EXPECT_TRUE(hovers(278 + 2, tabs_top + 2, tab0));
    EXPECT_TRUE(hovers(278 + w0 - 2, tabs_top + 38, tab0));
    // A point 4 units into the gap between the tabs belongs to neither tab.
    EXPECT_FALSE(hovers(278 + w0 + 4, tabs_top + 20, tab1)) << "8 units between the tabs";
    EXPECT_TRUE(hovers(x1 + 2, tabs_top + 20, tab1));
    EXPECT_TRUE(hovers(x1 + w1 - 2, tabs_top + 20, tab1));

    // Hovered other tab in the light colour; the current one gold over its red bar.
    EXPECT_EQ(page_text(x1, tabs_top, x1 + w1, tabs_top + 30, 0xe8e0d4ff), "CONTROLLER");
    gui.hover_nothing();
    EXPECT_EQ(page_text(278, tabs_top, 278 + w0, tabs_top + 30, 0xecc478ff), "KEYBOARDANDMOUSE");
    EXPECT_EQ(page_text(x1, tabs_top, x1 + w1, tabs_top + 30, 0x968a80ff), "CONTROLLER");
    // The current tab's red bar is one rectangle (4 vertices) between 38 and 41 below the tab top;
    // the other tab has no red at all.
    EXPECT_EQ(gui.vertices_in(rgba(0xc42024ff), ImVec2(278, tabs_top + 38), ImVec2(278 + w0, tabs_top + 41)), 4);
    EXPECT_EQ(gui.vertices_in(rgba(0xc42024ff), ImVec2(x1, tabs_top + 30), ImVec2(x1 + w1, tabs_top + 45)), 0);
    // The divider colour runs across the full width just under the tabs.
    EXPECT_GT(gui.vertices_in(rgba(0x342a28ff), ImVec2(278, tabs_top + 40), ImVec2(1140, tabs_top + 42)), 0);

    gui.click(x1 + w1 / 2, tabs_top + 20);
    // Clicking the second tab selects it without any hover_nothing in between.
    EXPECT_EQ(gui.state.controls_tab, 1);
    gui.hover_nothing();
    EXPECT_EQ(page_text(x1, tabs_top, x1 + w1, tabs_top + 30, 0xecc478ff), "CONTROLLER");
    EXPECT_EQ(gui.vertices_in(rgba(0xc42024ff), ImVec2(x1, tabs_top + 38), ImVec2(x1 + w1, tabs_top + 41)), 4);
    EXPECT_FALSE(gui.state.settings_dirty) << "a tab is no setting";
}

TEST_P(ControlsPage, RegionSitsBelowTheTabsAndScrollsToTheLastRow) {
    ImGuiWindow* r = region();
    ASSERT_NE(r, nullptr);
    // Both position and size are layout units times the scale.
    EXPECT_FLOAT_EQ(r->Pos.x, 278 * s());
    EXPECT_FLOAT_EQ(r->Pos.y, region_top * s());
    EXPECT_FLOAT_EQ(r->Size.x, 870 * s());
    EXPECT_FLOAT_EQ(r->Size.y, region_height * s());
    // Worked: row_top(23) + 44 is the bottom of the last row. Adding the 10 reserved units and
    // subtracting the 322 visible ones gives the largest scroll in layout units.
    EXPECT_NEAR(r->ScrollMax.y / s(), row_top(23) + 44 + 10 - region_height, 1.0f) << "reserved 10 after the last row";

    EXPECT_TRUE(hovers(box_centre(0, 0).x, box_centre(0, 0).y, box_id(0, 0)));
    scroll_to(23);
    EXPECT_TRUE(hovers(box_centre(23, 1).x, box_centre(23, 1).y, box_id(23, 1)));
    // The heading of the last group is read in the band 38 to 10 units above its first row, row
    // 22.
    EXPECT_EQ(region_text(0, row_top(22) - 38, 250, row_top(22) - 10, 0xecc478ff), "MENU");
    EXPECT_EQ(region_text(28, row_top(23), 250, row_top(23) + 30, 0xe8e0d4ff), "Back");
}

TEST_P(ControlsPage, ListShowsHeadingsLabelsAndEveryBindingByName) {
    KeyBindings& keys = gui.state.settings.key_bindings;
    // Unbinding one entry makes the loop also cover the grey "-" shown for an empty box.
    keys[10][1] = 0;  // "X (punch)" alternative unbound
    gui.hover_nothing();
    EXPECT_EQ(region_text(0, 0, 700, 20, 0x968a80ff), "Clickakey,thenpressthenewkeyormousebutton.Esccancels;xclears.");
    EXPECT_EQ(region_text(330, 46, 460, 60, 0x605650ff), "PRIMARY");
    EXPECT_EQ(region_text(540, 46, 680, 60, 0x605650ff), "ALTERNATIVE");
    EXPECT_EQ(region_text(712, -6, 862, 28, 0xe8e0d4ff), "Restoredefaults");

    int checked_rows = 0;
    for (int action = 0; action < binding_action_count; ++action) {
        scroll_to(action);
        const float y = row_top(action);
        // Headings are checked only on the first action of each group, where row_top added 38 for
        // them.
        if (action == 0 || binding_actions[action].group != binding_actions[action - 1].group)
            EXPECT_EQ(region_text(0, y - 30, 250, y - 10, 0xecc478ff),
                      without_spaces(binding_group_headings[binding_actions[action].group]));
        EXPECT_EQ(region_text(28, y + 9, 250, y + 30, 0xe8e0d4ff), without_spaces(binding_actions[action].label));
        for (int column = 0; column < 2; ++column) {
            const float x = box_x[column];
            const uint16_t code = keys[action][column];
            EXPECT_EQ(region_vertices(0x1b1716ff, x, y, x + 200, y + 36), 4) << "fill " << action << "/" << column;
            EXPECT_GT(region_vertices(0x342a28ff, x, y, x + 200, y + 36), 0) << "outline";
            EXPECT_EQ(region_text(x + 182, y + 8, x + 200, y + 30, 0x605650ff), "x") << action << "/" << column;
            // A bound code is drawn light with its key cap; an unbound one is a grey "-" with no
            // cap.
            const std::string shown = region_text(x, y, x + 175, y + 36, code ? 0xe8e0d4ff : 0x605650ff);
            EXPECT_EQ(shown, code ? fake_key_name(code) : "-") << action << "/" << column;
            EXPECT_EQ(region_vertices(0x342e2cff, x, y, x + 200, y + 36) > 0, code != 0) << "key cap";
        }
        ++checked_rows;
    }
    // Counting rows makes the test fail if the list held other than 24 actions.
    EXPECT_EQ(checked_rows, 24);
}

TEST_P(ControlsPage, ClickStartsACaptureThatTheEndOfTheFrameCommits) {
    scroll_to(15);
    const ImVec2 rt_alt = box_centre(15, 1);
    // The click only starts a capture: slot and column are set, captured_key is reset to 0, and no
    // binding changes yet.
    gui.click(rt_alt.x, rt_alt.y);
    EXPECT_EQ(gui.state.capture_slot, 15);
    EXPECT_EQ(gui.state.capture_column, 1);
    EXPECT_EQ(gui.state.captured_key, 0);
    // Drawn in capture style on the next frame: red prompt, dark red fill and red outline, with
    // settings_dirty still unset.
    gui.frame();
    EXPECT_EQ(region_text(480, row_top(15), 680, row_top(15) + 36, 0xe23032ff), "Pressakey...");
    EXPECT_EQ(region_vertices(0x3c1618ff, 480, row_top(15), 680, row_top(15) + 36), 4);
    EXPECT_GT(region_vertices(0xc42024ff, 480, row_top(15), 680, row_top(15) + 36), 0);
    EXPECT_EQ(region_vertices(0x342e2cff, 480, row_top(15), 680, row_top(15) + 36), 0) << "no key cap while capturing";
    EXPECT_FALSE(gui.state.settings_dirty);

    gui.state.captured_key = 0xA3;  // what the window procedure stores for the right Ctrl key
    // The next frame commits the code to the captured column only: the primary keeps 0xA2,
    // settings_dirty is set and the capture ends.
    gui.frame();
    EXPECT_EQ(gui.state.settings.key_bindings[15][1], 0xA3);
    EXPECT_EQ(gui.state.settings.key_bindings[15][0], 0xA2);
    EXPECT_TRUE(gui.state.settings_dirty);
    EXPECT_EQ(gui.state.capture_slot, -1);
    EXPECT_EQ(gui.state.captured_key, 0);
    gui.hover_nothing();
    EXPECT_EQ(region_text(480, row_top(15), 675, row_top(15) + 36, 0xe8e0d4ff), "K163");
}

TEST_P(ControlsPage, EscCancelsWithoutTouchingBindingOrDirtyFlag) {
    scroll_to(8);
    for (const bool dirty : {false, true}) {
        gui.state.settings_dirty = dirty;
        const ImVec2 a = box_centre(8, 0);
        gui.click(a.x, a.y);
        ASSERT_EQ(gui.state.capture_slot, 8);
        // 27 is the Escape key code. It ends the capture, the binding keeps 0x20, and
        // settings_dirty stays as it was in both passes.
        gui.state.captured_key = 27;
        gui.frame();
        EXPECT_EQ(gui.state.settings.key_bindings[8][0], 0x20);
        EXPECT_EQ(gui.state.settings_dirty, dirty);
        EXPECT_EQ(gui.state.capture_slot, -1);
        EXPECT_EQ(gui.state.captured_key, 0);
    }
}

TEST_P(ControlsPage, ClearButtonUnbindsAndMarksTheSettingsChanged) {
    scroll_to(4);
    for (const int column : {0, 1, 1}) {  // bound, bound, then already unbound
        gui.state.settings_dirty = false;
        const ImVec2 x = clear_centre(4, column);
        EXPECT_TRUE(hovers(x.x, x.y, clear_id(4, column))) << "the clear button takes the pointer from its box";
        gui.click(x.x, x.y);
        EXPECT_EQ(gui.state.settings.key_bindings[4][column], 0);
        EXPECT_TRUE(gui.state.settings_dirty);
        EXPECT_EQ(gui.state.capture_slot, -1) << "clearing starts no capture";
        // The pointer still rests on the button after the click, so its "x" is drawn red.
        EXPECT_EQ(region_text(box_x[column] + 182, row_top(4) + 8, box_x[column] + 200, row_top(4) + 30, 0xe23032ff),
                  "x")
            << "red while hovered";
        EXPECT_EQ(region_text(box_x[column], row_top(4), box_x[column] + 175, row_top(4) + 36, 0x605650ff), "-");
    }
    EXPECT_EQ(gui.state.settings.key_bindings[4][0], 0);
    EXPECT_EQ(gui.state.settings.key_bindings[5][0], 0x28) << "other rows untouched";
}

TEST_P(ControlsPage, RestoreDefaultsBringsBackAllCodesAndKeepsACaptureGoing) {
    KeyBindings& keys = gui.state.settings.key_bindings;
    // Every primary becomes 0x70 and every alternative 0, so the defaults differ from the current
    // bindings in every row.
    for (auto& pair : keys) pair = {0x70, 0};
    // A capture under way shows that restoring the defaults leaves slot and column as they were.
    gui.state.capture_slot = 3;
    gui.state.capture_column = 1;
    const ImVec2 restore = in_region(restore_x + 75, restore_y + 20);
    EXPECT_TRUE(hovers(restore.x, restore.y, id_in(region()->ID, "defaults", "d")));
    // While hovered, the button has the lighter fill; after hover_nothing, its idle fill is
    // checked.
    EXPECT_GT(region_vertices(0x26201eff, restore_x, 0, restore_x + 150, restore_y + 34), 0) << "hover fill";
    gui.click(restore.x, restore.y);
    EXPECT_EQ(keys, default_key_bindings());
    EXPECT_TRUE(gui.state.settings_dirty);
    EXPECT_EQ(gui.state.capture_slot, 3);
    EXPECT_EQ(gui.state.capture_column, 1);
    gui.hover_nothing();
    EXPECT_GT(region_vertices(0x181413ff, restore_x, 0, restore_x + 150, restore_y + 34), 0);
}

TEST_P(ControlsPage, ListWithoutKeyNamesShowsQuestionMarks) {
    gui.state.key_name = nullptr;
    gui.hover_nothing();
    // Without a key_name function a bound key shows "?", while an unbound box still shows "-".
    EXPECT_EQ(region_text(260, row_top(0), 435, row_top(0) + 36, 0xe8e0d4ff), "?");
    EXPECT_EQ(region_text(480, row_top(0), 655, row_top(0) + 36, 0x605650ff), "-");
}

TEST_P(ControlsPage, ControllerTabShowsTheLegendAndNoBoxes) {
    gui.state.controls_tab = 1;
    gui.hover_nothing();
    // The box fill colour appears nowhere on the controller tab, across the whole region and
    // beyond its scroll.
    EXPECT_EQ(region_vertices(0x1b1716ff, 0, -20, 870, 2000), 0);
    EXPECT_EQ(region_text(0, 0, 870, 20, 0x968a80ff),
              "AnyXInput,PlayStationorSwitchcontroller.Thegame'sownlayout,asontheXbox:");
    const char* const controls[] = {"Left stick", "Right stick", "A", "X", "Y", "B", "Left + right trigger",
                                    "Right trigger", "Black / White", "D-pad", "Start", "Back"};
    const char* const meanings[] = {"Move", "Camera", "Jump, interact", "Punch", "Kick", "Grab", "Rage", "Block",
                                    "Items, taunt", "Map, crew orders", "Pause", "Objectives"};
    for (int i = 0; i < 12; ++i) {
        const float y = 40 + 36 * i;
        // Turns the wheel one notch whenever the band's bottom would fall below the region.
        if (in_region(0, y + 34).y > region_top + region_height) wheel(700, region_top + 100, -1.0f);
        const uint32_t band = (i % 2 == 0) ? 0x181413ff : 0x100d0dff;  // y / 36 is odd for the first row
        EXPECT_EQ(region_vertices(band, 0, y, 560, y + 34), 4) << "band " << i;
        EXPECT_EQ(region_text(16, y + 8, 255, y + 30, 0xe8e0d4ff), without_spaces(controls[i]));
        EXPECT_EQ(region_text(260, y + 8, 560, y + 30, 0x968a80ff), without_spaces(meanings[i]));
    }
    EXPECT_LE(in_region(0, 40 + 36 * 11 + 34).y, region_top + region_height) << "the last band can be reached";
}

TEST_P(ControlsPage, TabKeepsAcrossPagesAndEachTabKeepsItsScroll) {
    scroll_to(18);
    const float list_scroll = region()->Scroll.y;
    // Row 18 lies more than 300 units down, so the list really is scrolled.
    ASSERT_GT(list_scroll, 300 * s());
    // 20 units into the second tab.
    const float x1 = 278 + tab_width("KEYBOARD AND MOUSE") + 8 + 20;
    gui.click(x1, tabs_top + 20);
    ASSERT_EQ(gui.state.controls_tab, 1);
    // A few frames let the region take on the legend's shorter scroll range.
    for (int i = 0; i < 3; ++i) gui.frame();
    EXPECT_LT(region()->Scroll.y, list_scroll) << "the legend is shorter than the list";

    gui.click(118, 128 + 23);  // HOME
    gui.click(118, 128 + 46 * 2 + 23);  // CONTROLS
    EXPECT_EQ(gui.state.controls_tab, 1);

    // Back on the list tab, the saved scroll returns at once and is still there one frame later.
    gui.click(300, tabs_top + 20);
    EXPECT_EQ(gui.state.controls_tab, 0);
    EXPECT_EQ(region()->Scroll.y, list_scroll);
    gui.frame();
    EXPECT_EQ(region()->Scroll.y, list_scroll);
}

}  // namespace
