#pragma once

// Which input ends a full-screen run. Keys and buttons end it at once. The first mouse
// position seen is only recorded, because the pointer's arrival under a freshly shown
// window reports a move without the user touching anything; any later position that
// differs from it, by however little, ends the run. A preview ignores all input.
class InputExitRule {
public:
    bool isPreview = false;
    // The first position seen; (0, 0) until one is recorded.
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;

    // Each returns true when the run is to end.
    bool OnKeyDown() const { return !isPreview; }
    bool OnMouseDown() const { return !isPreview; }
    bool OnMouseMove(float x, float y);
};
