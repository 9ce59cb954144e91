// The online-services library: the DLL as the program imports it (loaded by name, every export
// checked, nothing else exported, no network library imported) and its logic behind the exports
// (link addresses, menu targets, texts, local counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Files.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "i18n/WebEndpoints.h"
#include "inet/OrvInetInfoWindow.h"
#include "inet/nogui_OrvInet.h"
#include "inet/orv_inet2.h"

using namespace testing_support;

namespace {

// The exact set of names the library must export. The first test compares the DLL's export name
// table to this list, so any change here must match the DLL.
const char* const kExports[] = {
    "oinet_Init",           "oinet_SetBaseFolder",          "oinet_SetProductID",
    "oinet_SetProductVersion", "oinet_SetProductName",      "oinet_SetProductLang",
    "oinet_SetRegistryKey", "oinet_SetUserRegistryKey",     "oinet_SetSystemRegistryKey",
    "oinet_InitAnalyticsManager", "oinet_StartAllChecks",   "oinet_GetMenuItemsCount",
    "oinet_GetMenuItemsID", "oinet_GetMenuItemsText",       "oinet_GetMenuItemsImage",
    "oinet_ProcessMenuItem", "oinet_OpenLinkTargetInBrowser", "oinet_AnalyticsManagerAddFeature",
    "oinet_StartInfoChannelsConfig", "oinet_Shutdown",      "oinet_Destroy"};

// The export names and imported DLL names of a loaded module, read from its PE directories.
struct PeTables {
  std::set<std::string> exports, importedDlls;
};
// Reads the loaded image in memory: from the DOS header through e_lfanew to the NT headers, which
// are read with the 32-bit layout. It then collects the names from the export directory and the
// DLL names from the import descriptors.
PeTables ReadPeTables(HMODULE module) {
  PeTables t;
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& ed = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A zero export address means the module exports nothing, so the export set stays empty.
  if (ed.VirtualAddress) {
    auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + ed.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
    // AddressOfNames holds the addresses of the names, relative to the image base. Only exports
    // that have a name are collected; exports reached by ordinal alone never appear in the set.
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) t.exports.insert(reinterpret_cast<const char*>(base + names[i]));
  }
  const IMAGE_DATA_DIRECTORY& id = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The descriptor list ends at an entry whose Name is zero. The VirtualAddress test comes first,
  // so when there is no import directory the loop stops before any descriptor is read.
  for (auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + id.VirtualAddress);
       id.VirtualAddress && imp->Name; ++imp) {
    std::string name = reinterpret_cast<const char*>(base + imp->Name);
    // Lower-cased so the lookups below, which use lower-case names, don't depend on how the linker
    // wrote them; for example "WS2_32.dll" becomes "ws2_32.dll".
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    t.importedDlls.insert(name);
  }
  return t;
}

// Loads the DLL from the program folder when constructed and frees it when destroyed. module is
// null if loading failed, so each test asserts on it before use.
struct LoadedLibrary {
  HMODULE module = LoadLibraryW((DistDir() + L"\\orv_inet2.dll").c_str());
  ~LoadedLibrary() {
    if (module) FreeLibrary(module);
  }
  template <typename F>
  F Get(const char* name) const {
    // Goes through void* to turn the FARPROC into the requested pointer type. A name that isn't
    // exported gives null.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

// The information window of the library is answered from a timer of this (the GUI) thread, which
// its modal loop serves; it records the window's text.
std::wstring g_boxText;
// Runs on this thread whenever the library's modal loop dispatches the timer. While no visible
// window of the info class exists yet, it returns and waits for the next tick. Once the window is
// found, it kills its own timer so it answers only once, copies the text control into g_boxText
// and posts IDOK so the modal call can return.
void CALLBACK AnswerInformationBox(HWND, UINT, UINT_PTR id, DWORD) {
  struct Find {
    static BOOL CALLBACK Each(HWND w, LPARAM out) {
      wchar_t cls[32] = {};
      GetClassNameW(w, cls, 32);
      // Returning TRUE keeps the enumeration going; returning FALSE stops it at the first visible
      // match. Class names longer than the 31 characters the buffer holds are cut and will not
      // match.
      if (std::wstring(cls) != kOrvInetInfoClass || !IsWindowVisible(w)) return TRUE;
      *reinterpret_cast<HWND*>(out) = w;
      return FALSE;
    }
  };
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &Find::Each, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  KillTimer(nullptr, id);
  wchar_t text[2048] = {};
  GetDlgItemTextW(box, kOrvInetInfoTextId, text, 2048);
  g_boxText = text;
  // Posted rather than sent, so the dialog closes from its own loop after this callback has
  // returned.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Loads the library by name, checks that each listed export resolves and that the export table
// holds exactly those names, then checks the program's static imports.
TEST(OrvInetLibrary, LoadsByNameWithExactlyTheTableExportsAndNoNetworkLibrary) {
  LoadedLibrary lib;
  ASSERT_NE(lib.module, nullptr) << "orv_inet2.dll beside the program";
  std::set<std::string> wanted(std::begin(kExports), std::end(kExports));
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(lib.module, name), nullptr) << name;
  PeTables t = ReadPeTables(lib.module);
  EXPECT_EQ(t.exports, wanted) << "plain names, nothing else exported";
  PeTables program{};
  // DONT_RESOLVE_DLL_REFERENCES maps the program without loading its dependencies or calling its
  // entry point, which is enough to read its import table.
  HMODULE exe = LoadLibraryExW((DistDir() + L"\\lumentra.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(exe, nullptr);
  program = ReadPeTables(exe);
  FreeLibrary(exe);
  // A count of one means the DLL appears in the program's import table, so it is bound when the
  // program loads.
  EXPECT_EQ(program.importedDlls.count("orv_inet2.dll"), 1u) << "imported at load time";
  // Neither the library nor the program can reach the network by itself: a page opens only in
  // the browser, through the shell, when the user asks for it.
  for (const char* net : {"ws2_32.dll", "wsock32.dll", "wininet.dll", "winhttp.dll", "urlmon.dll", "dnsapi.dll",
                          "iphlpapi.dll", "mswsock.dll", "bits.dll", "webio.dll"}) {
    EXPECT_EQ(t.importedDlls.count(net), 0u) << "orv_inet2.dll imports " << net;
    EXPECT_EQ(program.importedDlls.count(net), 0u) << "lumentra.exe imports " << net;
  }
}

TEST(OrvInetLibrary, EveryExportAnswersAsTheProgramRelies) {
  ScratchDir dir;
  ScratchRegKey reg;
  // The scratch base folder gets a translation subfolder, where the English file below is placed.
  ASSERT_TRUE(ForceFolders(dir / L"translation"));
  // An English file that translates one menu text; the others fall back to the designed ones.
  ASSERT_TRUE(WriteTextFileLines(dir / L"translation\\en-us.nlang3",
                                 {L"MESSAGES.MESSAGE_ORVINET_MENU_FEEDBACK=Tell us what you think"},
                                 TTextEncoding::Utf16LE));
  LoadedLibrary lib;
  ASSERT_NE(lib.module, nullptr);
  // Each decltype takes its pointer type from the TOrvInetCalls declarations, so the casts follow
  // the signatures the program uses.
  TOrvInetCalls c;
  c.Init = lib.Get<decltype(c.Init)>("oinet_Init");
  c.SetBaseFolder = lib.Get<decltype(c.SetBaseFolder)>("oinet_SetBaseFolder");
  c.SetProductID = lib.Get<decltype(c.SetProductID)>("oinet_SetProductID");
  c.SetProductVersion = lib.Get<decltype(c.SetProductVersion)>("oinet_SetProductVersion");
  c.SetProductName = lib.Get<decltype(c.SetProductName)>("oinet_SetProductName");
  c.SetProductLang = lib.Get<decltype(c.SetProductLang)>("oinet_SetProductLang");
  c.SetRegistryKey = lib.Get<decltype(c.SetRegistryKey)>("oinet_SetRegistryKey");
  c.SetUserRegistryKey = lib.Get<decltype(c.SetUserRegistryKey)>("oinet_SetUserRegistryKey");
  c.SetSystemRegistryKey = lib.Get<decltype(c.SetSystemRegistryKey)>("oinet_SetSystemRegistryKey");
  c.InitAnalyticsManager = lib.Get<decltype(c.InitAnalyticsManager)>("oinet_InitAnalyticsManager");
  c.StartAllChecks = lib.Get<decltype(c.StartAllChecks)>("oinet_StartAllChecks");
  c.GetMenuItemsCount = lib.Get<decltype(c.GetMenuItemsCount)>("oinet_GetMenuItemsCount");
  c.GetMenuItemsID = lib.Get<decltype(c.GetMenuItemsID)>("oinet_GetMenuItemsID");
  c.GetMenuItemsText = lib.Get<decltype(c.GetMenuItemsText)>("oinet_GetMenuItemsText");
  c.GetMenuItemsImage = lib.Get<decltype(c.GetMenuItemsImage)>("oinet_GetMenuItemsImage");
  c.ProcessMenuItem = lib.Get<decltype(c.ProcessMenuItem)>("oinet_ProcessMenuItem");
  c.OpenLinkTargetInBrowser = lib.Get<decltype(c.OpenLinkTargetInBrowser)>("oinet_OpenLinkTargetInBrowser");
  c.AnalyticsManagerAddFeature = lib.Get<decltype(c.AnalyticsManagerAddFeature)>("oinet_AnalyticsManagerAddFeature");
  c.StartInfoChannelsConfig = lib.Get<decltype(c.StartInfoChannelsConfig)>("oinet_StartInfoChannelsConfig");
  c.Shutdown = lib.Get<decltype(c.Shutdown)>("oinet_Shutdown");
  c.Destroy = lib.Get<decltype(c.Destroy)>("oinet_Destroy");
  // Stops the test before any pointer is called if Complete() reports false.
  ASSERT_TRUE(c.Complete());

  // The base folder is passed with a trailing backslash.
  const std::wstring folder = dir.path() + L"\\";
  // A feature counted before Init returns 0.
  EXPECT_EQ(c.AnalyticsManagerAddFeature(L"KV12.OTHER.OPTIONS", 1), 0) << "nothing is counted before the start-up";
  EXPECT_EQ(c.Init(3), 1);
  EXPECT_EQ(c.SetBaseFolder(folder.c_str()), 1);
  EXPECT_EQ(c.SetProductID(kWebProductId), 1);
  EXPECT_EQ(c.SetProductVersion(L"01.00.10"), 1);
  EXPECT_EQ(c.SetProductName(L"Orvanta Lumentra"), 1);
  EXPECT_EQ(c.SetProductLang(L"en-us"), 1);
  // The null language is refused, so the language stays en-us, which the menu texts below rely on.
  EXPECT_EQ(c.SetProductLang(nullptr), 0) << "a missing text is refused and changes nothing";
  // All three keys point at the same scratch key, so the usage counts end up under
  // reg.sub(kOrvInetFeaturesSubKey).
  EXPECT_EQ(c.SetRegistryKey(HKEY_LOCAL_MACHINE, reg.key().c_str()), 1);
  EXPECT_EQ(c.SetUserRegistryKey(HKEY_LOCAL_MACHINE, reg.key().c_str()), 1);
  EXPECT_EQ(c.SetSystemRegistryKey(HKEY_LOCAL_MACHINE, reg.key().c_str()), 1);
  EXPECT_EQ(c.InitAnalyticsManager(), 1);
  // The desktop window serves as the owner; OrvInetOrdersEnd reads the returned value.
  int checks = c.StartAllChecks(GetDesktopWindow());
  EXPECT_FALSE(OrvInetOrdersEnd(checks)) << "the start-up checks say go on: " << checks;

  // The internet menu.
  ASSERT_EQ(c.GetMenuItemsCount(kOrvInetInternetMenu), 7);
  // Asking for menu 2 gives no items.
  EXPECT_EQ(c.GetMenuItemsCount(2), 0) << "no other menu";
  // Expected rows: an id of 0 with empty text is a separator, and only the first row carries an
  // icon. Only the feedback text comes from the scratch English file; the other rows show the
  // designed texts because the file doesn't translate them.
  struct Row {
    int id;
    const wchar_t* text;
    bool icon;
  } rows[] = {{kImProductPage, L"Orvanta Lumentra im Internet", true},
              {kImCheckVersion, L"Nach einer neueren Version sehen", false},
              {0, L"", false},
              {kImFeedback, L"Tell us what you think", false},
              {kImPrivacyPolicy, L"Datenschutzerklärung", false},
              {0, L"", false},
              {kImWhatIsSent, L"Was sendet Orvanta Lumentra?", false}};
  // Checks each row for its id, its text and whether it has an icon.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.GetMenuItemsID(1, i), rows[i].id);
    const wchar_t* text = c.GetMenuItemsText(1, i);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), rows[i].text);
    HICON icon = c.GetMenuItemsImage(1, i);
    EXPECT_EQ(icon != nullptr, rows[i].icon);
    if (icon) {
      ICONINFO info{};
      // GetIconInfo hands out bitmaps that the caller must delete. They are deleted, then the icon
      // is destroyed, because each icon returned belongs to the caller.
      EXPECT_TRUE(GetIconInfo(icon, &info)) << "a usable icon, the caller's to destroy";
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      EXPECT_TRUE(DestroyIcon(icon));
    }
  }
  // Index 7 is one past the last row and -1 is below the range; both give null. Out-of-range ids
  // give 0 and out-of-range images give null.
  EXPECT_EQ(c.GetMenuItemsText(1, 7), nullptr);
  EXPECT_EQ(c.GetMenuItemsText(1, -1), nullptr);
  EXPECT_EQ(c.GetMenuItemsID(1, 99), 0);
  EXPECT_EQ(c.GetMenuItemsImage(1, 99), nullptr);
  // 4711 matches no menu item.
  int unknown = c.ProcessMenuItem(GetDesktopWindow(), 4711);
  EXPECT_FALSE(OrvInetOrdersEnd(unknown)) << "an unknown item never closes the program";
  // An empty target opens nothing and returns 0.
  EXPECT_EQ(c.OpenLinkTargetInBrowser(L"", kWebProductId, L"01.00.10", 0, L"en-us", L""), 0)
      << "no target, nothing opened";

  // Usage counts stay in the registry key the program gave.
  const std::wstring features = reg.sub(kOrvInetFeaturesSubKey);
  // Two calls with 1 add up to a stored value of 2. The empty name and the null name are refused
  // and store nothing.
  EXPECT_EQ(c.AnalyticsManagerAddFeature(L"KV12.OTHER.OPTIONS", 1), 1);
  EXPECT_EQ(c.AnalyticsManagerAddFeature(L"KV12.OTHER.OPTIONS", 1), 1);
  EXPECT_EQ(c.AnalyticsManagerAddFeature(L"", 1), 0);
  EXPECT_EQ(c.AnalyticsManagerAddFeature(nullptr, 1), 0);
  EXPECT_EQ(Reg_ValueInfo(HKEY_LOCAL_MACHINE, features, L"KV12.OTHER.OPTIONS").Type, static_cast<DWORD>(REG_QWORD));
  EXPECT_EQ(Reg_ReadInt64(HKEY_LOCAL_MACHINE, features, L"KV12.OTHER.OPTIONS"), 2);

  // The service-channel dialog says what is sent: nothing, and where the counts are.
  g_boxText.clear();
  // With a null window, the system picks the timer id and returns it. The callback then runs every
  // 50 ms on this thread while StartInfoChannelsConfig runs its modal loop.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerInformationBox);
  EXPECT_EQ(c.StartInfoChannelsConfig(nullptr), 1);
  // Also killed here in case the callback never found the window.
  KillTimer(nullptr, timer);
  EXPECT_NE(g_boxText.find(L"Orvanta Lumentra sendet nichts"), std::wstring::npos) << str::WideToUtf8(g_boxText);
  // The dialog names the full path of the counts: the root key name, a backslash, then the
  // features subkey.
  EXPECT_NE(g_boxText.find(L"HKEY_LOCAL_MACHINE\\" + features), std::wstring::npos) << str::WideToUtf8(g_boxText);

  // After Shutdown, new counts are refused. Destroy leaves the stored value at 2.
  EXPECT_EQ(c.Shutdown(GetDesktopWindow()), 1);
  EXPECT_EQ(c.AnalyticsManagerAddFeature(L"KV12.OTHER.OPTIONS", 1), 0) << "nothing counted after the shutdown";
  EXPECT_EQ(c.Destroy(), 1);
  EXPECT_EQ(Reg_ReadInt64(HKEY_LOCAL_MACHINE, features, L"KV12.OTHER.OPTIONS"), 2);
}

// ---- the logic behind the exports ----------------------------------------------------------------------------
TEST(OrvInetLogic, LinkAddressesKeepTheirKeysAndEncodeEveryValue) {
  // The keys always come in the order product, version, edition, syslang, lang, target. An edition
  // of 0 gives an empty value, and extra is added only when it is not empty. Values are
  // percent-encoded: space becomes %20, "?" becomes %3F, "/" becomes %2F, "&" becomes %26, "="
  // becomes %3D, and "ü" becomes its UTF-8 bytes %C3%BC.
  const std::wstring base = std::wstring(kWebLinkTargetEndpoint) + L"linktarget/?product=";
  struct Case {
    std::wstring target, product, version;
    int edition;
    std::wstring sysLang, lang, extra, want;
  } cases[] = {
      {L"feedback", L"lumentra", L"01.00.10", 0, L"de-de", L"en-us", L"",
       base + L"lumentra&version=01.00.10&edition=&syslang=de-de&lang=en-us&target=feedback"},
      {L"eula", L"lumentra", L"01.00.10", 2, L"fr-fr", L"", L"x y",
       base + L"lumentra&version=01.00.10&edition=2&syslang=fr-fr&lang=&target=eula&extra=x%20y"},
      // A value cannot add or change a query key.
      {L"x&target=evil", L"p?q", L"1/2", 0, L"de", L"ü", L"",
       base + L"p%3Fq&version=1%2F2&edition=&syslang=de&lang=%C3%BC&target=x%26target%3Devil"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OrvInetLinkAddress(c.target, c.product, c.version, c.edition, c.sysLang, c.lang, c.extra), c.want);
}

// The library opens addresses only through its OpenAddress hook, which the test replaces to record
// them.
TEST(OrvInetLogic, MenuItemsOpenTheirPagesOnlyWhenChosen) {
  TOrvInet lib;
  std::vector<std::wstring> opened;
  int boxes = 0;
  lib.OpenAddress = [&](const std::wstring& a) {
    opened.push_back(a);
    return true;
  };
  // Counts information boxes instead of showing them.
  lib.ShowInformation = [&](HWND, const std::wstring&, const std::wstring&) { ++boxes; };
  lib.Init(3);
  lib.SetProductID(L"lumentra");
  lib.SetProductVersion(L"01.00.10");
  lib.SetProductLang(L"de-de");
  lib.InitAnalyticsManager();
  lib.StartAllChecks(nullptr);
  // Reading every menu text is part of the start-up path that must open nothing.
  for (int i = 0; i < lib.GetMenuItemsCount(1); ++i) lib.GetMenuItemsText(1, i);
  EXPECT_TRUE(opened.empty()) << "the start-up and the menu open nothing";
  // In each expected address, syslang comes from OrvInetUserLanguageCode and lang is the product
  // language de-de. Edition is 0 and extra is empty.
  const std::wstring sys = OrvInetUserLanguageCode();
  struct Case {
    int id;
    const wchar_t* target;
  } cases[] = {{kImProductPage, L"productpage"},
               {kImCheckVersion, L"checkversion"},
               {kImFeedback, L"feedback"},
               {kImPrivacyPolicy, L"privacypolicy"}};
  for (const Case& c : cases) {
    opened.clear();
    // Each page item returns 0 and opens exactly one address.
    EXPECT_EQ(lib.ProcessMenuItem(nullptr, c.id), 0);
    ASSERT_EQ(opened.size(), 1u) << c.target;
    EXPECT_EQ(opened[0], OrvInetLinkAddress(c.target, L"lumentra", L"01.00.10", 0, sys, L"de-de", L""));
  }
  opened.clear();
  // The "what is sent" item shows one box, opens nothing and returns 0. A separator returns -1.
  EXPECT_EQ(lib.ProcessMenuItem(nullptr, kImWhatIsSent), 0);
  EXPECT_EQ(boxes, 1) << "the information box, no page";
  EXPECT_EQ(lib.ProcessMenuItem(nullptr, kImSeparator), -1);
  EXPECT_TRUE(opened.empty());
  // A link target asked for by the program.
  EXPECT_EQ(lib.OpenLinkTargetInBrowser(L"eula", L"lumentra", L"01.00.10", 0, L"en-us", L""), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], OrvInetLinkAddress(L"eula", L"lumentra", L"01.00.10", 0, sys, L"en-us", L""));
}

TEST(OrvInetLogic, TextsComeFromTheShippedTranslationsAndTheDesignedOnesMatchTheGermanFile) {
  const std::wstring folder = DistDir() + L"\\translation";
  std::vector<std::wstring> german;
  ASSERT_TRUE(ReadTextFileLines(folder + L"\\de-de.nlang3", german));
  // shipped reads de-de from the program's translation folder. designed has no base folder and an
  // unknown language, so it keeps its designed texts. english reads en-us.
  TOrvInet shipped, designed, english;
  shipped.SetBaseFolder((DistDir() + L"\\").c_str());
  shipped.SetProductLang(L"de-de");
  designed.SetProductLang(L"xx-yy");  // no file: the designed texts
  english.SetBaseFolder((DistDir() + L"\\").c_str());
  english.SetProductLang(L"en-us");
  int compared = 0;
  for (const std::wstring& line : german) {
    // rfind with a start position of 0 works as a starts-with test.
    if (line.rfind(L"MESSAGES.MESSAGE_ORVINET_", 0) != 0) continue;
    // Dropping the first 9 characters removes "MESSAGES.". For example,
    // "MESSAGES.MESSAGE_ORVINET_MENU_FEEDBACK=…" gives the key "MESSAGE_ORVINET_MENU_FEEDBACK".
    std::wstring id = line.substr(9, line.find(L'=') - 9);
    SCOPED_TRACE(str::WideToUtf8(id));
    EXPECT_EQ(designed.Text(id), shipped.Text(id));
    EXPECT_NE(english.Text(id), shipped.Text(id)) << "translated";
    ++compared;
  }
  // The German file holds seven such keys.
  EXPECT_EQ(compared, 7);
  // The information window's OK reads as the program's own OK buttons.
  EXPECT_EQ(designed.Text(L"MESSAGE_ASKER_OK"), shipped.Text(L"MESSAGE_ASKER_OK"));
  EXPECT_EQ(english.Text(L"MESSAGE_ASKER_OK"), L"OK");
  EXPECT_EQ(english.Text(L"MESSAGE_ORVINET_MENU_PRIVACYPOLICY"), L"Privacy policy");
}

TEST(OrvInetLogic, TranslationFileOfALanguageCode) {
  ScratchDir dir;
  for (const wchar_t* f : {L"de-de.nlang3", L"english_en-gb.nlang3", L"pt-br.nlang3"})
    ASSERT_TRUE(WriteFileBytes(dir / f, "\xFF\xFE"));
  struct Case {
    const wchar_t* code;
    const wchar_t* file;  // empty: none
  } cases[] = {{L"de-de", L"de-de.nlang3"}, {L"en-gb", L"english_en-gb.nlang3"}, {L"pt-pt", L"pt-br.nlang3"},
               {L"fr-fr", L""}, {L"", L""}, {L"..\\de-de", L""}};
  for (const Case& c : cases) {
    // An empty file name in the table means no file is expected, so the expected path is an empty
    // string.
    std::wstring want = *c.file ? dir / c.file : std::wstring();
    // SameText compares without regard to letter case.
    EXPECT_TRUE(str::SameText(OrvInetTranslationFile(dir.path(), c.code), want)) << str::WideToUtf8(c.code);
  }
}

}  // namespace
