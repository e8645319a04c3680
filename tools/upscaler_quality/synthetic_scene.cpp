/*
 * Renders a known synthetic scene at any resolution so upscaler output can be scored against exact
 * ground truth. PoseAt turns a frame number into camera rotation and pan, plus the position and
 * turn of a striped disc. ShadeAt then gives colour, depth and motion at any continuous point in
 * output-pixel coordinates, drawing the disc over the procedural ground pattern. RenderTruth
 * supersamples ShadeAt at output resolution, RenderInput samples it once per jittered
 * low-resolution pixel, and HaltonJitter supplies those jitters. Psnr, MeanAbsoluteError and Ssim
 * compare a Picture with the truth, indexing both by the truth's width.
 */
#include "synthetic_scene.hpp"

#include <algorithm>
#include <cmath>

namespace scene {
namespace {

// Fractional part measured from the floor, so it stays in [0, 1) for negatives too: -0.25 gives
// 0.75.
float Fract(float v) { return v - std::floor(v); }

// Mixes both cell coordinates into 32 bits, giving each (column, row) a fixed pattern that the
// text rows use as dot bits; unsigned arithmetic wraps, so large products are defined.
std::uint32_t Hash(std::int32_t x, std::int32_t y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// The picture on the ground, at world position (u, v).
void Ground(float u, float v, float rgb[3])
{
    // A slow colour wash.
    rgb[0] = 0.45f + 0.2f * std::sin(u * 0.011f);
    rgb[1] = 0.45f + 0.2f * std::sin(v * 0.013f + 1.0f);
    rgb[2] = 0.5f + 0.15f * std::sin((u + v) * 0.007f);
    // Checkerboard of 37-unit cells.
    const bool cell = (static_cast<int>(std::floor(u / 37.0f)) + static_cast<int>(std::floor(v / 37.0f))) & 1;
    // Cells whose floored indices sum to an odd number keep full brightness; the others drop to 72
    // percent.
    const float checker = cell ? 1.0f : 0.72f;
    for (int i = 0; i < 3; ++i) rgb[i] *= checker;
    // Fine dark lines, 0.7 units wide, every 7.3 units (finer than the input's pixels).
    const float lineU = Fract(u / 7.3f) * 7.3f;
    const float lineV = Fract(v / 11.1f) * 11.1f;
    if (lineU < 0.7f || lineV < 0.7f) {
        for (int i = 0; i < 3; ++i) rgb[i] *= 0.25f;
    }
    // Rings around a point, slowly getting finer.
    const float du = u - 260.0f, dv = v - 150.0f;
    const float r = std::sqrt(du * du + dv * dv);
    // Band edges fall where r squared times 0.0009 reaches a multiple of 0.5, at r of about 23.6,
    // 33.3 and 40.8. The bands therefore thin out with distance inside the 110-unit radius, and
    // points inside a band take a flat colour instead of the ground.
    if (r < 110.0f && Fract(r * r * 0.0009f) < 0.5f) {
        rgb[0] = 0.95f;
        rgb[1] = 0.9f;
        rgb[2] = 0.35f;
    }
    // Rows of text: glyphs of 5 x 7 dots of 1.3 units, in 8.5 x 11 cells, every other row band.
    const int row = static_cast<int>(std::floor(v / 11.0f));
    // Bands of three text rows alternate with three empty ones: rows 0 to 2 carry glyphs, rows 3
    // to 5 do not.
    if (((row / 3) & 1) == 0) {
        const int column = static_cast<int>(std::floor(u / 8.5f));
        // Within a cell dotX runs 0 to 6 and dotY 0 to 8; only the first 5 and 7 are glyph dots,
        // and the rest form the gaps between glyphs.
        const int dotX = static_cast<int>(std::floor((u - column * 8.5f) / 1.3f));
        const int dotY = static_cast<int>(std::floor((v - row * 11.0f) / 1.3f));
        // % binds before >>, and >> before &, so this tests bit (dotX * 7 + dotY) mod 31 of the
        // hash. The index reaches at most 34 and the mod keeps the shift under 32, so dot (4, 6)
        // reuses bit 3.
        if (dotX < 5 && dotY < 7 && (Hash(column, row) >> (dotX * 7 + dotY) % 31 & 1) != 0) {
            rgb[0] = rgb[1] = rgb[2] = 0.04f;
        }
    }
}

// Rotates screen point (x, y) by the pose angle about the screen centre and adds the pan, giving
// the ground point under it.
void ToWorld(const SceneOptions& o, const Pose& p, float x, float y, float& u, float& v)
{
    const float cx = o.width * 0.5f, cy = o.height * 0.5f;
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    u = c * (x - cx) - s * (y - cy) + cx + p.panX;
    v = s * (x - cx) + c * (y - cy) + cy + p.panY;
}

// Inverse of ToWorld: removes the pan and rotates by minus the angle, so a ground point maps back
// to where it appears in that pose.
void ToScreen(const SceneOptions& o, const Pose& p, float u, float v, float& x, float& y)
{
    const float cx = o.width * 0.5f, cy = o.height * 0.5f;
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    const float du = u - cx - p.panX, dv = v - cy - p.panY;
    x = c * du + s * dv + cx;
    y = -s * du + c * dv + cy;
}

float DepthAt(const SceneOptions& o, bool disc, float y)
{
    if (o.depth == DepthConvention::linear) return disc ? 0.3f : 0.7f;
    const float distance = disc ? 3.0f : 7.0f + 4.0f * y / o.height;
    constexpr float nearPlane = 0.1f, farPlane = 1000.0f;
    // Reversed depth shrinks with distance: the disc gives 0.1 / 3, about 0.033, above the
    // ground's 0.014 at the top row.
    if (o.depth == DepthConvention::reversed) return nearPlane / distance;
    // Standard depth grows with distance: the ground's top row at distance 7 gives about 0.986,
    // and the disc about 0.967.
    return farPlane / (farPlane - nearPlane) * (1.0f - nearPlane / distance);
}

} // namespace

// Every motion is linear in the frame number; with moving off, t is 0 and every frame returns the
// same pose.
Pose PoseAt(const SceneOptions& o, int frame)
{
    Pose p;
    const float t = o.moving ? static_cast<float>(frame) : 0.0f;
    p.angle = o.turnSpeed * t;
    p.panX = o.panSpeedX * t;
    p.panY = o.panSpeedY * t;
    const float d = t * o.discSpeed;
    // The disc centre swings about the screen middle, by 30 percent of the width sideways and 25
    // percent of the height vertically, on sines of different speeds.
    p.discX = o.width * (0.5f + 0.3f * std::sin(d * 0.045f));
    p.discY = o.height * (0.5f + 0.25f * std::sin(d * 0.07f + 0.8f));
    p.discAngle = o.discTurnSpeed * t;
    return p;
}

// Motion vectors point from (x, y) to where the same surface point was in previous, in output
// pixels: previous position minus current.
Shade ShadeAt(const SceneOptions& o, const Pose& now, const Pose& previous, float x, float y)
{
    Shade shade{};
    const float dx = x - now.discX, dy = y - now.discY;
    // The cover test uses only the current pose, so the disc hides the ground wherever it lies
    // now.
    if (o.disc && dx * dx + dy * dy < o.discRadius * o.discRadius) {
        // Stripes fixed on the disc, turning with it.
        const float c = std::cos(now.discAngle), s = std::sin(now.discAngle);
        // Coordinates on the disc, rotated back by its current angle so the stripes turn with it;
        // blue in the dark stripes varies with ly.
        const float lx = c * dx + s * dy, ly = -s * dx + c * dy;
        const bool stripe = Fract(lx / 6.0f) < 0.5f;
        shade.r = (stripe ? 0.9f : 0.15f) * o.hdrScale;
        shade.g = (stripe ? 0.25f : 0.1f) * o.hdrScale;
        shade.b = (stripe ? 0.2f : 0.45f + 0.002f * ly) * o.hdrScale;
        shade.depth = DepthAt(o, true, y);
        const float pc = std::cos(previous.discAngle), ps = std::sin(previous.discAngle);
        // The same disc-local point, placed with the previous centre and angle, gives its previous
        // screen position.
        const float px = previous.discX + pc * lx - ps * ly;
        const float py = previous.discY + ps * lx + pc * ly;
        shade.mvX = px - x;
        shade.mvY = py - y;
        return shade;
    }
    float u = 0.0f, v = 0.0f;
    // The ground point under (x, y) now is mapped back to the screen through the previous pose.
    ToWorld(o, now, x, y, u, v);
    float rgb[3];
    Ground(u, v, rgb);
    // hdrScale multiplies every colour, so values above 1 are possible.
    shade.r = rgb[0] * o.hdrScale;
    shade.g = rgb[1] * o.hdrScale;
    shade.b = rgb[2] * o.hdrScale;
    shade.depth = DepthAt(o, false, y);
    float px = 0.0f, py = 0.0f;
    ToScreen(o, previous, u, v, px, py);
    shade.mvX = px - x;
    shade.mvY = py - y;
    return shade;
}

Picture RenderTruth(const SceneOptions& o, const Pose& pose, int n)
{
    Picture picture;
    picture.width = static_cast<std::uint32_t>(o.width);
    picture.height = static_cast<std::uint32_t>(o.height);
    picture.rgb.resize(std::size_t{picture.width} * picture.height * 3);
    const float inv = 1.0f / static_cast<float>(n * n);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            float sum[3] = {};
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const Shade s = ShadeAt(o, pose, pose, x + (sx + 0.5f) / n, y + (sy + 0.5f) / n);
                    sum[0] += s.r;
                    sum[1] += s.g;
                    sum[2] += s.b;
                }
            }
            float* out = &picture.rgb[(std::size_t{y} * picture.width + x) * 3];
            for (int i = 0; i < 3; ++i) out[i] = sum[i] * inv;
        }
    }
    return picture;
}

// Samples ShadeAt once per input pixel, at its centre moved by the jitter and scaled to output
// coordinates. With 960 input pixels across a 1920 output, pixel 10 with jitter 0.25 samples x =
// 21.5.
InputFrame RenderInput(const SceneOptions& o, const Pose& now, const Pose& previous, std::uint32_t width,
                       std::uint32_t height, float jitterX, float jitterY)
{
    InputFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(std::size_t{width} * height * 4);
    frame.rgbaFloat.resize(std::size_t{width} * height * 4);
    frame.motion.resize(std::size_t{width} * height * 2);
    frame.depth.resize(std::size_t{width} * height);
    const float toOutX = o.width / static_cast<float>(width);
    const float toOutY = o.height / static_cast<float>(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Shade s = ShadeAt(o, now, previous, (x + 0.5f + jitterX) * toOutX, (y + 0.5f + jitterY) * toOutY);
            const std::size_t i = std::size_t{y} * width + x;
            const float rgb[3] = {s.r, s.g, s.b};
            for (int c = 0; c < 3; ++c) {
                // 8-bit colour is clamped to [0, 1] and rounded, so 0.5 becomes 128, while the
                // float copy keeps values above 1.
                frame.rgba[i * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
            }
            frame.rgba[i * 4 + 3] = 255;
            for (int c = 0; c < 3; ++c) frame.rgbaFloat[i * 4 + c] = rgb[c];
            frame.rgbaFloat[i * 4 + 3] = 1.0f;
            // ShadeAt gives motion in output pixels; dividing by the scale returns it in input
            // pixels, halving it in the 2x case.
            frame.motion[i * 2] = s.mvX / toOutX;
            frame.motion[i * 2 + 1] = s.mvY / toOutY;
            frame.depth[i] = s.depth;
        }
    }
    return frame;
}

// Both coordinates fall in [-0.5, 0.5), using base 2 for x and base 3 for y. Index 0 gives (0,
// -0.167) and index 1 gives (-0.25, 0.167).
void HaltonJitter(int index, int length, float& x, float& y)
{
    auto halton = [](int i, int base) {
        float f = 1.0f, r = 0.0f;
        while (i > 0) {
            f /= static_cast<float>(base);
            r += f * static_cast<float>(i % base);
            i /= base;
        }
        return r;
    };
    // The sequence repeats every length frames, and the +1 skips Halton index 0, which would put
    // both jitters at -0.5.
    const int i = (index % length) + 1;
    x = halton(i, 2) - 0.5f;
    y = halton(i, 3) - 0.5f;
}

namespace {

// An area with x1 and y1 both 0, as in a zeroed Rect, stands for the whole picture.
Rect Whole(const Picture& p, Rect area)
{
    if (area.x1 == 0 && area.y1 == 0) return {0, 0, p.width, p.height};
    return area;
}

} // namespace

// Colours are treated as peaking at 1, so the result is 10 log10(1 / MSE); an MSE of 0.001 gives
// 30 dB.
double Psnr(const Picture& picture, const Picture& truth, Rect area)
{
    area = Whole(truth, area);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::uint32_t y = area.y0; y < area.y1; ++y) {
        for (std::uint32_t x = area.x0; x < area.x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t{y} * truth.width + x) * 3 + c;
                const double d = static_cast<double>(picture.rgb[i]) - truth.rgb[i];
                sum += d * d;
                ++count;
            }
        }
    }
    // An empty area counts as one sample, so its zero sum gives an MSE of 0 instead of a division
    // by zero.
    const double mse = sum / static_cast<double>(std::max<std::size_t>(count, 1));
    // Near-identical pictures are capped at 120 dB, the value an MSE of 1e-12 would give.
    return mse <= 1e-12 ? 120.0 : 10.0 * std::log10(1.0 / mse);
}

double MeanAbsoluteError(const Picture& picture, const Picture& truth, Rect area)
{
    area = Whole(truth, area);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::uint32_t y = area.y0; y < area.y1; ++y) {
        for (std::uint32_t x = area.x0; x < area.x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t{y} * truth.width + x) * 3 + c;
                sum += std::fabs(static_cast<double>(picture.rgb[i]) - truth.rgb[i]);
                ++count;
            }
        }
    }
    // Mean over every colour channel in the area; an empty area yields 0.
    return sum / static_cast<double>(std::max<std::size_t>(count, 1));
}

// Mean structural similarity of luma, computed with an 11-tap Gaussian window of sigma 1.5 and
// constants for a value range of 1; picture must have the truth's size.
double Ssim(const Picture& picture, const Picture& truth)
{
    const std::uint32_t w = truth.width, h = truth.height;
    const std::size_t n = std::size_t{w} * h;
    std::vector<double> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = 0.299 * picture.rgb[i * 3] + 0.587 * picture.rgb[i * 3 + 1] + 0.114 * picture.rgb[i * 3 + 2];
        b[i] = 0.299 * truth.rgb[i * 3] + 0.587 * truth.rgb[i * 3 + 1] + 0.114 * truth.rgb[i * 3 + 2];
    }
    double kernel[11];
    double total = 0.0;
    // Weights are exp(-(i - 5)^2 / 4.5) for offsets -5 to 5, normalised below so they sum to 1.
    for (int i = 0; i < 11; ++i) total += kernel[i] = std::exp(-(i - 5) * (i - 5) / (2.0 * 1.5 * 1.5));
    for (double& k : kernel) k /= total;
    // Separable Gaussian of a picture, borders clamped.
    auto blur = [&](const std::vector<double>& in) {
        std::vector<double> tmp(n), out(n);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                double s = 0.0;
                for (int k = -5; k <= 5; ++k) {
                    const int xx = std::clamp(static_cast<int>(x) + k, 0, static_cast<int>(w) - 1);
                    s += kernel[k + 5] * in[std::size_t{y} * w + xx];
                }
                tmp[std::size_t{y} * w + x] = s;
            }
        }
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                double s = 0.0;
                for (int k = -5; k <= 5; ++k) {
                    const int yy = std::clamp(static_cast<int>(y) + k, 0, static_cast<int>(h) - 1);
                    s += kernel[k + 5] * tmp[std::size_t{static_cast<std::uint32_t>(yy)} * w + x];
                }
                out[std::size_t{y} * w + x] = s;
            }
        }
        return out;
    };
    std::vector<double> aa(n), bb(n), ab(n);
    for (std::size_t i = 0; i < n; ++i) {
        aa[i] = a[i] * a[i];
        bb[i] = b[i] * b[i];
        ab[i] = a[i] * b[i];
    }
    // Blurring a, b and their squares and product gives local means; the variances and covariance
    // follow by subtracting products of those means.
    const auto ma = blur(a), mb = blur(b), saa = blur(aa), sbb = blur(bb), sab = blur(ab);
    const double c1 = 0.01 * 0.01, c2 = 0.03 * 0.03;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each pixel adds its SSIM term, which is 1 for an exact local match.
        const double va = saa[i] - ma[i] * ma[i], vb = sbb[i] - mb[i] * mb[i], cov = sab[i] - ma[i] * mb[i];
        sum += ((2 * ma[i] * mb[i] + c1) * (2 * cov + c2)) / ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
    }
    // Average over every pixel.
    return sum / static_cast<double>(n);
}

} // namespace scene
