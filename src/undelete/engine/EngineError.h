#pragma once
// The engine's last error and the last system error behind it, kept per process and handed out
// by GetError and GetSysError.
#include <windows.h>

#include <cstdint>
#include <string>

namespace engine {

enum EngineError : uint32_t {
  kErrNone = 0,
  kErrOpen = 1,
  kErrNotRecognised = 2,
  kErrIo = 3,
  kErrCancelled = 4,
  kErrArgument = 5,
  kErrMemory = 6,
};

// `sys`, when not 0, is kept with the system's text for it.
void SetError(uint32_t code, const std::wstring& text, DWORD sys = 0);
// Views valid until the next SetError.
void LastError(uint32_t* code, const wchar_t** text);
void LastSysError(uint32_t* code, const wchar_t** text);

}  // namespace engine
