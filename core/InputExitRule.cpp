#include "InputExitRule.h"

bool InputExitRule::OnMouseMove(float x, float y)
{
    // Exact comparisons on purpose: the event positions are whole pixels, and one pixel
    // of movement is meant to end the run.
    if (lastMouseX == 0.0f && lastMouseY == 0.0f) {
        lastMouseX = x;
        lastMouseY = y;
        return false;
    }
    return x != lastMouseX || y != lastMouseY;
}
