// The HOME page's hero: the recorded title screen when there is one and the player
// wants it, else a night fair drawn around a turning wheel, then the fades and the
// headings over its foot. Everything depends only on the GUI clock.
//
// The scene is drawn in layers; the still ones (sky, legs and glow, sign and logo,
// fades and headings) alternate with the moving ones (stars, the wheel's turning parts,
// PRESS PLAY). With a layer renderer the still layers become pictures once, and a frame
// draws the picture of them all except where something moves: there it draws what lies
// beneath, the moving parts and what lies above them, in the scene's own order.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imgui_internal.h"
#include "screens/hero_layers.hpp"
#include "screens/pages.hpp"
#include "screens/widgets.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr float hero_left = sidebar_width, hero_top = 0.0f, hero_width = content_width, hero_height = footer_top;
constexpr float centre_x = sidebar_width + content_width / 2.0f;  // 708
constexpr double two_pi = 6.283185307179586;
constexpr int star_count = 70;
constexpr uint32_t sky_top = 0x0a0816ff, sky_bottom = 0x040406ff;

ImU32 with_alpha(uint32_t rgb, int alpha) {
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, std::clamp(alpha, 0, 255));
}

ImVec2 on_circle(ImVec2 c, float radius, double angle) {
    return ImVec2(c.x + radius * static_cast<float>(std::cos(angle)), c.y + radius * static_cast<float>(std::sin(angle)));
}

ImVec2 hero_min() { return to_screen(hero_left, hero_top); }
ImVec2 hero_max() { return to_screen(hero_left + hero_width, hero_top + hero_height); }

void draw_recorded_frame(const LauncherState& state, ImDrawList* draw) {
    // The frame covers the hero with its shape kept; a broken ratio falls back to 16:9
    // rather than dividing by zero.
    const float aspect = state.background_aspect > 0.01f && std::isfinite(state.background_aspect)
                             ? state.background_aspect : 16.0f / 9.0f;
    const float image_height = std::max(hero_height, hero_width / aspect);
    const float image_width = hero_height >= hero_width / aspect ? image_height * aspect : hero_width;
    const float left = hero_left + (hero_width - image_width) * 0.5f;
    const float top = hero_top + (hero_height - image_height) * 0.35f;
    draw->AddImage(state.background_frame, to_screen(left, top), to_screen(left + image_width, top + image_height));
}

// --- The scene's layers, bottom to top. Each draws into the window's draw list. ---

void draw_sky() {
    ImGui::GetWindowDrawList()->AddRectFilledMultiColor(hero_min(), hero_max(), rgba(sky_top), rgba(sky_top),
                                                        rgba(sky_bottom), rgba(sky_bottom));
}

// Star positions step in whole pixels of the hero, not layout units, so they spread
// the same way over the hero at any scale.
ImVec2 star_centre(int i) {
    const ImVec2 origin = hero_min();
    const double w_px = scaled(hero_width), h_px = scaled(hero_height);
    return ImVec2(origin.x + static_cast<float>(std::fmod(157.31 * i, w_px)),
                  origin.y + static_cast<float>(std::fmod(91.7 * i, 0.55 * h_px)));
}

float star_radius() { return scaled(1.1f); }

void draw_star(int i, double t) {
    const int alpha = static_cast<int>(std::floor((std::fabs(std::sin(i + 0.7 * t)) * 0.6 + 0.4) * 70.0));
    ImGui::GetWindowDrawList()->AddCircleFilled(star_centre(i), star_radius(), with_alpha(0xffffff, alpha));
}

struct Wheel {
    ImVec2 c;  // units
    float r;
};

Wheel wheel() { return {ImVec2(hero_left + 0.68f * hero_width, hero_top + 0.42f * hero_height), 0.33f * hero_height}; }

void draw_legs_and_glow() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const auto [c, r] = wheel();
    draw->AddLine(to_screen(c), to_screen(c.x - 0.55f * r, c.y + 1.35f * r), rgba(0x3c343cff), scaled(4.0f));
    draw->AddLine(to_screen(c), to_screen(c.x + 0.55f * r, c.y + 1.35f * r), rgba(0x3c343cff), scaled(4.0f));

    constexpr float glow_radii[] = {1.54f, 1.45f, 1.36f, 1.27f, 1.18f, 1.09f};
    constexpr int glow_alpha[] = {0x1b, 0x16, 0x12, 0x0d, 0x09, 0x04};
    for (int g = 0; g < 6; ++g)
        draw->AddCircleFilled(to_screen(c), scaled(glow_radii[g] * r), with_alpha(0xd654e6, glow_alpha[g]), 96);
}

void draw_ring(ImDrawList* draw, ImVec2 c, float radius, int dashes, double rotation, long long phase) {
    for (int i = 0; i < dashes; ++i) {
        const double a0 = two_pi * i / dashes + rotation;
        const double a1 = two_pi * (i + 0.55) / dashes + rotation;
        const ImU32 colour = (phase + i) % 3 == 0 ? rgba(0xd654e64c) : rgba(0xd654e6ff);
        draw->AddLine(to_screen(on_circle(c, radius, a0)), to_screen(on_circle(c, radius, a1)), colour, scaled(3.0f));
    }
}

// Spokes with their lamps and cabins, and the two rings of dashes.
void draw_turning_parts(double t) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const auto [c, r] = wheel();
    const double rotation = 0.08 * t;
    for (int j = 0; j < 16; ++j) {
        const double a = two_pi * j / 16 + rotation;
        const ImVec2 e = on_circle(c, r, a);
        draw->AddLine(to_screen(c), to_screen(e), rgba(0x463c50c8), scaled(2.2f));
        for (int k = 1; k <= 6; ++k) {
            const ImVec2 lamp(c.x + (e.x - c.x) * k / 6.0f, c.y + (e.y - c.y) * k / 6.0f);
            const bool dark = static_cast<long long>(std::floor(6.0 * t + k + j)) % 4 == 0;
            draw->AddCircleFilled(to_screen(lamp), scaled(2.0f), dark ? rgba(0xd654e63f) : rgba(0xd654e6f2));
        }
        ImVec2 q = on_circle(c, 1.02f * r, a);
        q.y += 9.0f;
        const ImVec2 cabin_min = to_screen(q.x - 7.0f, q.y - 5.0f), cabin_max = to_screen(q.x + 7.0f, q.y + 7.0f);
        draw->AddRectFilled(cabin_min, cabin_max, rgba(0x28222cff), scaled(2.0f));
        draw->AddRect(cabin_min, cabin_max, rgba(0xffc478b2), scaled(2.0f), 0, scaled(1.0f));
    }
    const long long phase = static_cast<long long>(std::floor(4.0 * t));
    draw_ring(draw, c, r, 48, rotation, phase);
    draw_ring(draw, c, 0.62f * r, 32, rotation, phase);
}

// How far the turning parts reach from the hub, in units: the cabins hang 1.02 r out
// and 9 lower, 7 wide and 12 high, with outline and edge smoothing around them.
PixelRect turning_parts_area() {
    const auto [c, r] = wheel();
    const float reach = 1.02f * r + 10.0f;
    const PixelRect rect = enclosing(to_screen(c.x - reach, c.y - reach), to_screen(c.x + reach, c.y + reach + 18.0f));
    return {rect.x0 - 2, rect.y0 - 2, rect.x1 + 2, rect.y1 + 2};
}

void draw_sign_and_logo(LauncherState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c = wheel().c;
    const ImVec2 sign_min = to_screen(c.x - 30.0f, c.y - 16.0f), sign_max = to_screen(c.x + 30.0f, c.y + 16.0f);
    draw->AddRectFilled(sign_min, sign_max, rgba(0x3c1450ff), scaled(4.0f));
    draw->AddRect(sign_min, sign_max, rgba(0xd654e6ff), scaled(4.0f), 0, scaled(1.5f));
    for (const auto& [word, top] : {std::pair{"ZEDUZI", c.y - 13.0f}, std::pair{"VOVOR", c.y}}) {
        const float w = text_width(state.heading_font, 11.0f, word);
        draw_text(state.heading_font, 11.0f, ImVec2(c.x - w * 0.5f, top), rgba(0xffe6ffff), word);
    }
    game_logo(ImVec2(hero_left + 70.0f, hero_top + 0.2f * hero_height), 92.0f);
}

void draw_press_play(LauncherState& state, double t) {
    const double pulse = std::clamp(0.55 + 0.45 * std::sin(3.0 * t), 0.0, 1.0);
    spaced_text(state.heading_font, 15.0f, ImVec2(hero_left + 120.0f, hero_top + 0.2f * hero_height + 150.0f),
                with_alpha(0xc42024, static_cast<int>(255.0 * pulse)), 2.0f, "PRESS PLAY");
}

// The hero fades into the window colour where the quick settings sit, and the
// sidebar casts a soft shadow over its left edge.
void draw_fades() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilledMultiColor(to_screen(sidebar_width, 300.0f), to_screen(layout_width, 470.0f), rgba(0x100d0d00),
                                  rgba(0x100d0d00), rgba(0x100d0deb), rgba(0x100d0deb));
    draw->AddRectFilled(to_screen(sidebar_width, 470.0f), to_screen(layout_width, footer_top), rgba(0x100d0deb));
    draw->AddRectFilledMultiColor(to_screen(sidebar_width, 0.0f), to_screen(sidebar_width + 40.0f, footer_top),
                                  rgba(0x00000078), rgba(0x00000000), rgba(0x00000000), rgba(0x00000078));
}

void draw_headings(LauncherState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();

    const char* tagline = "NATIVE PC RECOMPILATION";
    float w = spaced_text_width(state.heading_font, 13.0f, 4.0f, tagline);
    float left = centre_x - w * 0.5f, right = centre_x + w * 0.5f;
    spaced_text(state.heading_font, 13.0f, ImVec2(left, 430.0f), rgba(0xecc478e5), 4.0f, tagline);
    draw->AddLine(to_screen(left - 70.0f, 439.0f), to_screen(left - 14.0f, 439.0f), rgba(0xecc47899), scaled(1.0f));
    draw->AddLine(to_screen(right + 14.0f, 439.0f), to_screen(right + 70.0f, 439.0f), rgba(0xecc47899), scaled(1.0f));

    const char* heading = "QUICK SETTINGS";
    w = spaced_text_width(state.heading_font, 17.0f, 1.5f, heading);
    left = centre_x - w * 0.5f, right = centre_x + w * 0.5f;
    spaced_text(state.heading_font, 17.0f, ImVec2(left, 484.0f), rgba(0xecc478ff), 1.5f, heading);
    draw->AddLine(to_screen(346.0f, 495.0f), to_screen(left - 16.0f, 495.0f), rgba(0x342a28ff), scaled(1.0f));
    draw->AddLine(to_screen(right + 16.0f, 495.0f), to_screen(1070.0f, 495.0f), rgba(0x342a28ff), scaled(1.0f));
}

void draw_fades_and_headings(LauncherState& state) {
    draw_fades();
    draw_headings(state);
}

// The whole night scene, every layer every frame.
void draw_scene_directly(LauncherState& state, double t) {
    draw_sky();
    for (int i = 0; i < star_count; ++i) draw_star(i, t);
    draw_legs_and_glow();
    draw_turning_parts(t);
    draw_sign_and_logo(state);
    draw_press_play(state, t);
}

// --- The still layers as pictures ---

const LayerRenderer* renderer = nullptr;

// Stars whose surroundings are drawn together: the sky beneath them, the stars, and
// the picture of what lies above them.
struct StarGroup {
    PixelRect rect;
    std::vector<int> stars;
};

struct Pictures {
    // What the pictures were made from; any change makes them again.
    const LayerRenderer* made_by = nullptr;
    float scale = 0.0f;
    ImVec2 origin;
    uint32_t logo_generation = 0;  // the logo by its generation: a new view may reuse an old address
    float logo_aspect = 0.0f;
    ImFont* heading_font = nullptr;
    ImFont* logo_font = nullptr;

    ImTextureID whole = nullptr;        // every still layer: sky, legs and glow, sign and logo, fades and headings
    ImTextureID beneath = nullptr;      // sky, legs and glow, under the turning parts and PRESS PLAY
    ImTextureID above_stars = nullptr;  // premultiplied: what covers each star
    PixelRect hero, beneath_area, above_area;
    std::vector<PixelRect> moving;  // where the turning parts and PRESS PLAY are, with any star they touch
    std::vector<StarGroup> inner, outer;  // stars inside those areas, and the others

    bool ready() const { return whole && beneath && above_stars; }
};

Pictures pictures;

void release_pictures() {
    if (pictures.made_by && pictures.made_by->release)
        for (ImTextureID texture : {pictures.whole, pictures.beneath, pictures.above_stars})
            if (texture) pictures.made_by->release(texture);
    pictures = Pictures();
}

bool pictures_match(const LauncherState& state) {
    return pictures.made_by == renderer && pictures.scale == widget_scale() &&
           pictures.origin.x == ImGui::GetWindowPos().x && pictures.origin.y == ImGui::GetWindowPos().y &&
           pictures.logo_generation == state.logo_generation && pictures.logo_aspect == state.logo_aspect &&
           pictures.heading_font == state.heading_font && pictures.logo_font == state.logo_font;
}

// Draws into `list` instead of the window's draw list while `body` runs, so the
// widgets' text helpers land there too.
template <typename Body>
void draw_into(ImDrawList& list, Body body) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* own = window->DrawList;
    window->DrawList = &list;
    body();
    window->DrawList = own;
}

template <typename Body>
ImTextureID picture(const PixelRect& area, Body body) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRect(hero_min(), hero_max());  // the scene's own clipping
    draw_into(list, body);
    list._PopUnusedDrawCmd();
    return renderer->render(list, area);
}

// The pixel box of whatever `body` draws.
template <typename Body>
PixelRect drawn_area(Body body) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRectFullScreen();
    draw_into(list, body);
    if (list.VtxBuffer.empty()) return {};
    ImVec2 lo = list.VtxBuffer[0].pos, hi = lo;
    for (const ImDrawVert& v : list.VtxBuffer) {
        lo = ImMin(lo, v.pos);
        hi = ImMax(hi, v.pos);
    }
    const PixelRect rect = enclosing(lo, hi);
    return {rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1};
}

PixelRect bounds(const std::vector<PixelRect>& rects) {
    PixelRect all = rects.empty() ? PixelRect() : rects[0];
    for (const PixelRect& r : rects) all = all.united(r);
    return all;
}

// Where things move, and which stars go with which area.
void plan_pictures(LauncherState& state) {
    pictures.hero = enclosing(hero_min(), hero_max());
    std::vector<PixelRect> rects = {turning_parts_area(), drawn_area([&] { draw_press_play(state, 0.5); })};
    constexpr int moving_parts = 2;
    for (int i = 0; i < star_count; ++i) {
        const ImVec2 c = star_centre(i);
        const float reach = star_radius() + 2.0f;  // the circle and its smoothed edge
        rects.push_back(enclosing(ImVec2(c.x - reach, c.y - reach), ImVec2(c.x + reach, c.y + reach)));
    }
    std::vector<int> group_of;
    const std::vector<PixelRect> groups = merge_overlapping(rects, group_of);
    std::vector<bool> is_moving(groups.size(), false);
    for (int i = 0; i < moving_parts; ++i) is_moving[size_t(group_of[size_t(i)])] = true;

    std::vector<int> moving_index(groups.size(), -1);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!is_moving[g]) continue;
        moving_index[g] = int(pictures.moving.size());
        pictures.moving.push_back(groups[g].clipped(pictures.hero));
    }
    std::vector<PixelRect> inner_rects;
    std::vector<int> inner_stars;
    for (int i = 0; i < star_count; ++i) {
        const size_t g = size_t(group_of[size_t(moving_parts + i)]);
        const PixelRect star = rects[size_t(moving_parts + i)].clipped(pictures.hero);
        if (star.empty()) continue;
        if (is_moving[g]) {
            inner_rects.push_back(star);
            inner_stars.push_back(i);
        } else {
            pictures.outer.push_back({star, {i}});
        }
    }
    // Stars that touch each other share one patch of sky, inside and outside alike.
    const auto group_stars = [](const std::vector<StarGroup>& singles) {
        std::vector<PixelRect> patches;
        for (const StarGroup& s : singles) patches.push_back(s.rect);
        std::vector<int> of;
        const std::vector<PixelRect> merged = merge_overlapping(patches, of);
        std::vector<StarGroup> out(merged.size());
        for (size_t m = 0; m < merged.size(); ++m) out[m].rect = merged[m];
        for (size_t s = 0; s < singles.size(); ++s) out[size_t(of[s])].stars.push_back(singles[s].stars[0]);
        return out;
    };
    std::vector<StarGroup> inner_singles;
    for (size_t s = 0; s < inner_stars.size(); ++s) inner_singles.push_back({inner_rects[s], {inner_stars[s]}});
    pictures.inner = group_stars(inner_singles);
    pictures.outer = group_stars(pictures.outer);

    pictures.beneath_area = bounds(pictures.moving);
    std::vector<PixelRect> star_rects;
    for (const auto* set : {&pictures.inner, &pictures.outer})
        for (const StarGroup& g : *set) star_rects.push_back(g.rect);
    pictures.above_area = star_rects.empty() ? pictures.beneath_area : bounds(star_rects);
}

void make_pictures(LauncherState& state) {
    release_pictures();
    pictures.made_by = renderer;
    pictures.scale = widget_scale();
    pictures.origin = ImGui::GetWindowPos();
    pictures.logo_generation = state.logo_generation;
    pictures.logo_aspect = state.logo_aspect;
    pictures.heading_font = state.heading_font;
    pictures.logo_font = state.logo_font;
    plan_pictures(state);

    pictures.whole = picture(pictures.hero, [&] {
        draw_sky();
        draw_legs_and_glow();
        draw_sign_and_logo(state);
        draw_fades_and_headings(state);
    });
    pictures.beneath = picture(pictures.beneath_area, [&] {
        draw_sky();
        draw_legs_and_glow();
    });
    // Over a star inside a moving area lie the legs and the glow, the rest is drawn
    // after the turning parts; over the other stars lies every still layer.
    pictures.above_stars = picture(pictures.above_area, [&] {
        draw_legs_and_glow();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (const StarGroup& g : pictures.outer) {
            draw->PushClipRect(g.rect.min(), g.rect.max(), true);
            draw_sign_and_logo(state);
            draw_fades_and_headings(state);
            draw->PopClipRect();
        }
    });
}

void draw_picture(ImDrawList* draw, ImTextureID texture, const PixelRect& area, const PixelRect& part) {
    const float w = float(area.x1 - area.x0), h = float(area.y1 - area.y0);
    draw->AddImage(texture, part.min(), part.max(), ImVec2(float(part.x0 - area.x0) / w, float(part.y0 - area.y0) / h),
                   ImVec2(float(part.x1 - area.x0) / w, float(part.y1 - area.y0) / h));
}

// The sky's colour at a pixel row, as the full-height gradient gives it there.
ImU32 sky_at(float y) {
    const float f = std::clamp((y - hero_min().y) / (hero_max().y - hero_min().y), 0.0f, 1.0f);
    const ImVec4 a = ImGui::ColorConvertU32ToFloat4(rgba(sky_top)), b = ImGui::ColorConvertU32ToFloat4(rgba(sky_bottom));
    return ImGui::ColorConvertFloat4ToU32(ImVec4(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f));
}

void draw_star_groups(ImDrawList* draw, const std::vector<StarGroup>& groups, double t) {
    if (groups.empty()) return;
    for (const StarGroup& g : groups) {
        const ImU32 top = sky_at(float(g.rect.y0)), bottom = sky_at(float(g.rect.y1));
        draw->AddRectFilledMultiColor(g.rect.min(), g.rect.max(), top, top, bottom, bottom);
    }
    for (const StarGroup& g : groups)
        for (int i : g.stars) draw_star(i, t);
    draw->AddCallback(renderer->premultiplied, nullptr);
    for (const StarGroup& g : groups) draw_picture(draw, pictures.above_stars, pictures.above_area, g.rect);
    draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void draw_scene_from_pictures(LauncherState& state, double t) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCallback(renderer->pictures, nullptr);
    for (const PixelRect& part : area_outside(pictures.hero, pictures.moving))
        draw_picture(draw, pictures.whole, pictures.hero, part);
    draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    draw_star_groups(draw, pictures.outer, t);

    draw->AddCallback(renderer->pictures, nullptr);
    for (const PixelRect& area : pictures.moving) draw_picture(draw, pictures.beneath, pictures.beneath_area, area);
    draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    draw_star_groups(draw, pictures.inner, t);
    draw_turning_parts(t);
    for (const PixelRect& area : pictures.moving) {
        draw->PushClipRect(area.min(), area.max(), true);
        draw_sign_and_logo(state);
        draw->PopClipRect();
    }
    draw_press_play(state, t);
    for (const PixelRect& area : pictures.moving) {
        draw->PushClipRect(area.min(), area.max(), true);
        draw_fades_and_headings(state);
        draw->PopClipRect();
    }
}

}  // namespace

void set_layer_renderer(const LayerRenderer* layer_renderer) {
    if (layer_renderer != renderer) release_pictures();
    renderer = layer_renderer && layer_renderer->render && layer_renderer->pictures && layer_renderer->premultiplied
                   ? layer_renderer : nullptr;
}

void draw_hero(LauncherState& state, double t) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(hero_min(), hero_max(), true);

    if (state.background_frame && state.settings.animated_background) {
        // The frame always covers the whole hero; the dark fill under it only shows
        // when the frame is drawn directly, as the reference to compare with.
        if (!renderer) draw->AddRectFilled(hero_min(), hero_max(), rgba(0x060508ff));
        release_pictures();  // the wheel is not shown while the recording plays
        draw_recorded_frame(state, draw);
        draw->PopClipRect();
        draw_fades_and_headings(state);
        return;
    }

    if (renderer && !pictures_match(state)) make_pictures(state);
    if (renderer && pictures.ready()) {
        draw_scene_from_pictures(state, t);
        draw->PopClipRect();
        return;
    }
    draw->AddRectFilled(hero_min(), hero_max(), rgba(0x060508ff));
    draw_scene_directly(state, t);
    draw->PopClipRect();
    draw_fades_and_headings(state);
}
