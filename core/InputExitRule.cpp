#include "InputExitRule.h"

bool InputExitRule::OnMouseMove(float x, float y)
{
    if (IsPreview)
        return false;
    // Exact comparisons on purpose: the event positions are whole pixels, and one pixel
    // of movement is meant to end the run.
    if (LastMouseX == 0.0f && LastMouseY == 0.0f) {
        LastMouseX = x;
        LastMouseY = y;
        return false;
    }
    return x != LastMouseX || y != LastMouseY;
}
