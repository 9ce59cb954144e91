#pragma once
// Keyboard walks through windows in a test, as a person would make them.
#include <windows.h>

namespace testing_support {

// Presses a key on whatever has the focus, as the message loop would deliver it; `shift` holds
// Shift down for it (Shift+Tab).
inline void Press(WORD key, bool shift = false) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  SendMessageW(GetFocus(), WM_KEYDOWN, key, 0);
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

}  // namespace testing_support
