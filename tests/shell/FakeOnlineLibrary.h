/*
 * A recording fake of the online-services call table. Each fake entry writes one text line, made
 * of its name and its arguments, into the shared `calls` log and returns 1. The exceptions are
 * `StartAllChecks` and `ProcessMenuItem`, which return the values a test sets in `checksResult`
 * and `processResult`, and the menu getters, which describe a fixed menu. `Calls()` fills the
 * table once and hands out that same table every time. The globals are shared by every test, and
 * nothing in this header clears them.
 */
#pragma once
// A stand-in for the online-services library: its call table writes down every call in `calls`
// (in order, with its arguments), and the start-up checks answer `checksResult`. Shared by the
// tests of the start-up itself and of the start page that runs it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "inet/orv_inet2.h"

namespace fake_inet {
// These are `inline` variables, so every test file that includes this header sees one shared
// instance of each. A test has to reset them itself before it checks what was logged.
inline std::vector<std::wstring> calls;
inline int checksResult = 0;
inline int processResult = 0;
// This only counts `GetMenuItemsCount` calls, which are not written to `calls`.
inline int menuCountCalls = 0;

// A null string is logged as "(null)", so it can be told apart from an empty argument in the log.
inline std::wstring T(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }
// A handle is logged as its pointer value in decimal; a null window, for example, is logged as
// "0".
inline std::wstring H(const void* h) { return std::to_wstring(reinterpret_cast<uintptr_t>(h)); }
// `Note` returns 1, so each logging fake reports success unless it returns something else itself.
inline int Note(const std::wstring& call) {
  calls.push_back(call);
  return 1;
}
inline int __stdcall Init(int mode) { return Note(L"Init " + std::to_wstring(mode)); }
inline int __stdcall SetBaseFolder(const wchar_t* s) { return Note(L"SetBaseFolder " + T(s)); }
inline int __stdcall SetProductID(const wchar_t* s) { return Note(L"SetProductID " + T(s)); }
inline int __stdcall SetProductVersion(const wchar_t* s) { return Note(L"SetProductVersion " + T(s)); }
inline int __stdcall SetProductName(const wchar_t* s) { return Note(L"SetProductName " + T(s)); }
inline int __stdcall SetProductLang(const wchar_t* s) { return Note(L"SetProductLang " + T(s)); }
inline int __stdcall SetRegistryKey(HKEY r, const wchar_t* k) { return Note(L"SetRegistryKey " + H(r) + L" " + T(k)); }
inline int __stdcall SetUserRegistryKey(HKEY r, const wchar_t* k) {
  return Note(L"SetUserRegistryKey " + H(r) + L" " + T(k));
}
inline int __stdcall SetSystemRegistryKey(HKEY r, const wchar_t* k) {
  return Note(L"SetSystemRegistryKey " + H(r) + L" " + T(k));
}
inline int __stdcall InitAnalyticsManager() { return Note(L"InitAnalyticsManager"); }
// The call is logged first, and then the test's chosen `checksResult` is returned instead of 1.
inline int __stdcall StartAllChecks(HWND w) {
  Note(L"StartAllChecks " + H(w));
  return checksResult;
}
// Menu 1 has three items; any other menu has none.
inline int __stdcall GetMenuItemsCount(int menu) {
  ++menuCountCalls;
  return menu == 1 ? 3 : 0;
}
// Item 1 has ID 0, and every other item has ID 20 + i, so item 0 gets 20 and item 2 gets 22.
inline int __stdcall GetMenuItemsID(int, int i) { return i == 1 ? 0 : 20 + i; }
// Item 0 reads "Eins", item 1 is empty, and every later item reads "Zwei".
inline const wchar_t* __stdcall GetMenuItemsText(int, int i) { return i == 0 ? L"Eins" : i == 1 ? L"" : L"Zwei"; }
inline HICON __stdcall GetMenuItemsImage(int, int) { return nullptr; }
// The call is logged first, and then `processResult` is returned.
inline int __stdcall ProcessMenuItem(HWND w, int id) {
  Note(L"ProcessMenuItem " + H(w) + L" " + std::to_wstring(id));
  return processResult;
}
inline int __stdcall OpenLinkTargetInBrowser(const wchar_t* target, const wchar_t* product, const wchar_t* version, int ed,
                                             const wchar_t* lang, const wchar_t* extra) {
  // The six arguments are joined with '|', so a null in any position shows up as "(null)" in that
  // field.
  return Note(L"OpenLinkTargetInBrowser " + T(target) + L"|" + T(product) + L"|" + T(version) + L"|" +
              std::to_wstring(ed) + L"|" + T(lang) + L"|" + T(extra));
}
inline int __stdcall AnalyticsManagerAddFeature(const wchar_t* f, int n) {
  return Note(L"AnalyticsManagerAddFeature " + T(f) + L" " + std::to_wstring(n));
}
inline int __stdcall StartInfoChannelsConfig(HWND w) { return Note(L"StartInfoChannelsConfig " + H(w)); }
inline int __stdcall Shutdown(HWND w) { return Note(L"Shutdown " + H(w)); }
inline int __stdcall Destroy() { return Note(L"Destroy"); }

// The function-local static is filled by the lambda on the first call only, so every caller gets a
// reference to the same table.
inline const TOrvInetCalls& Calls() {
  static const TOrvInetCalls c = [] {
    TOrvInetCalls t;
    t.Init = &Init, t.SetBaseFolder = &SetBaseFolder, t.SetProductID = &SetProductID;
    t.SetProductVersion = &SetProductVersion, t.SetProductName = &SetProductName;
    t.SetProductLang = &SetProductLang, t.SetRegistryKey = &SetRegistryKey;
    t.SetUserRegistryKey = &SetUserRegistryKey, t.SetSystemRegistryKey = &SetSystemRegistryKey;
    t.InitAnalyticsManager = &InitAnalyticsManager, t.StartAllChecks = &StartAllChecks;
    t.GetMenuItemsCount = &GetMenuItemsCount, t.GetMenuItemsID = &GetMenuItemsID;
    t.GetMenuItemsText = &GetMenuItemsText, t.GetMenuItemsImage = &GetMenuItemsImage;
    t.ProcessMenuItem = &ProcessMenuItem, t.OpenLinkTargetInBrowser = &OpenLinkTargetInBrowser;
    t.AnalyticsManagerAddFeature = &AnalyticsManagerAddFeature;
    t.StartInfoChannelsConfig = &StartInfoChannelsConfig, t.Shutdown = &Shutdown, t.Destroy = &Destroy;
    return t;
  }();
  return c;
}
}  // namespace fake_inet
