#pragma once
// What the online-services library does behind its exports (orv_inet2.h). It is a privacy tool's
// library: it sends nothing anywhere and opens no connection by itself. Its start-up checks
// always say "go on"; its internet menu and link targets open the product's pages in the default
// browser, and only when the user clicked for them; the usage features it is told about are
// counted in the registry under the key the program gives it, and never leave the machine.
// Texts come from the program's translation files (section MESSAGES), German when none is found.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The internet menu: item identifiers (0 is the separator).
enum TOrvInetMenuId : int {
  kImSeparator = 0,
  kImProductPage = 1,
  kImCheckVersion = 2,
  kImFeedback = 3,
  kImPrivacyPolicy = 4,
  kImWhatIsSent = 5,
};

// The key below the library's registry key that holds the local usage counts.
inline constexpr wchar_t kOrvInetFeaturesSubKey[] = L"Features";

// The link-target page of a target (the same query keys, in the same order, as the program's own
// link targets); every value is percent-encoded, so that no value can change the address.
// An edition of 0 is sent as an empty value; `extra` only when it is not empty.
std::wstring OrvInetLinkAddress(const std::wstring& target, const std::wstring& productId,
                                const std::wstring& version, int edition, const std::wstring& sysLang,
                                const std::wstring& lang, const std::wstring& extra);
// "ll-cc" of the user's default locale, lower case.
std::wstring OrvInetUserLanguageCode();
// The value of "MESSAGES.<id>=" among the lines of a translation file (name without case),
// with "%CRLF" turned into line breaks; empty when missing.
std::wstring OrvInetMessageFromLines(const std::vector<std::wstring>& lines, const std::wstring& id);
// The translation file for a language code in `translationFolder`: <code>.nlang3, else a file
// named *_<code>.nlang3, else the first <language part>*.nlang3; empty when there is none.
std::wstring OrvInetTranslationFile(const std::wstring& translationFolder, const std::wstring& code);

class TOrvInet {
 public:
  int Init(int mode);
  int SetBaseFolder(const wchar_t* folder);
  int SetProductID(const wchar_t* id);
  int SetProductVersion(const wchar_t* version);
  int SetProductName(const wchar_t* name);
  int SetProductLang(const wchar_t* code);
  int SetRegistryKey(HKEY root, const wchar_t* key);
  int SetUserRegistryKey(HKEY root, const wchar_t* key);
  int SetSystemRegistryKey(HKEY root, const wchar_t* key);
  int InitAnalyticsManager();
  int StartAllChecks(HWND mainWindow);
  int GetMenuItemsCount(int menu);
  int GetMenuItemsID(int menu, int index);
  const wchar_t* GetMenuItemsText(int menu, int index);
  HICON GetMenuItemsImage(int menu, int index);
  int ProcessMenuItem(HWND mainWindow, int id);
  int OpenLinkTargetInBrowser(const wchar_t* target, const wchar_t* productId, const wchar_t* version, int edition,
                              const wchar_t* lang, const wchar_t* extra);
  int AnalyticsManagerAddFeature(const wchar_t* feature, int count);
  int StartInfoChannelsConfig(HWND owner);
  int Shutdown(HWND window);
  int Destroy();

  // The module whose icon the product-page item shows (the library's own).
  HMODULE Module = nullptr;
  // How an address is opened and how the information box is shown; tests replace them.
  std::function<bool(const std::wstring& address)> OpenAddress;
  std::function<void(HWND owner, const std::wstring& text, const std::wstring& caption)> ShowInformation;

  // The text of a message identifier in the current language.
  std::wstring Text(const std::wstring& id);
  // The full registry path of the local usage counts ("HKEY_LOCAL_MACHINE\…\Features").
  std::wstring FeaturesKeyText() const;
  bool Initialised() const { return initialised_; }

 private:
  struct Item {
    int Id;
    const wchar_t* TextId;   // null: separator
    const wchar_t* Target;   // link target, or null
  };
  static const std::vector<Item>& MenuItems();
  bool Open(const std::wstring& address);
  void LoadTexts();

  bool initialised_ = false;
  bool analytics_ = false;
  int mode_ = 0;
  std::wstring baseFolder_, productId_, version_, productName_, lang_;
  HKEY root_ = nullptr;
  std::wstring key_;
  bool textsLoaded_ = false;
  std::vector<std::wstring> translation_;   // lines of the translation file
  std::vector<std::wstring> menuTexts_;     // handed out by GetMenuItemsText
};

// The library's one instance (the exports forward to it).
TOrvInet& OrvInet();
