#pragma once
// The language menu of the Options dialog: one radio item per translation, with its flag.
#include <windows.h>
#include <commctrl.h>

#include <vector>

// Appends one radio item per translation to `parent`; command ids are firstCommandId + position,
// the item data is the help context (position + 1). Flags go into `images` (16 × 16, white
// transparent) and are shown as the items' bitmaps; the bitmaps stay owned by the returned list.
std::vector<HBITMAP> BuildLanguageMenu(HMENU parent, UINT firstCommandId, HIMAGELIST images);
