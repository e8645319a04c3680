// Reading the game's title screen out of a few recorded pictures: the red logo, cut out
// as a picture of its own, and the red prompt below it, whose red is later taken out of
// every picture shown so that "PRESS START" does not flash behind the launcher's menus.
#pragma once

#include <cstdint>
#include <vector>

// An inclusive rectangle of picture pixels.
struct PixelBox {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelBox&) const = default;
};

// The logo's own pixels, four bytes each in the order red, green, blue, alpha.
struct LogoCutout {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Pictures smaller than this on either side are played but not analysed.
constexpr uint32_t min_analysed_side = 64;

// At most ten pictures from the first three seconds: 0, 9, 18, ... below min(count, 90).
std::vector<uint32_t> sampled_picture_indexes(uint32_t frame_count);

// The title's red: strong, and at least twice both green and blue.
constexpr bool is_title_red(uint8_t red, uint8_t green, uint8_t blue)
{
    return red > 60 && 2 * green < red && 2 * blue < red;
}

// Boxes around the bands of rows with red in the left half of an RGBA picture, top to
// bottom. A band ends after more than height / 25 rows without red.
std::vector<PixelBox> red_boxes(const uint8_t* rgba, uint32_t width, uint32_t height);

// The logo's box grown by 4 pixels (within the picture), brightened, with an alpha that
// keeps only what is clearly red.
LogoCutout cut_out_logo(const uint8_t* rgba, uint32_t width, uint32_t height, PixelBox logo);

// The running result over the sampled pictures.
struct RecordingAnalysis {
    bool logo_fixed = false;
    uint32_t logo_bottom = 0;
    PixelBox below_logo{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};  // union of the red boxes under the logo
    uint32_t width = 0, height = 0;  // of the last picture analysed
    LogoCutout logo;                 // set by the picture the logo was found in
};

// Adds one decoded RGBA picture. Returns true when this picture fixed the logo, whose
// cut-out is then in analysis.logo.
bool analyse_picture(RecordingAnalysis& analysis, const uint8_t* rgba, uint32_t width, uint32_t height);

// The prompt's rectangle with its margin of height / 60 + 2 pixels, kept off the last
// column and row; all zero when no red lay below the logo.
PixelBox prompt_rect(const RecordingAnalysis& analysis);

// Takes the red out of the prompt's rectangle of a BGRA picture. A rectangle that does
// not lie within the picture (or the all-zero "none") changes nothing.
void take_red_out(uint8_t* bgra, uint32_t width, uint32_t height, PixelBox prompt);
