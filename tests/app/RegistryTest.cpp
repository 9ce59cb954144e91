/*
 * Tests the registry helpers against scratch keys: how each stored value type converts when read
 * as text or as a 32-bit or 64-bit number, which types and sizes the writers store, deletion and
 * enumeration, root names, the 64-bit view, current-user redirection and the 64-bit statistics
 * counter. Raw values are written through Reg_WriteValue so that the readers meet every type. Each
 * case makes its own ScratchRegKey. Missing keys and values must give empty or zero results and
 * leave output lists alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Stats.h"

using testing_support::ScratchRegKey;

namespace {

// Writes a raw value of any type, bypassing the functions under test.
void PutRaw(const ScratchRegKey& k, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  // A fatal assertion here ends only this helper; the calling test keeps running.
  ASSERT_TRUE(Reg_WriteValue(k.root(), k.key(), name, data, size, type));
}

void PutSz(const ScratchRegKey& k, const wchar_t* name, const wchar_t* text, DWORD type = REG_SZ) {
  // The byte size includes the terminating null: L"0" is 2 units, so 4 bytes.
  PutRaw(k, name, type, text, (DWORD)(wcslen(text) + 1) * 2);
}

// One value written by put, with the results expected when it is read as a string, a 32-bit number
// and a 64-bit number.
struct ReadCase {
  const char* what;
  std::function<void(const ScratchRegKey&)> put;  // empty: value missing
  std::wstring asString;
  int32_t asInt;
  int64_t asInt64;
};

TEST(Registry, ReadConversions) {
  const uint8_t bin3[] = {0x01, 0x02, 0x03};
  const uint8_t bin9[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t binText[] = {'h', 0, 'i', 0, 0, 0, 'x', 0};
  const DWORD dw = 5;
  const uint64_t qw = 12345678901ULL;  // 11 digits, beyond 32 bits
  const uint64_t qwSmall = 0x100000007ULL;
  // Numbers that do not fit 32 bits read as 0 through Reg_ReadInt, while REG_QWORD gives its low
  // 32 bits (0x100000007 gives 7). Binary and REG_NONE data read as little-endian numbers when
  // short enough (3 bytes give 0x030201, 8 bytes only as 64-bit), and as UTF-16 text up to the
  // first null unit, with a trailing odd byte dropped. Nine bytes are too long for either number.
  std::vector<ReadCase> cases = {
      {"REG_SZ 0", [](auto& k) { PutSz(k, L"v", L"0"); }, L"0", 0, 0},
      {"REG_SZ yes", [](auto& k) { PutSz(k, L"v", L"yes"); }, L"yes", 0, 0},
      {"REG_SZ 11 digits", [](auto& k) { PutSz(k, L"v", L"12345678901"); }, L"12345678901", 0, 12345678901LL},
      {"REG_SZ negative", [](auto& k) { PutSz(k, L"v", L"-42"); }, L"-42", -42, -42},
      {"REG_SZ empty", [](auto& k) { PutRaw(k, L"v", REG_SZ, L"", 0); }, L"", 0, 0},
      {"REG_EXPAND_SZ no expansion", [](auto& k) { PutSz(k, L"v", L"%TEMP%\\x", REG_EXPAND_SZ); }, L"%TEMP%\\x", 0, 0},
      {"REG_MULTI_SZ first string",
       [](auto& k) { PutRaw(k, L"v", REG_MULTI_SZ, L"12\0ab\0", 14); }, L"12", 12, 12},
      {"REG_DWORD 5", [&](auto& k) { PutRaw(k, L"v", REG_DWORD, &dw, 4); }, L"5", 5, 5},
      {"REG_QWORD 11 digits", [&](auto& k) { PutRaw(k, L"v", REG_QWORD, &qw, 8); }, L"12345678901",
       (int32_t)(uint32_t)qw, 12345678901LL},
      {"REG_QWORD low 32 bits", [&](auto& k) { PutRaw(k, L"v", REG_QWORD, &qwSmall, 8); }, L"4294967303", 7,
       (int64_t)qwSmall},
      {"REG_BINARY 3 bytes", [&](auto& k) { PutRaw(k, L"v", REG_BINARY, bin3, 3); }, L"\x0201", 0x030201, 0x030201},
      {"REG_BINARY 9 bytes", [&](auto& k) { PutRaw(k, L"v", REG_BINARY, bin9, 9); }, L"\x0201\x0403\x0605\x0807", 0, 0},
      {"REG_BINARY as text", [&](auto& k) { PutRaw(k, L"v", REG_BINARY, binText, 8); }, L"hi",
       0, (int64_t)0x0078000000690068LL},
      {"REG_NONE 2 bytes", [&](auto& k) { PutRaw(k, L"v", REG_NONE, bin3, 2); }, L"\x0201", 0x0201, 0x0201},
      {"value missing", nullptr, L"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchRegKey k;
    if (c.put) {
      c.put(k);
      EXPECT_TRUE(Reg_ValueExists(k.root(), k.key(), L"v"));
    } else {
      // Another value is written so that the key exists and only v is missing.
      Reg_WriteInt(k.root(), k.key(), L"other", 1);
      EXPECT_FALSE(Reg_ValueExists(k.root(), k.key(), L"v"));
    }
    EXPECT_EQ(Reg_ReadString(k.root(), k.key(), L"v"), c.asString);
    EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), c.asInt);
    EXPECT_EQ(Reg_ReadInt64(k.root(), k.key(), L"v"), c.asInt64);
  }
}

TEST(Registry, MissingKeyGivesNeutralResults) {
  ScratchRegKey k;
  EXPECT_FALSE(Reg_KeyExists(k.root(), k.key()));
  EXPECT_FALSE(Reg_ValueExists(k.root(), k.key(), L"v"));
  EXPECT_FALSE(Reg_ValueInfo(k.root(), k.key(), L"v").Exists);
  EXPECT_EQ(Reg_ReadString(k.root(), k.key(), L"v"), L"");
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), 0);
  EXPECT_EQ(Reg_ReadInt64(k.root(), k.key(), L"v"), 0);
  EXPECT_EQ(Reg_ReadBinaryShared(k.root(), k.key(), L"v"), 0u);
  // Failed enumerations leave the list untouched.
  std::vector<std::wstring> list{L"keep"};
  EXPECT_FALSE(Reg_EnumValueNames(k.root(), k.key(), list));
  EXPECT_FALSE(Reg_EnumSubKeys(k.root(), k.key(), list));
  EXPECT_EQ(list, std::vector<std::wstring>{L"keep"});
  EXPECT_FALSE(Reg_DeleteValue(k.root(), k.key(), L"v"));
  // A missing value equals nothing, not even 0.
  EXPECT_FALSE(Reg_ValueEquals(k.root(), k.key(), L"v", 0));
}

TEST(Registry, WritesHaveTheDocumentedTypesAndSizes) {
  ScratchRegKey k;
  ASSERT_TRUE(Reg_WriteString(k.root(), k.key(), L"s", L"abc"));
  ASSERT_TRUE(Reg_WriteString(k.root(), k.key(), L"empty", L""));
  ASSERT_TRUE(Reg_WriteInt(k.root(), k.key(), L"d", -1));
  ASSERT_TRUE(Reg_WriteInt64(k.root(), k.key(), L"q", 1LL << 40));
  // Reg_SharedBuffer is the one buffer that the shared binary write reads from and the shared read
  // fills.
  std::memcpy(Reg_SharedBuffer(), "\x01\x02\x03\x04\x05", 5);
  ASSERT_TRUE(Reg_WriteBinaryShared(k.root(), k.key(), L"b", 5));

  auto info = Reg_ValueInfo(k.root(), k.key(), L"s");
  EXPECT_EQ(info.Type, (DWORD)REG_SZ);
  // REG_SZ sizes count the terminator, so "abc" is 4 units, or 8 bytes; the empty string is stored
  // with size 0.
  EXPECT_EQ(info.Size, 8u);
  info = Reg_ValueInfo(k.root(), k.key(), L"empty");
  EXPECT_EQ(info.Type, (DWORD)REG_SZ);
  EXPECT_EQ(info.Size, 0u);
  EXPECT_EQ(Reg_ValueInfo(k.root(), k.key(), L"d").Type, (DWORD)REG_DWORD);
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"d"), -1);
  EXPECT_EQ(Reg_ReadInt64(k.root(), k.key(), L"d"), 0xFFFFFFFFLL) << "DWORD is zero-extended";
  EXPECT_EQ(Reg_ValueInfo(k.root(), k.key(), L"q").Type, (DWORD)REG_QWORD);
  EXPECT_EQ(Reg_ReadInt64(k.root(), k.key(), L"q"), 1LL << 40);

  // Clearing the buffer first shows that the read really refilled it.
  std::memset(Reg_SharedBuffer(), 0, 8);
  EXPECT_EQ(Reg_ReadBinaryShared(k.root(), k.key(), L"b"), 5u);
  EXPECT_EQ(std::memcmp(Reg_SharedBuffer(), "\x01\x02\x03\x04\x05", 5), 0);
  uint8_t small[4];
  EXPECT_EQ(Reg_ReadBinary(k.root(), k.key(), L"b", sizeof small, small), 0u) << "larger than the capacity";
  EXPECT_EQ(Reg_ReadBinary(k.root(), k.key(), L"s", 64, small), 0u) << "not a binary value";
  EXPECT_TRUE(Reg_ValueEquals(k.root(), k.key(), L"d", -1));
}

TEST(Registry, DeleteAndEnumerate) {
  ScratchRegKey k;
  Reg_WriteInt(k.root(), k.key(), L"b", 1);
  Reg_WriteInt(k.root(), k.key(), L"a", 2);
  // sub builds a path under the scratch key, and writing to it creates the nested keys.
  Reg_WriteInt(k.root(), k.sub(L"child\\grandchild"), L"x", 1);
  Reg_WriteInt(k.root(), k.sub(L"second"), L"x", 1);

  std::vector<std::wstring> names;
  ASSERT_TRUE(Reg_EnumValueNames(k.root(), k.key(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b"}));
  // The enumeration replaces the list's old contents and names direct children only.
  std::vector<std::wstring> subs{L"stale"};
  ASSERT_TRUE(Reg_EnumSubKeys(k.root(), k.key(), subs));
  std::sort(subs.begin(), subs.end());
  EXPECT_EQ(subs, (std::vector<std::wstring>{L"child", L"second"}));

  EXPECT_TRUE(Reg_DeleteValue(k.root(), k.key(), L"a"));
  EXPECT_FALSE(Reg_ValueExists(k.root(), k.key(), L"a"));
  EXPECT_TRUE(Reg_DeleteKey(k.root(), k.key())) << "a key with nested subkeys is deleted whole";
  EXPECT_FALSE(Reg_KeyExists(k.root(), k.key()));
  EXPECT_TRUE(Reg_DeleteKey(k.root(), k.key())) << "an absent key counts as gone";
}

TEST(Registry, RootNames) {
  EXPECT_EQ(Reg_RootName(HKEY_CLASSES_ROOT), L"HKEY_CLASSES_ROOT");
  EXPECT_EQ(Reg_RootName(HKEY_CURRENT_USER), L"HKEY_CURRENT_USER");
  EXPECT_EQ(Reg_RootName(HKEY_LOCAL_MACHINE), L"HKEY_LOCAL_MACHINE");
  EXPECT_EQ(Reg_RootName(HKEY_USERS), L"HKEY_USERS");
  EXPECT_EQ(Reg_RootName(HKEY_CURRENT_CONFIG), L"HKEY_CURRENT_CONFIG");
  // Any other root gives an empty name.
  EXPECT_EQ(Reg_RootName(HKEY_PERFORMANCE_DATA), L"");
}

// The 32-bit test process must write the 64-bit view: the key is visible to a 64-bit-view
// open and absent both from the 32-bit view and from WOW6432Node.
TEST(Registry, WritesGoToThe64BitView) {
  BOOL wow = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow);
  if (!wow) GTEST_SKIP() << "not a WOW64 process";
  // Reg_ViewFlag must return the 64-bit view flag.
  ASSERT_EQ(Reg_ViewFlag(), (REGSAM)KEY_WOW64_64KEY);
  ScratchRegKey k;
  ASSERT_TRUE(Reg_WriteInt(HKEY_LOCAL_MACHINE, k.key(), L"v", 7));
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.key().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.key().c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &h), ERROR_SUCCESS);
  // Builds the redirected path by putting WOW6432Node in front of everything after the key's first
  // eight characters, the length of SOFTWARE.
  std::wstring wow6432 = L"SOFTWARE\\WOW6432Node" + k.key().substr(8);
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wow6432.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &h), ERROR_SUCCESS);
}

TEST(Registry, RedirectCurrentUserKey) {
  // The current-user SID is global state. It is saved here and put back at the end, and the loop
  // uses EXPECT rather than ASSERT so that the restore is always reached.
  std::wstring saved = AppContext().CurrentUserSid;
  struct Case {
    std::wstring sid;
    HKEY root;
    std::wstring key;
    HKEY wantRoot;
    std::wstring wantKey;
  } cases[] = {
      {L"", HKEY_CURRENT_USER, L"Software\\X", HKEY_CURRENT_USER, L"Software\\X"},
      {L"S-1-5-21-1-2-3-1001", HKEY_CURRENT_USER, L"Software\\X", HKEY_USERS, L"S-1-5-21-1-2-3-1001\\Software\\X"},
      {L"S-1-5-21-1-2-3-1001", HKEY_LOCAL_MACHINE, L"Software\\X", HKEY_LOCAL_MACHINE, L"Software\\X"},
  };
  // Only HKEY_CURRENT_USER is redirected, and only when a SID is set: it becomes HKEY_USERS, with
  // the SID in front of the key.
  for (auto& c : cases) {
    AppContext().CurrentUserSid = c.sid;
    HKEY root = c.root;
    std::wstring key = c.key;
    RedirectCurrentUserKey(root, key);
    EXPECT_EQ(root, c.wantRoot);
    EXPECT_EQ(key, c.wantKey);
  }
  AppContext().CurrentUserSid = saved;
}

TEST(Stats, AddToStatCountsIn64Bits) {
  // The counters live in the program's own key; the test prefix is a scratch copy.
  const std::wstring name = L"TestCounter_AddToStat";
  Reg_DeleteValue(HKEY_LOCAL_MACHINE, kStatsRegKey, name);
  AddToStat(name, 1);
  // The first add creates the value as REG_QWORD.
  EXPECT_EQ(Reg_ValueInfo(HKEY_LOCAL_MACHINE, kStatsRegKey, name).Type, (DWORD)REG_QWORD);
  EXPECT_EQ(Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, name), 1);

  // A REG_DWORD 5 is read, added to and rewritten as REG_QWORD 6.
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kStatsRegKey, name, 5);  // stored with another type
  AddToStat(name, 1);
  EXPECT_EQ(Reg_ValueInfo(HKEY_LOCAL_MACHINE, kStatsRegKey, name).Type, (DWORD)REG_QWORD);
  EXPECT_EQ(Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, name), 6);

  Reg_WriteInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, name, 0xFFFFFFFFLL);
  // 0xFFFFFFFF + 2 = 0x100000001, carried past 32 bits.
  AddToStat(name, 2);
  EXPECT_EQ(Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, name), 0x100000001LL) << "past 2^32";

  AddToStat(L"TestCounter_Zero", 0);
  EXPECT_TRUE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kStatsRegKey, L"TestCounter_Zero")) << "adding 0 creates it";
  // Removes both test counters from the stats key.
  Reg_DeleteValue(HKEY_LOCAL_MACHINE, kStatsRegKey, name);
  Reg_DeleteValue(HKEY_LOCAL_MACHINE, kStatsRegKey, L"TestCounter_Zero");
}

}  // namespace
