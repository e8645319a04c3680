/*
 * Vorx upscaler on Direct3D 11 (libvorx_dx11.dll).
 *
 * A frame:
 *   vorxD3D11CreateContext(device, &ctx);
 *   vorxD3D11Init(ctx, &init);                 once, and again when the output size changes
 *   vorxGetInputResolution(ctx, &out, quality, &in);   render the scene at this size
 *   vorxD3D11Execute(ctx, &exec);              every frame, on the immediate context
 *   vorxDestroyContext(ctx);
 *
 * Integration:
 *   - Jitter: a Halton (2, 3) sequence of about 8 * scale * scale points per
 *     cycle (8 at 1x, 18 at 1.5x, 32 at 2x, 43 at 2.3x, 72 at 3x), where scale
 *     is output width / input width, so that every output pixel is covered.
 *   - Texture mip bias: log2(input width / output width) (-1 at 2x), so that
 *     textures keep the detail of the output resolution.
 *   - Threads: vorxD3D11Execute records on the device's immediate context; call
 *     it on the thread that owns that context, or have the other threads take
 *     the device's ID3D11Multithread lock (the library takes it around its
 *     work). Create and destroy contexts from one thread at a time, and use
 *     each context from one thread at a time.
 *   - Depth: standard (0 near, 1 far) or reversed with
 *     VORX_INIT_FLAG_REVERSED_DEPTH; hyperbolic or linear; no planes needed.
 */
#ifndef VORX_D3D11_H
#define VORX_D3D11_H

#include "vorx.h"

/* Only pointers are needed here, so <d3d11.h> stays the game's choice. */
typedef struct ID3D11Device ID3D11Device;
typedef struct ID3D11Resource ID3D11Resource;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorx_d3d11_init_params {
    /* Size of the upscaled image written into pOutputTexture. */
    vorx_2d_t outputResolution;
    /* One of vorx_quality_setting (100 to 106). */
    vorx_quality_settings_t qualitySetings;
    /* vorx_init_flag bits. */
    vorx_init_flags_t initFlags;
} vorx_d3d11_init_params_t;

typedef struct vorx_d3d11_execute_params {
    /* Rendered frame at input resolution; needs shader-resource binding. */
    ID3D11Resource* pColorTexture;
    /* Motion vectors (x, y): for each pixel, where its surface was in the previous
       frame minus where it is now, in pixels of this texture (input pixels, or
       output pixels with VORX_INIT_FLAG_HIGH_RES_MV), +x to the right, +y down,
       after multiplication by the velocity scale (vorxSetVelocityScale, default 1, 1).
       They carry no jitter: the same surface point gives the same vector whatever
       the frame's jitter. */
    ID3D11Resource* pVelocityTexture;
    /* Needed unless VORX_INIT_FLAG_HIGH_RES_MV; must be NULL with it. Standard
       depth (0 near, 1 far) or, with VORX_INIT_FLAG_REVERSED_DEPTH, reversed
       depth (1 near, 0 far); hyperbolic (straight from the depth buffer) or
       linear, float or normalised (D32, D24S8, D16 and their typeless forms).
       With VORX_INIT_FLAG_HIGH_RES_MV there is no depth: the history then
       follows the longest vector around each pixel, and uncovered ground is
       found where a pixel's own vector leads to a place whose vector in the
       previous frame disagrees with it. */
    ID3D11Resource* pDepthTexture;
    /* Needed with VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE, NULL otherwise. */
    ID3D11Resource* pExposureScaleTexture;
    /* Needed with VORX_INIT_FLAG_RESPONSIVE_PIXEL_MASK, NULL otherwise. */
    ID3D11Resource* pResponsivePixelMaskTexture;
    /* Upscaled result; needs unordered-access or render-target binding. */
    ID3D11Resource* pOutputTexture;
    /* Jitter: where this frame sampled the scene inside each input pixel, relative
       to the pixel's centre, in input pixels (-0.5 to 0.5), +x to the right and +y
       downward (texture rows), times the jitter scale (vorxSetJitterScale, default
       1, 1). Pixel (i, j) of pColorTexture shows the scene at
       (i + 0.5 + jitterOffsetX, j + 0.5 + jitterOffsetY) in input pixels. With a
       perspective projection matrix P (row vectors, clip y up) that is
       P[2][0] -= 2 * jitterOffsetX / inputWidth * P[2][3] and
       P[2][1] += 2 * jitterOffsetY / inputHeight * P[2][3]; P[2][3] is +1 for a
       left-handed projection (clip w = +z_view) and -1 for a right-handed one
       (clip w = -z_view), where the signs turn round. */
    float jitterOffsetX;
    float jitterOffsetY;
    /* Greater than 0: the colour is multiplied by it (and by the exposure
       multiplier) before the upscaler's tonemapped blend and divided afterwards.
       Ignored with VORX_INIT_FLAG_EXPOSURE_SCALE_TEXTURE: the texture's red
       channel (times the multiplier) is used instead. */
    float exposureScale;
    /* Non-zero when the history must be dropped (camera cut). */
    uint32_t resetHistory;
    /* Rendered area inside pColorTexture; 0 means the whole texture. */
    uint32_t inputWidth;
    uint32_t inputHeight;
    vorx_coord_t inputColorBase;
    vorx_coord_t inputMotionVectorBase;
    vorx_coord_t inputDepthBase;
    vorx_coord_t inputResponsiveMaskBase;
    /* Where the output area starts inside pOutputTexture. */
    vorx_coord_t outputColorBase;
} vorx_d3d11_execute_params_t;

/* Fails with VORX_RESULT_ERROR_UNSUPPORTED_ADAPTER on non-Korva GPUs: fall back to
   another upscaler then. The context keeps one reference on device. */
vorx_result_t vorxD3D11CreateContext(ID3D11Device* device, vorx_context_handle_t* phContext);
vorx_result_t vorxD3D11Init(vorx_context_handle_t hContext, const vorx_d3d11_init_params_t* pInitParams);
vorx_result_t vorxD3D11GetInitParams(vorx_context_handle_t hContext, vorx_d3d11_init_params_t* pInitParams);
vorx_result_t vorxD3D11Execute(vorx_context_handle_t hContext, const vorx_d3d11_execute_params_t* pExecParams);

#ifdef __cplusplus
}
#endif

#endif /* VORX_D3D11_H */
