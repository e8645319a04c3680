/*
 * Finds the title's red logo and the prompt below it. red_boxes groups rows with red in the left
 * half into bands. analyse_picture keeps the tallest band of the first suitable picture as the
 * logo, cut out by cut_out_logo, and adds every band below it to RecordingAnalysis. prompt_rect
 * pads that union, and take_red_out then mutes red inside it on each shown picture.
 */
#include "background/frame_analysis.hpp"

#include <algorithm>

std::vector<uint32_t> sampled_picture_indexes(uint32_t frame_count)
{
    std::vector<uint32_t> indexes;
    for (uint32_t i = 0; i < std::min<uint32_t>(frame_count, 90); i += 9) indexes.push_back(i);
    return indexes;
}

std::vector<PixelBox> red_boxes(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    const uint32_t half = width / 2;
    const auto red_at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = rgba + (size_t(y) * width + x) * 4;
        return is_title_red(p[0], p[1], p[2]);
    };
    std::vector<uint32_t> counts(height, 0);
    // A row counts only with at least two red pixels, so a lone stray pixel opens no band.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < half; ++x) counts[y] += red_at(x, y) ? 1 : 0;

    // With height 500, max_gap is 20: a band survives 20 rows without red and ends at the 21st,
    // its bottom being the last red row.
    const uint32_t max_gap = height / 25;
    std::vector<PixelBox> boxes;
    uint32_t y = 0;
    while (y < height) {
        if (counts[y] < 2) {
            ++y;
            continue;
        }
        const uint32_t top = y;
        uint32_t last = y, gap = 0;
        for (++y; y < height; ++y) {
            if (counts[y] >= 2) {
                last = y;
                gap = 0;
            } else if (++gap > max_gap) {
                break;
            }
        }
        ++y;  // the next band is looked for after the row this one ended at

        PixelBox box{UINT32_MAX, top, 0, last};
        for (uint32_t row = top; row <= last; ++row)
            for (uint32_t x = 0; x < half; ++x)
                if (red_at(x, row)) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                }
        // A band whose red lies in a single column is dropped.
        if (box.left != UINT32_MAX && box.right > box.left) boxes.push_back(box);
    }
    return boxes;
}

LogoCutout cut_out_logo(const uint8_t* rgba, uint32_t width, uint32_t height, PixelBox logo)
{
    const uint32_t left = logo.left >= 4 ? logo.left - 4 : 0;
    const uint32_t top = logo.top >= 4 ? logo.top - 4 : 0;
    // Needs a non-zero width and height; analyse_picture only passes pictures at least
    // min_analysed_side on each side.
    const uint32_t right = std::min(logo.right + 4, width - 1);
    const uint32_t bottom = std::min(logo.bottom + 4, height - 1);
    LogoCutout cut;
    cut.width = right - left + 1;
    cut.height = bottom - top + 1;
    cut.rgba.resize(size_t(cut.width) * cut.height * 4);
    uint8_t* out = cut.rgba.data();
    for (uint32_t y = top; y <= bottom; ++y) {
        const uint8_t* p = rgba + (size_t(y) * width + left) * 4;
        for (uint32_t x = left; x <= right; ++x, p += 4, out += 4) {
            const int red = p[0], green = p[1], blue = p[2];
            const int d = red - std::max(green, blue);
            out[0] = uint8_t(std::min(red + red / 4, 255));
            out[1] = uint8_t(green);
            out[2] = uint8_t(blue);
            // d = 40 gives alpha 120; from 86 up the pixel is opaque, since 3 * d would pass 255.
            out[3] = uint8_t(d >= 86 ? 255 : d > 0 ? 3 * d : 0);
        }
    }
    return cut;
}

bool analyse_picture(RecordingAnalysis& analysis, const uint8_t* rgba, uint32_t width, uint32_t height)
{
    if (width < min_analysed_side || height < min_analysed_side) return false;
    const std::vector<PixelBox> boxes = red_boxes(rgba, width, height);
    if (boxes.empty()) return false;
    analysis.width = width;
    analysis.height = height;

    bool fixed_here = false;
    if (!analysis.logo_fixed) {
        const PixelBox* tallest = &boxes.front();
        for (const PixelBox& box : boxes)
            if (box.bottom - box.top > tallest->bottom - tallest->top) tallest = &box;
        // A picture whose tallest band is under height / 20 rows (36 for 720) is rejected before
        // any of its bands join below_logo. On a tie, the upper band wins.
        if (tallest->bottom - tallest->top < height / 20) return false;
        analysis.logo = cut_out_logo(rgba, width, height, *tallest);
        analysis.logo_bottom = tallest->bottom;
        analysis.logo_fixed = fixed_here = true;
    }
    PixelBox& u = analysis.below_logo;
    for (const PixelBox& box : boxes) {
        // below_logo's left and top start at the maximum, so the first band below the logo sets
        // them.
        if (box.top <= analysis.logo_bottom) continue;
        u.left = std::min(u.left, box.left);
        u.top = std::min(u.top, box.top);
        u.right = std::max(u.right, box.right);
        u.bottom = std::max(u.bottom, box.bottom);
    }
    return fixed_here;
}

PixelBox prompt_rect(const RecordingAnalysis& analysis)
{
    const PixelBox& u = analysis.below_logo;
    // A union that never grew still has left at the maximum and right 0, so it gives the all-zero
    // box.
    if (!(u.right > u.left && u.bottom >= u.top)) return {};
    const uint32_t grow = analysis.height / 60 + 2;
    return PixelBox{u.left >= grow ? u.left - grow : 0, u.top >= grow ? u.top - grow : 0,
                    std::min(u.right + grow, analysis.width - 2), std::min(u.bottom + grow, analysis.height - 2)};
}

void take_red_out(uint8_t* bgra, uint32_t width, uint32_t height, PixelBox prompt)
{
    if (!(prompt.left < prompt.right && prompt.right < width && prompt.bottom < height && prompt.top <= prompt.bottom))
        return;
    for (uint32_t y = prompt.top; y <= prompt.bottom; ++y) {
        uint8_t* p = bgra + (size_t(y) * width + prompt.left) * 4;
        for (uint32_t x = prompt.left; x <= prompt.right; ++x, p += 4) {
            const int m = std::max(p[0], p[1]);
            // Blue 20, green 30, red 200: red is 170 above m, so it becomes 30 + 21 = 51.
            if (m + 6 < p[2]) p[2] = uint8_t(m + (p[2] - m) / 8);
        }
    }
}
