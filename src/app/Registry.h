#pragma once
// The only way the program touches the registry. Every key is opened for the single call and
// closed again; failures give neutral results (false, 0, empty), never errors. On 64-bit Windows
// every key is opened in the 64-bit view (KEY_WOW64_64KEY), so the 32-bit process sees the same
// keys as 64-bit programs and never the WOW6432Node copy.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Fixes the registry view once (called at start with AppContext().IsWow64). Until it is called,
// the view follows IsWow64Process of this process.
void Reg_InitView(bool use64BitView);
REGSAM Reg_ViewFlag();  // KEY_WOW64_64KEY or 0

struct TRegValueInfo {
  bool Exists = false;
  DWORD Size = 0;
  DWORD Type = REG_NONE;
};

bool Reg_KeyExists(HKEY root, const std::wstring& key);
bool Reg_ValueExists(HKEY root, const std::wstring& key, const std::wstring& name);
TRegValueInfo Reg_ValueInfo(HKEY root, const std::wstring& key, const std::wstring& name);
std::wstring Reg_ReadString(HKEY root, const std::wstring& key, const std::wstring& name);
int32_t Reg_ReadInt(HKEY root, const std::wstring& key, const std::wstring& name);
int64_t Reg_ReadInt64(HKEY root, const std::wstring& key, const std::wstring& name);

// Shared 8192-byte buffer for binary values (GUI thread only).
inline constexpr DWORD kRegSharedBufferSize = 8192;
uint8_t* Reg_SharedBuffer();
DWORD Reg_ReadBinaryShared(HKEY root, const std::wstring& key, const std::wstring& name);
DWORD Reg_ReadBinary(HKEY root, const std::wstring& key, const std::wstring& name, DWORD capacity, void* buffer);

bool Reg_WriteValue(HKEY root, const std::wstring& key, const std::wstring& name, const void* data, DWORD size, DWORD type);
bool Reg_WriteString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text);
bool Reg_WriteInt(HKEY root, const std::wstring& key, const std::wstring& name, int32_t value);
bool Reg_WriteInt64(HKEY root, const std::wstring& key, const std::wstring& name, int64_t value);
bool Reg_WriteBinaryShared(HKEY root, const std::wstring& key, const std::wstring& name, DWORD size);

bool Reg_DeleteValue(HKEY root, const std::wstring& key, const std::wstring& name);
bool Reg_DeleteKey(HKEY root, const std::wstring& key);

bool Reg_EnumValueNames(HKEY root, const std::wstring& key, std::vector<std::wstring>& list);
bool Reg_EnumSubKeys(HKEY root, const std::wstring& key, std::vector<std::wstring>& list);

std::wstring Reg_RootName(HKEY root);
bool Reg_ValueEquals(HKEY root, const std::wstring& key, const std::wstring& name, int32_t n);

// Raw value read (type and bytes) for callers that must keep a value exactly (backups).
bool Reg_ReadRaw(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type, std::vector<uint8_t>& data);

// Current-user keys of the interactive user: HKEY_CURRENT_USER + key becomes
// HKEY_USERS + CurrentUserSid + "\" + key when CurrentUserSid is known.
void RedirectCurrentUserKey(HKEY& root, std::wstring& key);
