#include "app/Registry.h"

#include <atomic>
#include <cstring>

#include "app/AppContext.h"
#include "app/DynCalls.h"
#include "app/Handles.h"
#include "app/Str.h"

namespace {

std::atomic<int> g_view{-1};  // -1 undecided, 0 default view, 1 64-bit view

bool ProcessIsWow64() {
  auto fn = dyn::Kernel32().IsWow64Process;
  BOOL wow = FALSE;
  return fn && fn(GetCurrentProcess(), &wow) && wow;
}

// RegDeleteKeyExW does not exist on XP.
auto LookupRegDeleteKeyEx() { return dyn::Advapi32().RegDeleteKeyExW; }

UniqueRegKey OpenKey(HKEY root, const std::wstring& key, REGSAM access) {
  UniqueRegKey k;
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, access | Reg_ViewFlag(), &h) == ERROR_SUCCESS) k.reset(h);
  return k;
}

// Reads a value into `data`; false when the key or value is missing.
bool ReadValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type, std::vector<uint8_t>& data) {
  UniqueRegKey k = OpenKey(root, key, KEY_READ);
  if (!k) return false;
  DWORD size = 0;
  type = REG_NONE;
  LONG rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return false;
  // The value may grow between the two calls: retry a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    data.assign(size, 0);
    DWORD got = size;
    rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
    size = got + 64;
  }
  return false;
}

std::wstring Utf16UpToNul(const std::vector<uint8_t>& data) {
  size_t chars = data.size() / 2;
  std::wstring s;
  s.reserve(chars);
  for (size_t i = 0; i < chars; ++i) {
    wchar_t c = (wchar_t)(data[2 * i] | (data[2 * i + 1] << 8));
    if (c == 0) break;
    s += c;
  }
  return s;
}

uint64_t LittleEndian(const std::vector<uint8_t>& data) {
  uint64_t v = 0;
  for (size_t i = data.size(); i-- > 0;) v = (v << 8) | data[i];
  return v;
}

bool IsStringType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

uint8_t g_shared[kRegSharedBufferSize];

}  // namespace

void Reg_InitView(bool use64BitView) { g_view = use64BitView ? 1 : 0; }

REGSAM Reg_ViewFlag() {
  int v = g_view.load();
  if (v < 0) {
    v = ProcessIsWow64() ? 1 : 0;
    g_view = v;
  }
  return v == 1 ? KEY_WOW64_64KEY : 0;
}

bool Reg_KeyExists(HKEY root, const std::wstring& key) { return (bool)OpenKey(root, key, KEY_READ); }

bool Reg_ValueExists(HKEY root, const std::wstring& key, const std::wstring& name) {
  return Reg_ValueInfo(root, key, name).Exists;
}

TRegValueInfo Reg_ValueInfo(HKEY root, const std::wstring& key, const std::wstring& name) {
  TRegValueInfo info;
  UniqueRegKey k = OpenKey(root, key, KEY_READ);
  if (!k) return info;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    info.Exists = true;
    info.Size = size;
    info.Type = type;
  }
  return info;
}

std::wstring Reg_ReadString(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD type;
  std::vector<uint8_t> data;
  if (!ReadValue(root, key, name, type, data)) return {};
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
    case REG_BINARY:
    case REG_NONE:
      return Utf16UpToNul(data);
    case REG_DWORD:
      return data.size() >= 4 ? str::IntToStr((int64_t)(uint32_t)LittleEndian({data.begin(), data.begin() + 4})) : L"";
    case REG_QWORD:
      return data.size() >= 8 ? str::UIntToStr(LittleEndian({data.begin(), data.begin() + 8})) : L"";
    default:
      return {};
  }
}

int32_t Reg_ReadInt(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD type;
  std::vector<uint8_t> data;
  if (!ReadValue(root, key, name, type, data)) return 0;
  if (type == REG_DWORD) return data.size() >= 4 ? (int32_t)(uint32_t)LittleEndian({data.begin(), data.begin() + 4}) : 0;
  if (IsStringType(type)) {
    int32_t v = 0;
    return str::TryToInt(Utf16UpToNul(data), v) ? v : 0;
  }
  if (type == REG_BINARY || type == REG_NONE) return data.size() <= 4 ? (int32_t)(uint32_t)LittleEndian(data) : 0;
  if (type == REG_QWORD) return data.size() >= 4 ? (int32_t)(uint32_t)LittleEndian({data.begin(), data.begin() + 4}) : 0;
  return 0;
}

int64_t Reg_ReadInt64(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD type;
  std::vector<uint8_t> data;
  if (!ReadValue(root, key, name, type, data)) return 0;
  if (type == REG_QWORD || type == REG_DWORD || type == REG_BINARY || type == REG_NONE)
    return data.size() <= 8 ? (int64_t)LittleEndian(data) : 0;
  if (IsStringType(type)) {
    int64_t v = 0;
    return str::TryToInt64(Utf16UpToNul(data), v) ? v : 0;
  }
  return 0;
}

uint8_t* Reg_SharedBuffer() { return g_shared; }

DWORD Reg_ReadBinary(HKEY root, const std::wstring& key, const std::wstring& name, DWORD capacity, void* buffer) {
  DWORD type;
  std::vector<uint8_t> data;
  if (!ReadValue(root, key, name, type, data)) return 0;
  if (type != REG_BINARY && type != REG_NONE) return 0;
  if (data.empty() || data.size() > capacity) return 0;
  std::memcpy(buffer, data.data(), data.size());
  return (DWORD)data.size();
}

DWORD Reg_ReadBinaryShared(HKEY root, const std::wstring& key, const std::wstring& name) {
  return Reg_ReadBinary(root, key, name, kRegSharedBufferSize, g_shared);
}

bool Reg_WriteValue(HKEY root, const std::wstring& key, const std::wstring& name, const void* data, DWORD size, DWORD type) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | Reg_ViewFlag(), nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    return false;
  UniqueRegKey k(h);
  return RegSetValueExW(k.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool Reg_WriteString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
  if (text.empty()) return Reg_WriteValue(root, key, name, L"", 0, REG_SZ);
  return Reg_WriteValue(root, key, name, text.c_str(), (DWORD)(2 * text.size() + 2), REG_SZ);
}

bool Reg_WriteInt(HKEY root, const std::wstring& key, const std::wstring& name, int32_t value) {
  return Reg_WriteValue(root, key, name, &value, sizeof value, REG_DWORD);
}

bool Reg_WriteInt64(HKEY root, const std::wstring& key, const std::wstring& name, int64_t value) {
  return Reg_WriteValue(root, key, name, &value, sizeof value, REG_QWORD);
}

bool Reg_WriteBinaryShared(HKEY root, const std::wstring& key, const std::wstring& name, DWORD size) {
  if (size > kRegSharedBufferSize) return false;
  return Reg_WriteValue(root, key, name, g_shared, size, REG_BINARY);
}

bool Reg_DeleteValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  UniqueRegKey k = OpenKey(root, key, KEY_ALL_ACCESS);
  return k && RegDeleteValueW(k.get(), name.c_str()) == ERROR_SUCCESS;
}

namespace {
// Deletes all subkeys of an open key, depth first, within the same view.
void DeleteSubTree(HKEY parent) {
  for (;;) {
    wchar_t name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(parent, 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
    HKEY child = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS | Reg_ViewFlag(), &child) == ERROR_SUCCESS) {
      DeleteSubTree(child);
      RegCloseKey(child);
    }
    LONG rc;
    if (auto fn = LookupRegDeleteKeyEx())
      rc = fn(parent, name, Reg_ViewFlag(), 0);
    else
      rc = RegDeleteKeyW(parent, name);
    if (rc != ERROR_SUCCESS) return;  // give up rather than loop forever on a protected key
  }
}
}  // namespace

bool Reg_DeleteKey(HKEY root, const std::wstring& key) {
  if (key.empty()) return false;  // never the root itself
  {
    UniqueRegKey k = OpenKey(root, key, KEY_ALL_ACCESS);
    if (!k) return !Reg_KeyExists(root, key);
    DeleteSubTree(k.get());
  }
  std::wstring parent = str::ExtractFileDir(key), leaf = str::ExtractFileName(key);
  if (UniqueRegKey p = parent.empty() ? UniqueRegKey() : OpenKey(root, parent, KEY_ALL_ACCESS)) {
    RegDeleteKeyW(p.get(), leaf.c_str());
  } else if (parent.empty()) {
    RegDeleteKeyW(root, leaf.c_str());
  }
  if (!Reg_KeyExists(root, key)) return true;
  if (auto fn = LookupRegDeleteKeyEx()) return fn(root, key.c_str(), Reg_ViewFlag(), 0) == ERROR_SUCCESS;
  return false;
}

bool Reg_EnumValueNames(HKEY root, const std::wstring& key, std::vector<std::wstring>& list) {
  UniqueRegKey k = OpenKey(root, key, KEY_READ);
  if (!k) return false;
  DWORD maxLen = 0;
  RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxLen, nullptr, nullptr, nullptr);
  std::vector<wchar_t> buf(maxLen + 2);
  for (DWORD i = 0;; ++i) {
    DWORD len = (DWORD)buf.size();
    LONG rc = RegEnumValueW(k.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      buf.resize(buf.size() * 2 + 256);
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    list.emplace_back(buf.data(), len);
  }
  return true;
}

bool Reg_EnumSubKeys(HKEY root, const std::wstring& key, std::vector<std::wstring>& list) {
  UniqueRegKey k = OpenKey(root, key, KEY_READ);
  if (!k) return false;
  list.clear();
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    list.emplace_back(name, len);
  }
  return true;
}

std::wstring Reg_RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return L"HKEY_USERS";
  if (root == HKEY_CURRENT_CONFIG) return L"HKEY_CURRENT_CONFIG";
  return {};
}

bool Reg_ValueEquals(HKEY root, const std::wstring& key, const std::wstring& name, int32_t n) {
  return Reg_ValueExists(root, key, name) && Reg_ReadInt(root, key, name) == n;
}

bool Reg_ReadRaw(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type, std::vector<uint8_t>& data) {
  DWORD t;
  std::vector<uint8_t> d;
  if (!ReadValue(root, key, name, t, d)) return false;
  type = t;
  data = std::move(d);
  return true;
}

void RedirectCurrentUserKey(HKEY& root, std::wstring& key) {
  const std::wstring& sid = AppContext().CurrentUserSid;
  if (sid.empty() || root != HKEY_CURRENT_USER) return;
  root = HKEY_USERS;
  key = key.empty() ? sid : sid + L"\\" + key;
}
