// The hero's still layers kept as pictures on the GPU. Most of the HOME hero never
// changes (the sky, the glow around the wheel, the logo, the fades); redrawing those
// translucent fills every frame is most of a frame's cost on a software rasteriser.
// The shell renders them once into textures; each frame then draws the pictures and,
// only where something moves, the moving parts between the layers they sit between.
// Without a renderer (tests, before the first frame is shown) everything is drawn
// directly, which is also the reference the pictures must match.
#pragma once

#include <vector>

#include "imgui.h"

// A rectangle of whole window pixels, right and bottom edges excluded.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool contains(const PixelRect& o) const { return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1; }
    PixelRect united(const PixelRect& o) const;
    PixelRect clipped(const PixelRect& o) const;
    ImVec2 min() const { return ImVec2(float(x0), float(y0)); }
    ImVec2 max() const { return ImVec2(float(x1), float(y1)); }
    bool operator==(const PixelRect&) const = default;
};

// The smallest pixel rectangle holding a float rectangle.
PixelRect enclosing(ImVec2 min, ImVec2 max);

// Joins rectangles that overlap into their bounding rectangles until no two overlap.
// group_of receives, for each input, the index of the result that holds it.
std::vector<PixelRect> merge_overlapping(const std::vector<PixelRect>& rects, std::vector<int>& group_of);

// The part of `area` outside every hole (holes that do not overlap each other), as
// rectangles that do not overlap each other.
std::vector<PixelRect> area_outside(const PixelRect& area, const std::vector<PixelRect>& holes);

// What the platform offers for keeping layers.
struct LayerRenderer {
    // Renders the draw list (window pixel coordinates) into a new texture showing the
    // window's pixel rectangle `area`, over transparent black, with the GUI's own
    // blending: colours come out premultiplied by their coverage. Null on failure.
    ImTextureID (*render)(ImDrawList& list, const PixelRect& area) = nullptr;
    void (*release)(ImTextureID texture) = nullptr;
    // Draw-list callbacks for drawing pictures texel for texel: as they are, or as
    // premultiplied colour (one, one minus source alpha). ImDrawCallback_ResetRenderState
    // returns to the GUI's own state.
    ImDrawCallback pictures = nullptr;
    ImDrawCallback premultiplied = nullptr;
};

// The renderer the hero uses from now on (null: draw everything directly).
void set_layer_renderer(const LayerRenderer* renderer);
