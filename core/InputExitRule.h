#pragma once

// Which mouse movement ends a full-screen run (keys and buttons end it at once). The
// first mouse position seen is only recorded, because the pointer's arrival under a
// freshly shown window reports a move without the user touching anything; any later
// position that differs from it, by however little, ends the run.
class InputExitRule {
public:
    // The first position seen; (0, 0) until one is recorded.
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;

    // True when the run is to end.
    bool OnMouseMove(float x, float y);
};
