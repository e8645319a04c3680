/*
 * Drives ImGui with no window for the screen tests: the constructor makes a context with the
 * built-in font atlas and the launcher style at the given scale. A frame either draws the whole
 * launcher screen or a full-window test window running a body, and sets the window name the
 * readers look up. hover, click and hover_nothing feed mouse events in layout units times scale,
 * then run frames. The readers inspect the draw list of the last frame's window: they count
 * coloured vertices, check texture use, or rebuild drawn text from glyph quads. Frames draw from
 * and write to the shared LauncherState.
 */
#include "gui_harness.hpp"

#include <cfloat>
#include <cmath>
#include <map>
#include <tuple>

#include "imgui_internal.h"
#include "screens/launcher_screen.hpp"
#include "screens/widgets.hpp"
#include "shell/fonts_style.hpp"

// No ini or log file is written; DisplaySize is the layout size times ui_scale, and every frame
// advances by a fixed 1/60 s.
GuiHarness::GuiHarness(float ui_scale) : scale(ui_scale), context(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.DisplaySize = ImVec2(layout_width * ui_scale, layout_height * ui_scale);
    io.DeltaTime = 1.0f / 60.0f;
    build_fonts(state, ui_scale, FontSources{});  // no sources: every role is the built-in font
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Fetching the texture data builds the atlas, so NewFrame finds the fonts ready; the pixels
    // themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    apply_style(ui_scale);
}

GuiHarness::~GuiHarness() { ImGui::DestroyContext(context); }

void GuiHarness::frame() {
    ImGui::SetCurrentContext(context);
    // window_name follows the kind of frame, so window_draw_list and its callers read the window
    // this frame drew.
    window_name = "##launcher";
    ImGui::NewFrame();
    draw_launcher_screen(state, scale);
    ImGui::Render();
}

void GuiHarness::frame(const std::function<void()>& body) {
    // An empty body draws the whole launcher screen instead.
    if (!body) return frame();
    ImGui::SetCurrentContext(context);
    window_name = "##widgets";
    ImGui::NewFrame();
    // set_widget_context runs each frame with the harness state and scale, before the test window
    // opens and the body draws.
    set_widget_context(state, scale);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(window_name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    body();
    ImGui::End();
    ImGui::Render();
}

void GuiHarness::hover(float x, float y, const std::function<void()>& body) {
    ImGui::SetCurrentContext(context);
    // Layout units become pixels here: at scale 1.5 the point (100, 40) becomes (150, 60).
    ImGui::GetIO().AddMousePosEvent(x * scale, y * scale);
    // Two frames: a window or popup that appeared in the last frame only takes the
    // pointer from the frame after.
    frame(body);
    frame(body);
}

void GuiHarness::click(float x, float y, const std::function<void()>& body) {
    hover(x, y, body);
    // Press and release each get their own frame after the hover, so the widget sees the button go
    // down while hovered and then come up.
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    frame(body);
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    frame(body);
}

void GuiHarness::hover_nothing(const std::function<void()>& body) {
    ImGui::SetCurrentContext(context);
    // -FLT_MAX on both axes is the position ImGui takes as no mouse, so nothing is hovered in the
    // following frame.
    ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    frame(body);
}

const ImDrawList* GuiHarness::window_draw_list() const {
    ImGui::SetCurrentContext(context);
    ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    // Null when that window has not been drawn in this context yet.
    return window ? window->DrawList : nullptr;
}

int GuiHarness::open_list_vertices(ImU32 colour) const {
    // The combo popup is looked up by its window name; -1 when no window of that name exists.
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    if (!popup) return -1;
    int count = 0;
    for (const ImDrawVert& v : popup->DrawList->VtxBuffer)
        if (v.col == colour) ++count;
    return count;
}

int GuiHarness::vertices_in(ImU32 colour, ImVec2 min_units, ImVec2 max_units) const {
    const ImDrawList* list = window_draw_list();
    if (!list) return 0;
    constexpr float tolerance = 1.0f;
    // The area is scaled to pixels and grown by one pixel on every side: at scale 1.5 the corner
    // (483, 298) becomes (723.5, 446).
    const ImVec2 min(min_units.x * scale - tolerance, min_units.y * scale - tolerance);
    const ImVec2 max(max_units.x * scale + tolerance, max_units.y * scale + tolerance);
    int count = 0;
    for (const ImDrawVert& v : list->VtxBuffer)
        if (v.col == colour && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y) ++count;
    return count;
}

bool GuiHarness::uses_texture(ImTextureID texture) const {
    const ImDrawList* list = window_draw_list();
    if (!list) return false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        if (cmd.TextureId == texture && cmd.ElemCount > 0) return true;
    return false;
}

void GuiHarness::clear_requests() {
    // All nine request flags go back to false.
    state.play_requested = state.save_requested = state.choose_image_requested = false;
    state.record_title_requested = state.remove_background_requested = state.open_logs_requested = false;
    state.add_vulkan_layer_requested = state.open_game_folder_requested = state.focus_game_requested = false;
}

std::string GuiHarness::rendered_text(const std::function<void()>& body) {
    std::string text;
    frame([&] {
        ImGui::LogToBuffer();
        body();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        text = g.LogBuffer.c_str();
        g.LogBuffer.clear();
        ImGui::LogFinish();
    });
    return text;
}

ImVec2 GuiHarness::combo_item_centre(int i, const std::function<void()>& body) {
    frame(body);
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    if (!popup) return ImVec2(-100, -100);  // not open: a click there hits nothing
    const float line = ImGui::GetFontSize(), step = line + ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 start = popup->DC.CursorStartPos;
    // With a 13-pixel font and 6 pixels of spacing the step is 19, so item 2 is centred 38 + 6.5
    // pixels below the popup's start.
    return ImVec2((popup->Pos.x + popup->Size.x * 0.5f) / scale, (start.y + step * i + line * 0.5f) / scale);
}

std::vector<GuiHarness::DrawnLine> GuiHarness::drawn_lines() const {
    std::vector<DrawnLine> lines;
    const ImDrawList* list = window_draw_list();
    if (!list) return lines;

    // Every visible glyph of every font, by its place in the atlas.
    using Uv = std::tuple<float, float, float, float>;
    struct Source {
        const ImFont* font;
        const ImFontGlyph* glyph;
    };
    std::map<Uv, Source> glyphs;
    // Glyphs are keyed by their atlas rectangle; emplace keeps the first font's entry when two
    // glyphs share one.
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible) glyphs.emplace(Uv{g.U0, g.V0, g.U1, g.V1}, Source{font, &g});

    // Text quads are four vertices: top left, top right, bottom right, bottom left.
    const ImVector<ImDrawVert>& v = list->VtxBuffer;
    float next_pen = 0.0f, pen_y = 0.0f, blank = 1.0f;
    for (int i = 0; i + 3 < v.Size;) {
        const auto found = glyphs.find(Uv{v[i].uv.x, v[i].uv.y, v[i + 2].uv.x, v[i + 2].uv.y});
        // Four vertices count as a glyph only when their UVs form that rectangle corner by corner
        // and the first and third share a colour; otherwise the scan moves on by one vertex.
        if (found == glyphs.end() || v[i + 1].uv.x != v[i + 2].uv.x || v[i + 1].uv.y != v[i].uv.y ||
            v[i + 3].uv.x != v[i].uv.x || v[i + 3].uv.y != v[i + 2].uv.y || v[i].col != v[i + 2].col) {
            ++i;
            continue;
        }
        const ImFontGlyph& g = *found->second.glyph;
        // Quad width over glyph width is the drawing scale; taking the glyph's offsets at that
        // scale off the quad's corner gives the pen position.
        const float size = (v[i + 2].pos.x - v[i].pos.x) / (g.X1 - g.X0);
        const float x = v[i].pos.x - g.X0 * size, y = v[i].pos.y - g.Y0 * size;
        // The gap after the previous glyph is measured in widths of a space: a 7-pixel gap with
        // 3.5-pixel spaces is 2 blanks; the first glyph gets -1 so it always starts a line.
        const float blanks = lines.empty() ? -1.0f : (x - next_pen) / blank;
        const bool same_run = !lines.empty() && lines.back().colour == v[i].col && std::fabs(y - pen_y) < 0.5f &&
                              blanks > -0.5f && blanks < 4.5f;
        if (!same_run) {
            lines.push_back(DrawnLine{std::string(), v[i].col, ImVec2(x / scale, y / scale)});
        } else {
            // Adjacent glyphs round to zero blanks, so nothing is put between the letters of one
            // word.
            lines.back().text.append(size_t(std::lround(blanks)), ' ');
        }
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, g.Codepoint);
        lines.back().text += utf8;
        const ImFontGlyph* space = found->second.font->FindGlyphNoFallback(' ');
        // The next gap is measured against this font's space, or against the glyph's own advance
        // when the font has no space glyph.
        blank = (space ? space->AdvanceX : g.AdvanceX) * size;
        next_pen = x + g.AdvanceX * size;
        pen_y = y;
        i += 4;
    }
    return lines;
}
