// tuv_driver-layers-private: how the layers above the driver that hold GL
// state (graphics, fonts) go through a full-screen switch. Each hands the
// driver, at its init, the calls that take it down before
// driver_fullscreen_set makes the window again and bring it back after: taken down from the last
// layer to the first, brought back in order. Not installed.
#pragma once

enum { DRIVER_LAYER_GFX = 0, DRIVER_LAYER_FONT = 1, DRIVER_LAYERS = 2 };

// Sets (or, with nulls, clears) one layer's pair of calls.
void _driver_video_layer(int layer, void (*down)(), void (*up)());
