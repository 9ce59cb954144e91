// The contents of the privacy page's 13 pages and the pure arithmetic that places them.
#include <algorithm>

#include "privacy/FormASWin10.h"

namespace {

using I = TPrivacyPageItem;

// Builds a section heading; an icon of -1 means no picture, and win10 marks items hidden unless
// the system is Windows 10.
I H(const wchar_t* name, const wchar_t* caption, int icon = -1, bool win10 = false) {
  return {I::Heading, name, caption, icon, win10};
}
// A catalogue control carries no designed caption (null); only headings and paragraphs bring their
// own German text.
I C(const wchar_t* name, bool win10 = false) { return {I::Control, name, nullptr, -1, win10}; }
I P(const wchar_t* name, const wchar_t* caption, bool win10 = false) { return {I::Paragraph, name, caption, -1, win10}; }

// The outer index is the page index 0…12, matching kPrivacyPageCount, and each inner list is in
// display order. The form keeps one created control per item at the same position in pageItems_,
// so inserting or reordering items shifts that pairing. The table is a function-local static,
// built once on first use.
const std::vector<std::vector<I>>& AllPages() {
  static const std::vector<std::vector<I>> pages = {
      // 0 Telemetry
      {C(L"CheckBox_AllowTelemetry_HKLM"), C(L"CheckBox_AITEnable"), C(L"CheckBox_Telemetry_Services"),
       H(L"Label_Telemetry_Hostsfile", L"Hosts-Datei"),
       P(L"HTMLabel_Telemetry_Hostsfile_KV15",
         L"Trägt die Server der Telemetrie in die <B>Hosts-Datei</B> ein, so dass Daten an sie den Computer nicht "
         L"mehr verlassen. Vor der ersten Änderung wird die Hosts-Datei gesichert."),
       {I::HostsButtons, L"Panel_Telemetry_Hostsfile", nullptr, -1, false},
       H(L"Label_Telemetry_Task", L"Aufgabenplanung"), C(L"CheckBox_Telemetry_DisableTask")},
      // 1 Apps
      {C(L"CheckBox_LetAppsAccessMessaging"), C(L"CheckBox_LetAppsAccessCalendar"), C(L"CheckBox_LetAppsAccessCamera"),
       C(L"CheckBox_LetAppsAccessMicrophone"), C(L"CheckBox_LetAppsAccessRadios"), C(L"CheckBox_LetAppsAccessLocation"),
       C(L"CheckBox_LetAppsAccessAccountInfo")},
      // 2 Windows Update
      {H(L"Label_Update_P2P", L"Peer-to-Peer-Verteilung von Updates"), C(L"CheckBox_DODownloadMode"),
       H(L"Label_Update_Other", L"Sonstiges"), C(L"CheckBox_AutoDownload"), C(L"CheckBox_DontSearchWindowsUpdate")},
      // 3 Location
      {C(L"CheckBox_DisableLocation"), C(L"CheckBox_DisableLocationScripting"), C(L"CheckBox_DisableSensors")},
      // 4 Network
      {H(L"Label_Network_WifiSense", L"Wi-Fi Sense"), C(L"CheckBox_AutoConnectAllowedOEM"),
       H(L"Label_Network_NCSI", L"NCSI"), C(L"CheckBox_EnableActiveProbing")},
      // 5 Synchronisation
      {C(L"CheckBox_DisableSettingSync"), C(L"CheckBox_DisableAppSyncSettingSync"),
       C(L"CheckBox_DisableApplicationSettingSync"), C(L"CheckBox_DisableDesktopThemeSettingSync"),
       C(L"CheckBox_DisableWebBrowserSettingSync"), C(L"CheckBox_DisableCredentialsSettingSync")},
      // 6 Cortana
      {C(L"CheckBox_AllowCortana_HKLM"), C(L"CheckBox_BingSearchEnabled_HKCU"), C(L"CheckBox_AllowSearchToUseLocation"),
       H(L"Label_Cortana_InputPersonalization", L"Eingabepersonalisierung (nur Windows 10)", 78),
       C(L"CheckBox_AllowInputPersonalization_HKLM"), C(L"CheckBox_AllowInputPersonalization_HKCR"),
       C(L"CheckBox_RestrictImplicitTextCollection"), C(L"CheckBox_RestrictImplicitInkCollection"),
       C(L"CheckBox_HarvestContacts")},
      // 7 Internet
      {H(L"Label_Internet_DRM", L"Windows Media Digital Rights Management"), C(L"CheckBox_DisableOnline"),
       H(L"Label_Internet_Other", L"Sonstiges"), C(L"CheckBox_DisableFileSyncNGSC"),
       C(L"CheckBox_PreventHandwritingDataSharing"), C(L"CheckBox_PreventHandwritingErrorReports")},
      // 8 Services
      {H(L"Label_Services_ErrorReporting", L"Fehlerberichterstattung"), C(L"CheckBox_Dienst_ERSVc"),
       C(L"RadioButton_Report1"), C(L"RadioButton_Report2"), C(L"RadioButton_Report3"),
       H(L"Label_Services_Time", L"Windows-Zeitgeber"), C(L"CheckBox_Dienst_W32Time"), C(L"CheckBox_NTP")},
      // 9 Shares and remote access
      {H(L"Label_Shares_Remote", L"Remote Desktop / Fernzugriff"), C(L"CheckBox_fAllowFullControl"),
       C(L"CheckBox_fAllowToGetHelp"), C(L"CheckBox_fDenyTSConnections"),
       H(L"Label_Shares_Admin", L"Administrative Laufwerks-Freigaben (z.B. \"C$\")"), C(L"CheckBox_AutoShareWks"),
       H(L"Label_Shares_Other", L"Sonstige Freigaben"), C(L"CheckBox_AllocateFloppies"), C(L"CheckBox_AllocateCDRoms"),
       C(L"CheckBox_RestrictAnonymous")},
      // 10 System
      {H(L"Label_System_Security", L"Sicherheit"), C(L"CheckBox_Scripthost_Enable"), C(L"CheckBox_DisableSavePassword"),
       C(L"CheckBox_EnableSecureCredentialPrompting_KV19"), H(L"Label_System_Privacy", L"Privatsphäre"),
       C(L"Checkbox_ClearPageFileAtShutdown"), C(L"CheckBox_ClearRecentDocsOnExit"),
       H(L"Label_System_AdvertisingID", L"Werbe-ID", -1, true),
       P(L"HTMLabel_ID", L"Die Werbe-ID erlaubt Apps, Ihnen über Apps hinweg auf Sie zugeschnittene Werbung zu zeigen.",
         true),
       C(L"CheckBox_AdvertisingInfo_HKLM", true), H(L"Label_System_Other", L"Sonstiges", -1, true),
       C(L"CheckBox_DoNotShowFeedbackNotifications", true), C(L"CheckBox_NoLockScreenCamera", true),
       C(L"CheckBox_DisablePasswordReveal", true), C(L"CheckBox_DisableInventory", true)},
      // 11 Internet Explorer
      {H(L"Label_IE_Privacy", L"Privatsphäre"), C(L"CheckBox_Persistent"), C(L"CheckBox_UseFormSuggest"),
       C(L"CheckBox_EnableNegotiate"), C(L"Checkbox_IEWatsonEnabled"),
       H(L"Label_IE_Alexa", L"Browser-Erweiterung \"Alexa\""), C(L"CheckBox_Alexa")},
      // 12 Media Player
      {H(L"Label_MediaPlayer_Online", L"Online-Funktionen"), C(L"CheckBox_UpgradeCodecPrompt"),
       C(L"CheckBox_SilentAcquisition"), C(L"CheckBox_MediaPlayer_MetadataRetrieval"),
       C(L"CheckBox_MediaPlayer_UsageTracking"), C(L"CheckBox_SendUserGUID"),
       C(L"CheckBox_MediaPlayer_StartInMediaGuide"), H(L"Label_MediaPlayer_Privacy", L"Privatsphäre"),
       C(L"CheckBox_AutoAddMusicToLibrary"), C(L"CheckBox_MediaPlayer_DisableMRU")},
  };
  // The reference stays valid for the rest of the program, so callers may keep it.
  return pages;
}

}  // namespace

// Any index outside 0…12, such as -1 or 13, gets a shared empty list rather than failing, so
// callers can loop over the result without checking the page.
const std::vector<TPrivacyPageItem>& PrivacyPageItems(int page) {
  static const std::vector<TPrivacyPageItem> none;
  const auto& pages = AllPages();
  return page >= 0 && page < (int)pages.size() ? pages[(size_t)page] : none;
}

// Walks the items once, keeping the running top y. Example with firstTop 10 and items Control
// (height 20), Heading (height 18), Control (height 20): the first control sits at 10, y becomes
// 34; the heading gets 10 extra and sits at 44, y becomes 66; the last control sits at 66.
std::vector<int> LayoutPrivacyPage(const std::vector<TPrivacyPageItem>& items, const std::vector<bool>& visible,
                                   const std::vector<int>& heights, int firstTop) {
  std::vector<int> tops(items.size(), -1);
  int y = firstTop;
  bool first = true;
  for (size_t i = 0; i < items.size(); ++i) {
    // A visible list shorter than the items counts the missing entries as visible.
    if (i < visible.size() && !visible[i]) continue;
    // A heading opens a new section: some air above it, except at the very top.
    if (items[i].What == TPrivacyPageItem::Heading && !first) y += 10;
    tops[i] = y;
    // Every visible item is followed by 4 pixels of gap; an item without a height entry takes only
    // that gap.
    y += (i < heights.size() ? heights[i] : 0) + 4;
    // Only a visible item clears first, so a heading that follows hidden leading items still
    // starts at firstTop without the extra 10.
    first = false;
  }
  return tops;
}

// Returns the left buttons' lefts followed by the right buttons' lefts, each group in the order
// given. Example: barWidth 700, left widths {100, 80}, right widths {120, 90}, margin 8, gap 6,
// gripRoom 16 gives 8 and 114; the right group is 216 wide, so it starts at 460 and then 586,
// ending at 676, which is 700 − 16 − 8.
std::vector<int> LayoutBottomBar(int barWidth, const std::vector<int>& leftWidths, const std::vector<int>& rightWidths,
                                 int margin, int gap, int gripRoom) {
  std::vector<int> lefts;
  int x = margin;
  for (int w : leftWidths) {
    lefts.push_back(x);
    x += w + gap;
  }
  int total = 0;
  for (int w : rightWidths) total += w;
  // Gaps are counted only between right buttons, so an empty right group adds nothing.
  if (!rightWidths.empty()) total += gap * (int)(rightWidths.size() - 1);
  // Flush right; never over the buttons on the left when the bar is narrow.
  int rx = std::max(x, barWidth - gripRoom - margin - total);
  for (int w : rightWidths) {
    lefts.push_back(rx);
    rx += w + gap;
  }
  return lefts;
}
