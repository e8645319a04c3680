#include "temporal_shaders.hpp"

namespace kvgext {

// Shader model 4 pixel shaders only, with every helper written as a macro and
// no intrinsic beyond the plain arithmetic ones, and no loops: the run-time
// compiler that ships with Wine 8 knows neither compute-shader semantics nor
// user functions, nor exp, sqrt, frac, rcp, step, any or the ?: operator, and
// its loops come out wrong. Nor does a branch spare any work on the GPU this
// runs on most (llvmpipe runs both sides of every if): what one kind of input
// does not need is left out when the shaders are compiled, by the macro
// VECTORS_AT_OUTPUT (motion vectors at output resolution, no depth).
//
// Colours travel tonemapped (c / (1 + max(c)), after the exposure) and in
// YCoCg between the accumulation and the output pass, so that the blend and
// the neighbourhood clipping see a bounded, perceptually even signal.
extern const char kTemporalShaderSource[] = R"(
cbuffer Frame : register(b0)
{
    float4 sizes;       // input area w, h; output area w, h
    float4 jitterScale; // jitter x, y (input pixels, documented sign); output / input x, y
    int4 bases0;        // colour base x, y; motion-vector base x, y
    int4 bases1;        // depth base x, y; responsive-mask base x, y
    int4 bases2;        // output base x, y; previous input area w, h
    float4 motion;      // velocity scale x, y; exposure; 1 when vectors are at output resolution
    float4 switches;    // history valid; previous depth valid; exposure from texture; responsive mask given
    float4 tuning0;     // kernel sharpness (log2 units per square output pixel); 1 / expected frame weight;
                        // most history frames; previous vectors valid (output-resolution vectors)
    float4 tuning1;     // clipping width in standard deviations; sharpening 0..1;
                        // a change of the surface's brightness: share of the luma range, and least luma step
    float4 depthRule;   // 1 for reversed depth; disocclusion tolerance: of the inverse distance, in depth slopes;
                        // 1 when the previous frame's exposure is known
};

Texture2D<float4> colorTex : register(t0);
Texture2D<float4> velocityTex : register(t1);
Texture2D<float4> depthTex : register(t2);
Texture2D<float4> exposureTex : register(t3);
Texture2D<float4> maskTex : register(t4);
Texture2D<float4> dilatedTex : register(t5);
Texture2D<float4> prevDilatedTex : register(t6);
Texture2D<float4> historyTex : register(t7);
Texture2D<float4> colorYcc : register(t8);
Texture2D<float4> boxMinTex : register(t9);
Texture2D<float4> boxMaxTex : register(t10);
Texture2D<float4> locksTex : register(t11);
SamplerState linearClamp : register(s0);

#ifndef VECTORS_AT_OUTPUT
#define VECTORS_AT_OUTPUT 0
#endif

// A gentle knee: white keeps 94 % of its value, so that blends of ordinary
// colours stay close to the linear averages the eye (and the truth) sees,
// while HDR highlights (16 times white becomes 8) cannot outweigh a pixel's
// other samples.
#define TONE_KNEE 0.0625
#define TONEMAP(c) ((c) / (1.0 + TONE_KNEE * max((c).r, max((c).g, (c).b))))
#define TO_YCOCG(c) float3(dot((c), float3(0.25, 0.5, 0.25)), dot((c), float3(0.5, 0.0, -0.5)), \
                           dot((c), float3(-0.25, 0.5, -0.25)))
#define FROM_YCOCG(q) max(float3((q).x + (q).y - (q).z, (q).x + (q).z, (q).x - (q).y - (q).z), float3(0.0, 0.0, 0.0))
#define UNTONEMAP(c) ((c) / max(1.0 - TONE_KNEE * max((c).r, max((c).g, (c).b)), 0.001))
// The tonemap only scales a colour (by its largest channel), and YCoCg is
// linear: a colour goes in and out of the tonemap without leaving YCoCg,
// given its largest RGB channel.
#define YCOCG_MAX(q) max((q).x + max(max((q).y - (q).z, (q).z), -(q).y - (q).z), 0.0)
// Luma step (tonemapped) that makes a thin feature, and how long (frames) a
// lock outlives the last frame that sampled its feature.
#define THIN_STEP 0.04
#define LOCK_FRAMES 32.0
// Depth as nearness: smaller is nearer whatever the game's convention.
#if VECTORS_AT_OUTPUT
#define NEARNESS_AT(at) 0.0
#else
// (depthRule.x is 0, or 1 for reversed depth: then 1 - d.)
#define NEARNESS_AT(at) abs(depthRule.x - depthTex.Load(int3(bases1.xy + (at), 0)).r)
#endif
// The 3x3 mean luma of a pixel (up to 16, tonemapped) and its luma range,
// kept in one float for the next frame: the mean in 1/1024 steps, the range
// (its square root, so that small ranges stay precise) in the fraction.
#define PACK_MEAN_RANGE(m, r) (floor((m) * 1024.0) + 0.99 * pow(saturate((r) / 16.0) + 0.00000001, 0.5))
#define EXPOSURE max(motion.z * lerp(1.0, exposureTex.Load(int3(0, 0, 0)).r, switches.z), 0.000001)

float4 VSMain(uint id : SV_VertexID) : SV_Position
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
}

// Input resolution, four targets: each pixel's colour (tonemapped, YCoCg)
// and whether it is a thin feature; the colour box of its 3x3 neighbourhood
// (min, max, narrowed to the mean plus or minus some standard deviations),
// which the history is clipped to, with the depth's own slope at the pixel and
// its responsive mask; the motion
// vector of the nearest surface in the neighbourhood (so that edges move with
// what is in front), that depth and the exposure. Depth travels as nearness
// (smaller is nearer whatever the game's convention). Doing this once per
// input pixel keeps the output-resolution pass light.
struct PrepareOut {
    float4 color : SV_Target0;
    float4 boxMin : SV_Target1;
    float4 boxMax : SV_Target2;
    float4 motion : SV_Target3;
};

// One texel of the 3x3 into the colour box's moments and bounds.
#define BOX_TEXEL(Q, YCC) \
    { \
        float3 c = max(colorTex.Load(int3(bases0.xy + Q, 0)).rgb * exposure, float3(0.0, 0.0, 0.0)); \
        c = TONEMAP(c); \
        YCC = TO_YCOCG(c); \
        m1 += YCC; \
        m2 += YCC * YCC; \
        mn = min(mn, YCC); \
        mx = max(mx, YCC); \
    }

// The centre is read first and wins ties: on a flat surface every texel has
// the nearest depth, and the pixel's own motion is the right one there.
#define NEIGHBOUR(OX, OY, DEPTH, LUMA) \
    { \
        int2 q = clamp(p + int2(OX, OY), int2(0, 0), last); \
        float3 ycc; \
        BOX_TEXEL(q, ycc) \
        LUMA = ycc.x; \
        float d = NEARNESS_AT(q); \
        DEPTH = d; \
        if (d < best) { \
            best = d; \
            bestAt = q; \
        } \
    }

// A corner of the 3x3 counts for the colour box only: the nearest depth is
// looked for on the cross (an object's corner that only a diagonal
// neighbour shows moves a pixel's history little, and four fewer fetches
// per input pixel).
#define CORNER(OX, OY) \
    { \
        int2 q = clamp(p + int2(OX, OY), int2(0, 0), last); \
        float3 ycc; \
        BOX_TEXEL(q, ycc) \
    }

#define AREA_LONGEST(FX, FY) \
    { \
        int2 op = clamp(int2((float2(p) + float2(FX, FY)) * jitterScale.zw), int2(0, 0), olast); \
        float2 v = velocityTex.Load(int3(bases0.zw + op, 0)).xy * motion.xy; \
        if (dot(v, v) >= dot(longMv, longMv)) { \
            longMv = v; \
        } \
    }

PrepareOut PSPrepare(float4 pos : SV_Position)
{
    int2 p = int2(pos.xy);
    int2 last = int2(sizes.xy) - 1;
    float exposure = EXPOSURE;
    float3 centre = max(colorTex.Load(int3(bases0.xy + p, 0)).rgb * exposure, float3(0.0, 0.0, 0.0));
    centre = TONEMAP(centre);
    float3 centerYcc = TO_YCOCG(centre);
    float3 m1 = centerYcc;
    float3 m2 = centerYcc * centerYcc;
    float3 mn = centerYcc;
    float3 mx = centerYcc;
    float best = NEARNESS_AT(p);
    float centreDepth = best;
    int2 bestAt = p;
    float dl = 0.0;
    float dr = 0.0;
    float du = 0.0;
    float dd = 0.0;
    float ll = 0.0;
    float lr = 0.0;
    float lu = 0.0;
    float ld = 0.0;
    CORNER(-1, -1) NEIGHBOUR(0, -1, du, lu) CORNER(1, -1)
    NEIGHBOUR(-1, 0, dl, ll) NEIGHBOUR(1, 0, dr, lr)
    CORNER(-1, 1) NEIGHBOUR(0, 1, dd, ld) CORNER(1, 1)
    PrepareOut o;
    float3 mean = m1 / 9.0;
    float3 sigma = pow(max(m2 / 9.0 - mean * mean, float3(0.0, 0.0, 0.0)) + 0.00000001, 0.5);
    // The depth's slope along the surface: on each axis the gentler side, so
    // that an edge beside the pixel does not count as slope.
    float slope = min(abs(dl - centreDepth), abs(dr - centreDepth)) + min(abs(du - centreDepth), abs(dd - centreDepth));
#if VECTORS_AT_OUTPUT
    // Output-resolution vectors: the longest of four across this pixel's
    // area (what moves most there, as the nearest depth is in front), in
    // input pixels like the others; the next frame compares its own against it.
    int2 olast = int2(sizes.zw) - 1;
    float2 longMv = float2(0.0, 0.0);
    AREA_LONGEST(0.25, 0.25) AREA_LONGEST(0.75, 0.25) AREA_LONGEST(0.25, 0.75) AREA_LONGEST(0.75, 0.75)
    float2 mv = longMv / jitterScale.zw;
#else
    float2 mv = velocityTex.Load(int3(bases0.zw + bestAt, 0)).xy * motion.xy;
#endif
    // Where nothing moves the history is right by construction: a wider box
    // keeps converged sub-pixel detail that one jittered 3x3 does not show.
    float still = 1.0 - saturate(dot(mv, mv) * 4.0);
    float sigmas = tuning1.x * (1.0 + still);
    o.boxMin = float4(max(mn, mean - sigmas * sigma), slope);
    // A thin feature: the centre stands out of both its neighbours on an axis,
    // the same way, by a clear step of luma (a line, a glyph's stroke).
    float cl = centerYcc.x;
    float ridgeX = max(min(cl - ll, cl - lr), min(ll - cl, lr - cl));
    float ridgeY = max(min(cl - lu, cl - ld), min(lu - cl, ld - cl));
    float thin = saturate((max(ridgeX, ridgeY) - THIN_STEP) / THIN_STEP);
    float mask = saturate(maskTex.Load(int3(bases1.zw + p, 0)).r) * switches.w;
    // A change of the surface itself (a light, a screen, a material turning
    // another colour), with the same depth and motion: the history of that
    // surface is dropped as the responsive mask would drop it. The 3x3 mean
    // luma, jitter-free enough, is compared with the previous frame's where
    // this surface was; the jitter and sub-pixel detail move that mean by up
    // to about a third of the luma range of either frame's neighbourhood, so
    // only a change well beyond that counts (detailed ground that merely
    // aliases keeps its history, and its flicker stays low).
    float range = mx.x - mn.x;
    int2 there = clamp(int2(floor((float2(p) + 0.5 + mv) * float2(bases2.zw) / sizes.xy)), int2(0, 0), bases2.zw - 1);
    float before = prevDilatedTex.Load(int3(there, 0)).w;
    float previousExposure = locksTex.Load(int3(0, 0, 0)).g;
    float exposureChange = lerp(1.0, exposure / max(previousExposure, 0.000001), float(previousExposure > 0.0));
    float beforeWhole = floor(before);
    float beforeMean = (beforeWhole + 0.5) / 1024.0;
    float beforeRoot = (before - beforeWhole) / 0.99;
    // Brought to this frame's exposure (the mean's own tonemap undone as a luma's).
    beforeMean = beforeMean / max(1.0 - TONE_KNEE * beforeMean, 0.001) * exposureChange;
    beforeMean = beforeMean / (1.0 + TONE_KNEE * beforeMean);
    float beforeRange = beforeRoot * beforeRoot * 16.0 * exposureChange;
    float allowed = tuning1.z * max(range, beforeRange) + tuning1.w;
    float changed = saturate((abs(mean.x - beforeMean) - allowed) / allowed) * switches.x;
    o.boxMax = float4(min(mx, mean + sigmas * sigma), max(mask, changed));
    o.motion = float4(mv, best, PACK_MEAN_RANGE(mean.x, range));
    // The thin-feature mark travels with the colour: the output pass reads
    // both for each of its four samples in one fetch.
    o.color = float4(centerYcc, thin);
    return o;
}

// Output resolution: the four input pixels around each output pixel,
// weighted by the distance of their (jittered) samples to its centre
// (the weight falls to 0 at the kernel radius),
// blended into the history reprojected with Catmull-Rom and clipped to the
// colour box; the history is dropped where the depth shows a disocclusion,
// where the reprojection leaves the picture, and as far as the responsive
// mask asks.
#define LONGEST(OX, OY) \
    { \
        float2 v = velocityTex.Load(int3(bases0.zw + clamp(oc + int2(OX, OY), int2(0, 0), olast), 0)).xy * motion.xy; \
        if (dot(v, v) > dot(longMv, longMv)) { \
            longMv = v; \
        } \
    }

#define SAMPLE(OX, OY) \
    { \
        int2 t = clamp(k0 + int2(OX, OY), int2(0, 0), last); \
        float2 d = (float2(t) + 0.5 + jitterScale.xy - pin) * jitterScale.zw; \
        float w = saturate(1.0 - dot(d, d) * tuning0.x); \
        w = w * w; \
        float bw = lerp(1.0 - fq.x, fq.x, OX) * lerp(1.0 - fq.y, fq.y, OY); \
        float4 yccThin = colorYcc.Load(int3(t, 0)); \
        float3 ycc = yccThin.rgb; \
        thinNear = max(thinNear, yccThin.a); \
        sum += w * ycc; \
        wsum += w; \
        bilinear += bw * ycc; \
        bilinearLight += (bw / max(1.0 - TONE_KNEE * YCOCG_MAX(ycc), 0.001)) * ycc; \
    }

struct AccumulateOut {
    float4 history : SV_Target0;
    float4 output : SV_Target1;
    float4 locks : SV_Target2;
};

AccumulateOut PSAccumulate(float4 pos : SV_Position)
{
    float2 center = floor(pos.xy) + 0.5;
    float2 pin = center / jitterScale.zw;
    float2 q = pin - jitterScale.xy - 0.5;
    int2 k0 = int2(floor(q));
    int2 k = int2(floor(q + 0.5));
    int2 last = int2(sizes.xy) - 1;

    float2 fq = q - floor(q);
    float3 sum = float3(0.0, 0.0, 0.0);
    float3 bilinear = float3(0.0, 0.0, 0.0);
    float3 bilinearLight = float3(0.0, 0.0, 0.0);
    float wsum = 0.0;
    // The strongest thin feature among the four input pixels around.
    float thinNear = 0.0;
    SAMPLE(0, 0) SAMPLE(1, 0) SAMPLE(0, 1) SAMPLE(1, 1)
    // Where no sample of this frame lies near the pixel (large scale factors),
    // the bilinear blend of the four stands in.
    float3 current = (sum + 0.02 * bilinear) / (wsum + 0.02);
    // The stand-in counts too: with no history a pixel far from every sample
    // still shows this frame, never the cleared history.
    float frameWeight = (wsum + 0.02) * tuning0.y;

    int2 kc = clamp(k, int2(0, 0), last);
    float4 boxMinSlope = boxMinTex.Load(int3(kc, 0));
    float3 boxMin = boxMinSlope.rgb;
    float4 boxMaxMask = boxMaxTex.Load(int3(kc, 0));
    float3 boxMax = boxMaxMask.rgb;
    float4 dil = dilatedTex.Load(int3(kc, 0));
    float mask = boxMaxMask.a;
#if VECTORS_AT_OUTPUT
    // Output-resolution vectors carry no depth: an edge moves with the
    // longest vector around it, which is the moving thing's.
    float2 highMv = velocityTex.Load(int3(bases0.zw + int2(center), 0)).xy * motion.xy;
    float2 longMv = highMv;
    float2 ownPrevPos = center + highMv;
    int2 oc = int2(center);
    int2 olast = int2(sizes.zw) - 1;
    LONGEST(-1, 0) LONGEST(1, 0) LONGEST(0, -1) LONGEST(0, 1)
    float2 mv = longMv;
#else
    float2 mv = dil.xy * jitterScale.zw;
#endif
    float2 prevPos = center + mv;
    float inside = float(prevPos.x >= 0.0 && prevPos.y >= 0.0 && prevPos.x <= sizes.z && prevPos.y <= sizes.w);

    // The previous frame's nearest depth where this surface was, found in the
    // previous frame's own input size (dynamic resolution). A disocclusion is
    // where something clearly nearer stood there: nearer by more than a share
    // of the inverse distance (1 - nearness follows it for hyperbolic depth,
    // standard or reversed) plus a few of the surface's own depth slopes.
    int2 prevLast = bases2.zw - 1;
    int2 jp = clamp(int2(floor(prevPos * float2(bases2.zw) / sizes.zw)), int2(0, 0), prevLast);
    float4 prevDil = prevDilatedTex.Load(int3(jp, 0));
#if VECTORS_AT_OUTPUT
    // Without depth, uncovered ground is where this pixel's own vector leads
    // to something that moved otherwise in the previous frame: the vectors
    // there disagree by more than a pixel's share of the motion.
    int2 jo = clamp(int2(floor(ownPrevPos * float2(bases2.zw) / sizes.zw)), int2(0, 0), prevLast);
    float2 prevOwn = prevDilatedTex.Load(int3(jo, 0)).xy * sizes.zw / float2(bases2.zw);
    float2 gap = prevOwn - highMv;
    float allowed = 0.75 + 0.125 * dot(highMv, highMv) / (abs(highMv.x) + abs(highMv.y) + 0.001);
    float disoccluded = float(dot(gap, gap) > allowed * allowed) * tuning0.w;
#else
    float tolerance = depthRule.y * max(1.0 - dil.z, 0.0) + depthRule.z * boxMinSlope.a + 0.0000005;
    float disoccluded = float(prevDil.z < dil.z - tolerance) * switches.y;
#endif
    // The history was blended at the previous frame's exposure.
    // (The locks carry the exposure along: every texel holds the frame's.)
    float2 prevLockExposure = locksTex.Load(int3(clamp(int2(floor(prevPos)), int2(0, 0), int2(sizes.zw) - 1), 0)).rg;
    float exposureNow = EXPOSURE;
    float exposureRatio = lerp(1.0, exposureNow / max(prevLockExposure.y, 0.000001),
                               depthRule.w * float(prevLockExposure.y > 0.0));

    float2 tp1 = floor(prevPos - 0.5) + 0.5;
    float2 f = prevPos - tp1;
    float2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    float2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    float2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    float2 w3 = f * f * (-0.5 + 0.5 * f);
    float2 w12 = w1 + w2;
    float2 tp12 = (tp1 + w2 / w12) / sizes.zw;
    float2 tp0 = (tp1 - 1.0) / sizes.zw;
    float2 tp3 = (tp1 + 2.0) / sizes.zw;
    float4 hc = historyTex.Sample(linearClamp, tp12);
    float3 hn = historyTex.Sample(linearClamp, float2(tp12.x, tp0.y)).rgb;
    float3 hw = historyTex.Sample(linearClamp, float2(tp0.x, tp12.y)).rgb;
    float3 he = historyTex.Sample(linearClamp, float2(tp3.x, tp12.y)).rgb;
    float3 hs = historyTex.Sample(linearClamp, float2(tp12.x, tp3.y)).rgb;
    float3 hist = hc.rgb * (w12.x * w12.y) + hn * (w12.x * w0.y) + hw * (w0.x * w12.y) + he * (w3.x * w12.y)
        + hs * (w12.x * w3.y);
    hist = hist / (w12.x * w12.y + w12.x * w0.y + w0.x * w12.y + w3.x * w12.y + w12.x * w3.y);
    // Out of the tonemap, times the ratio, back in: one scale.
    hist = hist * (exposureRatio / (1.0 + TONE_KNEE * (exposureRatio - 1.0) * YCOCG_MAX(hist)));

    float3 boxCenter = 0.5 * (boxMax + boxMin);
    float3 boxExtent = 0.5 * (boxMax - boxMin) + 0.0001;

    // Locks: where this frame sampled a thin high-contrast feature close to
    // the pixel, the history is locked for a while, and a locked history is
    // not clipped: the next frames' samples may all miss a line narrower than
    // an input pixel, and their colour box would wipe it out. A lock fades
    // over LOCK_FRAMES unless its feature is sampled again, and goes with the
    // history (uncovered ground, off the picture, the responsive mask).
    // The lock of the texel the pixel came from (never the strongest of
    // several: a lock must not spread frame by frame).
    float prevLock = prevLockExposure.x;
    float historyThere = switches.x * inside * (1.0 - disoccluded) * (1.0 - mask);
    float lock = max((prevLock - 1.0 / LOCK_FRAMES) * historyThere, thinNear);
    lock = saturate(lock);

    float3 rel = abs(hist - boxCenter) / boxExtent;
    float outside = max(rel.x, max(rel.y, rel.z));
    hist = boxCenter + (hist - boxCenter) / max(lerp(outside, 1.0, saturate(lock * 2.0)), 1.0);

    // A still pixel may keep three times the history: less flicker, more detail.
    float historyFrames = tuning0.z * (3.0 - 2.0 * saturate(dot(mv, mv)));
    float historyWeight = min(hc.a, historyFrames) * historyThere;
    // Where the history is thin (after a reset, on uncovered ground) the
    // sparse samples alone alias: this frame's bilinear blend stands in,
    // and gives way to the samples as the history grows.
    float trust = saturate(historyWeight);
    // The stand-in is blended in linear light, as a plain resize of the frame is.
    float3 standIn = bilinearLight / (1.0 + TONE_KNEE * YCOCG_MAX(bilinearLight));
    current = lerp(standIn, current, trust);
    frameWeight = max(frameWeight, 1.0 - trust);
    float accumulated = historyWeight + frameWeight;
    float share = frameWeight / max(accumulated, 0.000001);
    float3 result = lerp(hist, current, share);
    AccumulateOut o;
    o.history = float4(result, accumulated);
    o.locks = float4(lock, exposureNow, 0.0, 0.0);

    // Output: a light contrast-adaptive sharpening, its neighbours the history
    // filter's four outer taps (clipped like the history, and only as far as
    // the history counts), then back to RGB, out of the tonemap and the exposure.
    hn = clamp(hn, boxMin, boxMax);
    hw = clamp(hw, boxMin, boxMax);
    he = clamp(he, boxMin, boxMax);
    hs = clamp(hs, boxMin, boxMax);
    float lo = min(result.x, min(min(hn.x, hs.x), min(he.x, hw.x)));
    float hi = max(result.x, max(max(hn.x, hs.x), max(he.x, hw.x)));
    float amplitude = pow(saturate(min(lo, 1.0 - hi) / max(hi, 0.0001)) + 0.00000001, 0.5);
    float lobe = -0.2 * tuning1.y * amplitude * (1.0 - share);
    float3 y = (result + lobe * (hn + hs + he + hw)) / (1.0 + 4.0 * lobe);
    float3 rgb = FROM_YCOCG(y);
    rgb = UNTONEMAP(rgb);
    o.output = float4(rgb / exposureNow, 1.0);
    return o;
}

)";

} // namespace kvgext
