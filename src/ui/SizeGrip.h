#pragma once
// The resize grip in the bottom-right corner: the main window has one, and every module form
// puts a copy of it into its bottom panel (the main window finds and hides those copies by their
// diagonal-resize cursor while it is maximised).
#include <windows.h>

#include "ui/OwnControls.h"

// Top-left of a grip of `grip` size in a client area of `client` size (2 px from the corner).
POINT SizeGripPosition(SIZE client, SIZE grip);
// A new image owned by and placed in `target` with the template's size, picture, cursor and
// mouse-down handler, anchored to the right and bottom edges in the corner, visible and in front.
TImage* AddSizeGrip(TWinControl& target, const TImage& templ);
