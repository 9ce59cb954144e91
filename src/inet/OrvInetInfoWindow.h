#pragma once
// The library's own information window: a modal, borderless pop-up in the program's look (white
// body with a heading, the information picture and the text, a bottom band with the OK button, a
// one-pixel edge and a shadow behind it), centred over the root window of its owner, which stays
// disabled while it is open. It needs nothing of the program's GUI layer, so that the library
// stays a plain DLL: one window class of its own, registered on first use and unregistered when
// the library is unloaded.
//
// From outside it reads like a message box: the window's text is the caption, the heading and the
// text are static controls with their texts, and OK is a real button with its caption.
#include <windows.h>

#include <string>

inline constexpr wchar_t kOrvInetInfoClass[] = L"TOrvInetInformation";
inline constexpr wchar_t kOrvInetShadowClass[] = L"TOrvInetShadow";
// Control identifiers: the heading, the text; OK is IDOK.
inline constexpr int kOrvInetInfoHeadingId = 100;
inline constexpr int kOrvInetInfoTextId = 101;

// Where the parts go, in client coordinates of the window (sizes for `dpi`, 96 = 100 %), given
// the measured heights of the heading and the text at `TextWidth()` and the width of OK's caption.
struct TOrvInetInfoLayout {
  int Dpi = 96;
  int Width = 0, Height = 0;      // the window (its one-pixel edge included)
  RECT Icon{}, Heading{}, Text{}, Band{}, Ok{};
  int ShadowOffset = 0;
  int IconSize = 0;

  static int Scaled(int px96, int dpi) { return MulDiv(px96, dpi, 96); }
  // The width the heading and the text wrap to.
  static int TextWidth(int dpi);
  // `maxHeight` (0: none) caps the window, the text's rectangle shrinks with it.
  static TOrvInetInfoLayout Make(int dpi, int headingHeight, int textHeight, int okCaptionWidth, int maxHeight);
};

// The top-left corner of a window of `size` centred over `over`, then moved inside `workArea`
// where it would stick out (the top-left kept visible when it is larger).
POINT OrvInetInfoPosition(const RECT& over, SIZE size, const RECT& workArea);

// The window a dialog of `owner` belongs to: its root window; null for no window, a window that
// no longer exists, or the desktop, so that the dialog then stands alone, centred on the screen.
HWND OrvInetInfoOwnerRoot(HWND owner);

// Shows the window modally and returns once it is closed (OK, Enter, Escape, Space, or the window
// closed). A call while the window is already open on this thread brings it to the front and
// returns at once.
void ShowOrvInetInformation(HWND owner, const std::wstring& text, const std::wstring& caption,
                            const std::wstring& okCaption);

// Unregisters the window classes (the library is being unloaded); harmless when none is registered.
void OrvInetInfoWindowUnload();
