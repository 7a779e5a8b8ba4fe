#pragma once

// How the figure shrinks inside a preview or a host's window.
namespace previewscale {

// The label's size in points inside a window innerWidth pixels wide on a screen
// screenWidth pixels wide: the integer part of points x innerWidth / screenWidth, so the
// figure keeps its proportion to the window. Never below 1 point, where nothing at all
// would be drawn; the size is left alone when the screen's width is unknown.
double FontSize(double points, int innerWidth, int screenWidth);

} // namespace previewscale
