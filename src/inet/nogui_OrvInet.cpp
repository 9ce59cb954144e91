/*
 * Provides the library's internet menu without any network traffic of its own: it builds link
 * addresses and opens them in the browser, supplies menu texts from a translation file or from
 * built-in German texts, counts feature use in the registry, and shows an information window about
 * what is sent. One shared TOrvInet holds the state that the setters fill. The base folder and the
 * language pick the translation file, and the registry root and key govern counting. Texts load
 * lazily once, and changing the folder or the language clears them so the next request reloads.
 * Init wipes earlier state through Destroy, so InitAnalyticsManager only enables counting when it
 * is called after both Init and SetRegistryKey.
 */
#include "inet/nogui_OrvInet.h"

#include <shellapi.h>

#include "app/Files.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "i18n/WebEndpoints.h"
#include "inet/OrvInetInfoWindow.h"
#include "inet/orv_inet2.h"

namespace {

// The designed (German) texts, used when no translation file is found or a text is missing in it.
struct DesignedText {
  const wchar_t* Id;
  const wchar_t* Text;
};
// DesignedTextOf looks these up case-insensitively. Text replaces %1 with the product name,
// StartInfoChannelsConfig replaces %2 with the registry key path, and %CRLF becomes a line break.
const DesignedText kDesignedTexts[] = {
    {L"MESSAGE_ORVINET_MENU_PRODUCTPAGE", L"%1 im Internet"},
    {L"MESSAGE_ORVINET_MENU_CHECKVERSION", L"Nach einer neueren Version sehen"},
    {L"MESSAGE_ORVINET_MENU_FEEDBACK", L"Ihre Meinung sagen"},
    {L"MESSAGE_ORVINET_MENU_PRIVACYPOLICY", L"Datenschutzerklärung"},
    {L"MESSAGE_ORVINET_MENU_WHATISSENT", L"Was sendet %1?"},
    {L"MESSAGE_ORVINET_INFO_CAPTION", L"%1 – Dienste und Datenschutz"},
    {L"MESSAGE_ORVINET_INFO_TEXT",
     L"%1 sendet nichts ins Internet und baut von sich aus keine Verbindung auf.%CRLF%CRLF"
     L"Eine Webseite öffnet sich nur, wenn Sie einen Menüpunkt oder Link dafür anklicken, und zwar in Ihrem "
     L"Browser.%CRLF%CRLF"
     L"Wie oft Sie einzelne Funktionen verwenden, wird nur auf diesem Computer gezählt und nie übertragen:%CRLF%2"},
    // The caption of the program's own OK buttons, so that the information window's reads the same.
    {L"MESSAGE_ASKER_OK", L"Ok"},
};

// Returns the built-in text with every %CRLF turned into CR LF, or an empty string for an id not
// in the table.
std::wstring DesignedTextOf(const std::wstring& id) {
  for (const DesignedText& t : kDesignedTexts)
    if (str::SameText(id, t.Id)) return str::ReplaceAllNoCase(t.Text, L"%CRLF", L"\r\n");
  return {};
}

std::wstring LocaleText(LCID lcid, LCTYPE type) {
  // Sixteen characters hold an ISO language or country code. GetLocaleInfoW returns 0 on failure,
  // and the result is then empty.
  wchar_t buf[16] = {};
  return GetLocaleInfoW(lcid, type, buf, 16) > 0 ? std::wstring(buf) : std::wstring();
}

// Turns a null argument from the C-style interface into an empty string, so callers only need to
// test for empty.
std::wstring FromArg(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// Registry value names hold at most 16383 characters; a feature name is a short identifier.
bool UsableFeatureName(const std::wstring& name) {
  // Accepts 1 to 200 characters, none of them a control character below 32, which stays far under
  // the registry limit.
  if (name.empty() || name.size() > 200) return false;
  for (wchar_t c : name)
    if (c < 32) return false;
  return true;
}

// Used only to show the key in the information window; any other root shows just "HKEY".
std::wstring RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (root == HKEY_USERS) return L"HKEY_USERS";
  return L"HKEY";
}

}  // namespace

// Every part is percent-encoded, and extra is appended only when it is non-empty. An edition of 0
// leaves "edition=" empty. For example, product "abc", version "7", edition 0 and target
// "feedback" give …product=abc&version=7&edition=&syslang=…&lang=…&target=feedback.
std::wstring OrvInetLinkAddress(const std::wstring& target, const std::wstring& productId,
                                const std::wstring& version, int edition, const std::wstring& sysLang,
                                const std::wstring& lang, const std::wstring& extra) {
  std::wstring address = std::wstring(kWebLinkTargetEndpoint) + L"linktarget/?product=" + str::PercentEncode(productId) +
                         L"&version=" + str::PercentEncode(version) +
                         L"&edition=" + (edition ? str::PercentEncode(std::to_wstring(edition)) : std::wstring()) +
                         L"&syslang=" + str::PercentEncode(sysLang) + L"&lang=" + str::PercentEncode(lang) + L"&target=" +
                         str::PercentEncode(target);
  if (!extra.empty()) address += L"&extra=" + str::PercentEncode(extra);
  return address;
}

std::wstring OrvInetUserLanguageCode() {
  std::wstring lang = LocaleText(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME);
  std::wstring country = LocaleText(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME);
  // Joined and lower-cased, so "de" and "DE" give "de-de".
  return str::Lower(str::Trim(lang + L"-" + country));
}

// Expects lines of the form MESSAGES.<id>=<text>, with the prefix matched case-insensitively; the
// first match wins. An empty result, either not found or an empty text, makes Text fall back to
// the built-in text.
std::wstring OrvInetMessageFromLines(const std::vector<std::wstring>& lines, const std::wstring& id) {
  const std::wstring name = L"MESSAGES." + id + L"=";
  for (const std::wstring& line : lines)
    if (line.size() >= name.size() && str::SameText(line.substr(0, name.size()), name))
      return str::ReplaceAllNoCase(line.substr(name.size()), L"%CRLF", L"\r\n");
  return {};
}

std::wstring OrvInetTranslationFile(const std::wstring& folder, const std::wstring& code) {
  // Codes with path or wildcard characters are refused, so the code can neither leave the folder
  // nor widen the file pattern.
  if (code.empty() || code.find_first_of(L"\\/:*?") != std::wstring::npos) return {};
  if (FileExistsW(folder + L"\\" + code + L".nlang3")) return folder + L"\\" + code + L".nlang3";
  std::vector<std::wstring> named = ListFiles(folder, L"*_" + code + L".nlang3");
  if (!named.empty()) return folder + L"\\" + named.front();
  // For "de-at" the search is de-at.nlang3, then *_de-at.nlang3, then de*.nlang3, taking the first
  // file listed. A code starting with "-" gives an empty language and no file.
  std::wstring language = code.substr(0, code.find(L'-'));
  if (language.empty()) return {};
  std::vector<std::wstring> same = ListFiles(folder, language + L"*.nlang3");
  return same.empty() ? std::wstring() : folder + L"\\" + same.front();
}

// ---- the library -----------------------------------------------------------------------------------

TOrvInet& OrvInet() {
  // A function-local static, created on the first call and shared by every caller.
  static TOrvInet instance;
  return instance;
}

const std::vector<TOrvInet::Item>& TOrvInet::MenuItems() {
  // The host's menu index maps straight into this list. Separators have neither text nor target,
  // and the item without a target opens the information window.
  static const std::vector<Item> items = {
      {kImProductPage, L"MESSAGE_ORVINET_MENU_PRODUCTPAGE", kLinkTargetProductPage},
      {kImCheckVersion, L"MESSAGE_ORVINET_MENU_CHECKVERSION", kLinkTargetCheckVersion},
      {kImSeparator, nullptr, nullptr},
      {kImFeedback, L"MESSAGE_ORVINET_MENU_FEEDBACK", kLinkTargetFeedback},
      {kImPrivacyPolicy, L"MESSAGE_ORVINET_MENU_PRIVACYPOLICY", kLinkTargetPrivacyPolicy},
      {kImSeparator, nullptr, nullptr},
      {kImWhatIsSent, L"MESSAGE_ORVINET_MENU_WHATISSENT", nullptr},
  };
  return items;
}

int TOrvInet::Init(int mode) {
  // Destroy runs first, so a repeated Init also forgets the folder, product data and registry key
  // set earlier.
  Destroy();
  initialised_ = true;
  mode_ = mode;
  Log(L"orv_inet: Init " + std::to_wstring(mode));
  return 1;
}

int TOrvInet::SetBaseFolder(const wchar_t* folder) {
  if (!folder) return 0;
  baseFolder_ = folder;
  while (!baseFolder_.empty() && baseFolder_.back() == L'\\') baseFolder_.pop_back();
  // Clearing the cache forces LoadTexts to read the file again, and the menu texts are rebuilt on
  // the next request.
  textsLoaded_ = false;
  menuTexts_.clear();
  return 1;
}

int TOrvInet::SetProductID(const wchar_t* id) {
  if (!id) return 0;
  productId_ = id;
  return 1;
}

int TOrvInet::SetProductVersion(const wchar_t* version) {
  if (!version) return 0;
  version_ = version;
  return 1;
}

int TOrvInet::SetProductName(const wchar_t* name) {
  if (!name) return 0;
  productName_ = name;
  return 1;
}

int TOrvInet::SetProductLang(const wchar_t* code) {
  if (!code) return 0;
  // Stored lower-case, the same form that OrvInetUserLanguageCode produces.
  lang_ = str::Lower(code);
  textsLoaded_ = false;
  menuTexts_.clear();
  return 1;
}

// The three keys are one for this library: its state lives in one place.
int TOrvInet::SetRegistryKey(HKEY root, const wchar_t* key) {
  // A root and a non-empty key are required. The user and system setters below both write this
  // single key.
  if (!root || !key || !*key) return 0;
  root_ = root;
  key_ = key;
  return 1;
}
int TOrvInet::SetUserRegistryKey(HKEY root, const wchar_t* key) { return SetRegistryKey(root, key); }
int TOrvInet::SetSystemRegistryKey(HKEY root, const wchar_t* key) { return SetRegistryKey(root, key); }

int TOrvInet::InitAnalyticsManager() {
  // Needs Init and a registry key. Because Init clears root_ and key_, the call must come after
  // both.
  analytics_ = initialised_ && root_ && !key_.empty();
  return analytics_ ? 1 : 0;
}

// Nothing is checked over the network, so nothing can order the program to end.
int TOrvInet::StartAllChecks(HWND) {
  // Always returns 0, which per the log means the program goes on.
  Log(L"orv_inet: start-up checks: nothing to check, go on");
  return 0;
}

void TOrvInet::LoadTexts() {
  if (textsLoaded_) return;
  // The flag is set before reading, so a missing or unreadable file is not searched again on every
  // Text call. The built-in texts then serve.
  textsLoaded_ = true;
  translation_.clear();
  std::wstring file = OrvInetTranslationFile(baseFolder_ + L"\\translation", lang_);
  if (!file.empty() && !ReadTextFileLines(file, translation_)) translation_.clear();
  if (file.empty() && !lang_.empty()) Log(L"orv_inet: no translation for \"" + lang_ + L"\": designed texts");
}

std::wstring TOrvInet::Text(const std::wstring& id) {
  LoadTexts();
  std::wstring text = OrvInetMessageFromLines(translation_, id);
  if (text.empty()) text = DesignedTextOf(id);
  // The translation is tried first, then the built-in text. Every %1 becomes the product name, or
  // a fixed default name when none is set.
  return str::ReplaceAll(text, L"%1", productName_.empty() ? std::wstring(L"Orvanta Lumentra") : productName_);
}

int TOrvInet::GetMenuItemsCount(int menu) {
  // Only kOrvInetInternetMenu has items. Any other menu counts 0, so the index checks below reject
  // it.
  return menu == kOrvInetInternetMenu ? static_cast<int>(MenuItems().size()) : 0;
}

int TOrvInet::GetMenuItemsID(int menu, int index) {
  if (index < 0 || index >= GetMenuItemsCount(menu)) return 0;
  return MenuItems()[static_cast<size_t>(index)].Id;
}

const wchar_t* TOrvInet::GetMenuItemsText(int menu, int index) {
  if (index < 0 || index >= GetMenuItemsCount(menu)) return nullptr;
  // The texts handed out stay where they are until the language or the folder changes.
  if (menuTexts_.empty()) {
    // Built once for all items in list order, with empty strings for separators, so indices line
    // up with MenuItems.
    for (const Item& it : MenuItems()) menuTexts_.push_back(it.TextId ? Text(it.TextId) : std::wstring());
  }
  return menuTexts_[static_cast<size_t>(index)].c_str();
}

HICON TOrvInet::GetMenuItemsImage(int menu, int index) {
  if (index < 0 || index >= GetMenuItemsCount(menu)) return nullptr;
  // Only the product-page item has an image, and only when Module is set.
  if (MenuItems()[static_cast<size_t>(index)].Id != kImProductPage || !Module) return nullptr;
  // The program's icon, the first icon group of this file; the caller destroys the copy.
  return static_cast<HICON>(LoadImageW(Module, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

int TOrvInet::ProcessMenuItem(HWND mainWindow, int id) {
  for (const Item& it : MenuItems()) {
    // A separator's id never matches here, so asking for kImSeparator falls through to the log
    // line and returns -1.
    if (it.Id != id || id == kImSeparator) continue;
    if (it.Target) {
      // Falls back to kWebProductId when no product id was set. Menu links always pass edition 0.
      std::wstring product = productId_.empty() ? std::wstring(kWebProductId) : productId_;
      Open(OrvInetLinkAddress(it.Target, product, version_, 0, OrvInetUserLanguageCode(), lang_, L""));
    } else {
      StartInfoChannelsConfig(mainWindow);
    }
    return 0;
  }
  Log(L"orv_inet: unknown menu item " + std::to_wstring(id));
  return -1;
}

int TOrvInet::OpenLinkTargetInBrowser(const wchar_t* target, const wchar_t* productId, const wchar_t* version,
                                      int edition, const wchar_t* lang, const wchar_t* extra) {
  std::wstring t = FromArg(target);
  // The target is required. Every other null or empty argument falls back to the stored value.
  if (t.empty()) return 0;
  std::wstring product = FromArg(productId);
  if (product.empty()) product = productId_.empty() ? std::wstring(kWebProductId) : productId_;
  std::wstring v = FromArg(version);
  if (v.empty()) v = version_;
  std::wstring l = FromArg(lang);
  if (l.empty()) l = lang_;
  return Open(OrvInetLinkAddress(t, product, v, edition, OrvInetUserLanguageCode(), l, FromArg(extra))) ? 1 : 0;
}

int TOrvInet::AnalyticsManagerAddFeature(const wchar_t* feature, int count) {
  std::wstring name = FromArg(feature);
  // Refused while counting is off, for an unusable name, or for a negative count.
  if (!analytics_ || !UsableFeatureName(name) || count < 0) return 0;
  const std::wstring key = key_ + L"\\" + kOrvInetFeaturesSubKey;
  // Adds in unsigned arithmetic, so a sum past the signed range wraps instead of being undefined.
  // A stored 5 plus a count of 3 writes 8.
  uint64_t total = static_cast<uint64_t>(Reg_ReadInt64(root_, key, name)) + static_cast<uint64_t>(count);
  return Reg_WriteInt64(root_, key, name, static_cast<int64_t>(total)) ? 1 : 0;
}

std::wstring TOrvInet::FeaturesKeyText() const {
  // Empty without a root or key, and the information window then shows "-" in place of %2.
  if (!root_ || key_.empty()) return {};
  return RootName(root_) + L"\\" + key_ + L"\\" + kOrvInetFeaturesSubKey;
}

int TOrvInet::StartInfoChannelsConfig(HWND owner) {
  std::wstring where = FeaturesKeyText();
  std::wstring text = str::ReplaceAll(Text(L"MESSAGE_ORVINET_INFO_TEXT"), L"%2", where.empty() ? L"-" : where);
  std::wstring caption = Text(L"MESSAGE_ORVINET_INFO_CAPTION");
  // A host-supplied ShowInformation takes precedence. Otherwise the library's own window is used,
  // with its OK caption taken from the same texts.
  if (ShowInformation) ShowInformation(owner, text, caption);
  else ShowOrvInetInformation(owner, text, caption, Text(L"MESSAGE_ASKER_OK"));
  return 1;
}

// Nothing waits to be sent: the counts are already where they stay.
int TOrvInet::Shutdown(HWND) {
  Log(L"orv_inet: Shutdown");
  // Counting stays off until InitAnalyticsManager enables it again.
  analytics_ = false;
  return 1;
}

int TOrvInet::Destroy() {
  // Clears every stored setting and cache. Init relies on this to start from empty state.
  initialised_ = analytics_ = false;
  mode_ = 0;
  baseFolder_.clear(), productId_.clear(), version_.clear(), productName_.clear(), lang_.clear(), key_.clear();
  root_ = nullptr;
  textsLoaded_ = false;
  translation_.clear();
  menuTexts_.clear();
  return 1;
}

bool TOrvInet::Open(const std::wstring& address) {
  Log(L"orv_inet: open " + address);
  // The host's OpenAddress takes precedence. Otherwise ShellExecuteW is used, where a return value
  // above 32 means success.
  if (OpenAddress) return OpenAddress(address);
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr,
                                                 SW_SHOWNORMAL)) > 32;
}
