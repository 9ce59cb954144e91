/*
 * Keeps the engine's last error code and text, and the last nonzero system error with its
 * formatted message, in process-wide globals guarded by one mutex; SetError writes them, and
 * LastError and LastSysError read them.
 */
#include "undelete/engine/EngineError.h"

#include <mutex>

namespace engine {

namespace {
std::mutex g_errorLock;
uint32_t g_error = 0, g_sysError = 0;
std::wstring g_errorText, g_sysErrorText;
}  // namespace

void SetError(uint32_t code, const std::wstring& text, DWORD sys) {
  std::lock_guard<std::mutex> lock(g_errorLock);
  g_error = code;
  g_errorText = text;
  // A zero `sys` leaves the earlier system error and its text in place.
  if (sys) {
    g_sysError = sys;
    wchar_t buf[512] = {};
    // At most 511 characters are written, so the buffer keeps its final zero.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, sys, 0, buf, 511, nullptr);
    while (n && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n')) buf[--n] = 0;
    g_sysErrorText = buf;
  }
}

void LastError(uint32_t* code, const wchar_t** text) {
  std::lock_guard<std::mutex> lock(g_errorLock);
  if (code) *code = g_error;
  if (text) *text = g_errorText.c_str();
}

void LastSysError(uint32_t* code, const wchar_t** text) {
  std::lock_guard<std::mutex> lock(g_errorLock);
  if (code) *code = g_sysError;
  if (text) *text = g_sysErrorText.c_str();
}

}  // namespace engine
