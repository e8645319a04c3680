// The Direct3D 11 device, its immediate context and the swap chain of the window.
#pragma once

#include <d3d11.h>
#include <windows.h>

// Creates device, context, swap chain and the back buffer's render-target view;
// false when Direct3D 11 is not available at all, not even as the WARP rasteriser.
bool create_device(HWND window);

ID3D11Device* graphics_device();
ID3D11DeviceContext* graphics_context();

// Backend new-frame calls, in the order the GUI needs them (then ImGui::NewFrame).
void begin_gui_frame();

// Waits, asleep, until the GPU has drawn the frame presented last. The first call that
// needs the GPU's queue (the GUI backend's buffer maps, a texture map) would otherwise
// wait for it, and Wine's Direct3D waits in a busy loop: on a software rasteriser, a core
// spinning beside the cores that draw.
void wait_for_previous_frame();

// Binds, clears, draws the GUI's draw data and presents with vertical sync; the drawing
// starts once the previous frame is done.
void draw_and_present();

// Lets the HOME hero keep its still layers as textures on this device.
void install_hero_layers();
