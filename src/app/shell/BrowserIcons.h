#pragma once
// The browser icons of the result lists: one image list of five 16 x 16 pictures from the skin's
// icon stripe, made once by the first module form that asks and kept for the program's life (a
// change of skin does not rebuild it). Installing it makes the shared cell painter draw these
// icons instead of its coloured stand-ins.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>

// The list (null until CreateBrowserIcons made it, or when the stripe gave nothing).
HIMAGELIST BrowserIcons();
// Builds the list once and installs it as the result lists' browser-icon drawer; later calls do
// nothing. Pictures: 0 stripe 59, 1 stripe 115 (Chrome), 2 stripe 112 (Firefox), 3 stripe 250
// (Edge), 4 stripe 113.
void CreateBrowserIcons();
// Draws the picture of a browser code (3 Chrome, 2 Firefox, 5 Edge) at (left + dx, top + dy);
// other codes, or no list, draw nothing. False when nothing was drawn.
bool DrawBrowserIcon(uint8_t browserCode, HDC canvas, const RECT& cellRect, int dx, int dy);
// The picture index of a browser code in the list, or -1.
int BrowserIconIndex(uint8_t browserCode);
