/*
 * Holds the fixed table behind the privacy pages, with one TCatalogueRow per control. Each row
 * gives the control's name, a page index and a German caption. It then gives a registry root, a
 * key and a value name, plus a second value name in one row. A rule with a number or text decides
 * the control's state, followed by two writes, a TCatReset, a TCatSecure, a TCatPresence and a
 * flag. The accessors return the table, the tab sheet name for a page index, and two orderings of
 * row names that split the rows by their presence value. All of it is static data; nothing here
 * touches the registry.
 */
#include "privacy/PrivacyCatalogue.h"

namespace {

// D, T, B and DEL build the TCatWrite column pairs: the kind, a number for Dword and Byte writes,
// a text for Text writes, and 0 or null in the unused parts. In every Equals, TextIs or
// TextUpperIs row, the first write stores the compared number or text, e.g. Equals 2 with D(2), or
// TextUpperIs "DENY" with T(L"Deny") in other case.
constexpr TCatWrite D(uint32_t n) { return {TCatAction::Dword, n, nullptr}; }
// The text pointer is stored, not copied; every row passes a string literal.
constexpr TCatWrite T(const wchar_t* t) { return {TCatAction::Text, 0, t}; }
// Byte writes appear only in three ByteOrMissing rows on page 12.
constexpr TCatWrite B(uint32_t n) { return {TCatAction::Byte, n, nullptr}; }
// DEL is the second write of many policy rows, e.g. AllowTelemetry with D(0) and then DEL. It is
// the first write only in AutoShareWks, whose second write is D(0).
constexpr TCatWrite DEL{TCatAction::Delete, 0, nullptr};
// The value-initialised TCatWrite fills both write columns of five rows: the telemetry task row,
// the three RadioButton_Report rows and kAlexaRow.
constexpr TCatWrite NONE{};

using R = TCatRule;
using S = TCatSecure;
using Z = TCatReset;
// LM and CU pick the root; each row's key path is relative to it.
constexpr TCatRoot LM = TCatRoot::HKLM;
constexpr TCatRoot CU = TCatRoot::HKCU;
// W10 marks every row of pages 0 to 7 and five rows of page 10, 42 rows in all.
constexpr TCatPresence W10 = TCatPresence::Win10;
// ALL marks the rows of pages 8, 9 and 12, and the other five rows of page 10.
constexpr TCatPresence ALL = TCatPresence::Always;
// NO11 is used only by the five rows of page 11.
constexpr TCatPresence NO11 = TCatPresence::NotWin11;

// The prefix ends in a backslash so that a row can follow it with a device GUID as an adjacent
// wide literal, which the compiler joins into one string. Like the macros below, it stays defined
// to the end of this file.
#define DEVICE_ACCESS L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\DeviceAccess\\Global\\"
// Used by one row on page 0 and one on page 10. The key paths in the table differ in letter case
// ("Software", "SOFTWARE"), which registry keys ignore.
#define DATA_COLLECTION L"Software\\Policies\\Microsoft\\Windows\\DataCollection"
// Used by AITEnable on page 0 and DisableInventory on page 10.
#define APP_COMPAT L"Software\\Policies\\Microsoft\\Windows\\AppCompat"
// Used by the three page-3 rows, each Equals 1 with D(1) and DEL.
#define LOCATION L"Software\\Policies\\Microsoft\\Windows\\LocationAndSensors"
// Used by all six rows of page 5, each Equals 2 with D(2) and DEL.
#define SETTING_SYNC L"Software\\Policies\\Microsoft\\Windows\\SettingSync"
// Used by AllowCortana and AllowSearchToUseLocation, both Equals 0 with D(0) and DEL.
#define WINDOWS_SEARCH L"SOFTWARE\\Policies\\Microsoft\\Windows\\Windows Search"
// Used by the three remote-access rows of page 9, each writing the DWORDs 1 and 0 in one order or
// the other.
#define TERMINAL_SERVER L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server"
// Both rows under this key store the texts "1" and "0" rather than DWORDs and are tested with
// TextIs.
#define WINLOGON L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
// Used by UseFormSuggest, a text value tested with TextUpperIsNot "NO", and by IEWatsonEnabled, a
// DWORD.
#define IE_MAIN L"Software\\Microsoft\\Internet Explorer\\Main"
// Used alone by EnableNegotiate, and with "\\Cache" appended by Persistent.
#define INET_SETTINGS L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"
// Used by all eight rows of page 12: three write bytes under ByteOrMissing, and five write DWORDs
// under NotEquals 0.
#define MEDIA_PLAYER L"Software\\Microsoft\\MediaPlayer\\Preferences"

// Rows are grouped by page index in ascending order, 0 to 12, matching kPages. Only
// RestrictAnonymous fills the second value name, and only five rows, all on page 6, set the last
// flag to true. ReRead appears only on the four Special rows without writes, and Kept appears only
// on kErsvcRow. The services row is Special yet still carries the number 4 and the writes D(4) and
// D(2) for the DiagTrack Start value. The three report radio buttons share kReportKey: two read
// DoReport and one reads ShowUI.
const std::vector<TCatalogueRow> kRows = {
    // ---- 0 Telemetry
    {L"CheckBox_AllowTelemetry_HKLM", 0, L"Telemetrie für alle Benutzer deaktivieren", LM, DATA_COLLECTION,
     L"AllowTelemetry", nullptr, R::Equals, 0, nullptr, D(0), DEL, Z::Off, S::On, W10, false},
    {L"CheckBox_AITEnable", 0, L"Auch Apps das Senden von Telemetrie-Daten verbieten", LM, APP_COMPAT, L"AITEnable",
     nullptr, R::Equals, 0, nullptr, D(0), DEL, Z::Off, S::On, W10, false},
    {kTelemetryServicesRow, 0, L"Für Telemetrie benötigte Dienste deaktivieren (benötigt Neustart)", LM,
     L"SYSTEM\\CurrentControlSet\\services\\DiagTrack", L"Start", nullptr, R::Special, 4, nullptr, D(4), D(2), Z::Off,
     S::On, W10, false},
    {kTelemetryTaskRow, 0, L"Aufgabe deaktivieren", LM, nullptr, nullptr, nullptr, R::Special, 0, nullptr, NONE, NONE,
     Z::ReRead, S::None, W10, false},
    // ---- 1 Apps
    {L"CheckBox_LetAppsAccessMessaging", 1,
     L"Apps dürfen nicht auf Nachrichten zugreifen (Versand/Empfang von SMS& und anderen Daten)", CU,
     DEVICE_ACCESS L"{992AFA70-6F47-4148-B3E9-3003349C1548}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessCalendar", 1, L"Apps dürfen nicht auf den Kalender zugreifen", CU,
     DEVICE_ACCESS L"{D89823BA-7180-4B81-B50C-7E471E6121A3}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessCamera", 1, L"Apps dürfen nicht auf Kamera-Hardware zugreifen", CU,
     DEVICE_ACCESS L"{E5323777-F976-4f5b-9B55-B94699C46E44}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessMicrophone", 1, L"Apps dürfen nicht auf Mikrofon-Hardware zugreifen", CU,
     DEVICE_ACCESS L"{2EEF81BE-33FA-4800-9670-1CD474972C3F}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessRadios", 1, L"Apps dürfen nicht auf drahtlose Verbindungen (z.B. Bluetooth) zugreifen",
     CU, DEVICE_ACCESS L"{A8804298-2D5F-42E3-9531-9C8C39EB29CE}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessLocation", 1, L"Apps dürfen nicht auf Geo-Ortungsfunktionalität zugreifen", CU,
     DEVICE_ACCESS L"{BFA794E4-F964-4FDB-90F6-51056BFE4B44}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    {L"CheckBox_LetAppsAccessAccountInfo", 1, L"Apps dürfen nicht Nutzerkonto-Informationen zugreifen", CU,
     DEVICE_ACCESS L"{C1D23ACC-752B-43E5-8448-8D0E519CD6D6}", L"Value", nullptr, R::TextUpperIs, 0, L"DENY",
     T(L"Deny"), T(L"Allow"), Z::Off, S::None, W10, false},
    // ---- 2 Windows Update
    {L"CheckBox_DODownloadMode", 2, L"Windows Update P2P deaktivieren", LM,
     L"SOFTWARE\\Policies\\Microsoft\\Windows\\DeliveryOptimization", L"DODownloadMode", nullptr, R::Equals, 0, nullptr,
     D(0), DEL, Z::Off, S::On, W10, false},
    {L"CheckBox_AutoDownload", 2, L"\"Apps automatisch aktualisieren\" deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\WindowsStore\\WindowsUpdate", L"AutoDownload", nullptr, R::Equals, 2, nullptr,
     D(2), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DontSearchWindowsUpdate", 2, L"\"Treiber automatisch aktualisieren\" deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\Windows\\DriverSearching", L"DontSearchWindowsUpdate", nullptr, R::Equals, 1,
     nullptr, D(1), DEL, Z::Off, S::None, W10, false},
    // ---- 3 Location
    {L"CheckBox_DisableLocation", 3, L"Geo-Ortung deaktivieren", LM, LOCATION, L"DisableLocation", nullptr, R::Equals,
     1, nullptr, D(1), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisableLocationScripting", 3, L"Skriptfunktionen zur Geo-Ortung deaktivieren", LM, LOCATION,
     L"DisableLocationScripting", nullptr, R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisableSensors", 3, L"Sensoren (GPS, Lagesensoren und andere) deaktivieren", LM, LOCATION,
     L"DisableSensors", nullptr, R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::None, W10, false},
    // ---- 4 Network
    {L"CheckBox_AutoConnectAllowedOEM", 4, L"Wi-Fi Sense für alle Benutzer deaktivieren", LM,
     L"SOFTWARE\\Microsoft\\WcmSvc\\wifinetworkmanager\\config", L"AutoConnectAllowedOEM", nullptr, R::Equals, 0,
     nullptr, D(0), DEL, Z::Off, S::On, W10, false},
    {L"CheckBox_EnableActiveProbing", 4, L"Netzwerkverbindungsstatusindikator (NCSI) deaktivieren", LM,
     L"SYSTEM\\CurrentControlSet\\Services\\NlaSvc\\Parameters\\Internet", L"EnableActiveProbing", nullptr, R::Equals,
     0, nullptr, D(0), D(1), Z::Off, S::None, W10, false},
    // ---- 5 Synchronisation
    {L"CheckBox_DisableSettingSync", 5, L"Synchronisieren aller Einstellungen deaktivieren", LM, SETTING_SYNC,
     L"DisableSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisableAppSyncSettingSync", 5, L"Synchronisieren von Apps deaktivieren", LM, SETTING_SYNC,
     L"DisableAppSyncSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisableApplicationSettingSync", 5, L"Synchronisieren von App-Einstellungen deaktivieren", LM,
     SETTING_SYNC, L"DisableApplicationSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None, W10,
     false},
    {L"CheckBox_DisableDesktopThemeSettingSync", 5, L"Synchronisieren der Desktop-Einstellungen (Design) deaktivieren",
     LM, SETTING_SYNC, L"DisableDesktopThemeSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None,
     W10, false},
    {L"CheckBox_DisableWebBrowserSettingSync", 5, L"Synchronisieren der Browser-Einstellungen deaktivieren", LM,
     SETTING_SYNC, L"DisableWebBrowserSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None, W10,
     false},
    {L"CheckBox_DisableCredentialsSettingSync", 5, L"Synchronisieren von Passwörtern deaktivieren", LM, SETTING_SYNC,
     L"DisableCredentialsSettingSync", nullptr, R::Equals, 2, nullptr, D(2), DEL, Z::Off, S::None, W10, false},
    // ---- 6 Cortana
    {L"CheckBox_AllowCortana_HKLM", 6, L"Cortana deaktivieren und zurücksetzen für alle Benutzer", LM, WINDOWS_SEARCH,
     L"AllowCortana", nullptr, R::Equals, 0, nullptr, D(0), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_BingSearchEnabled_HKCU", 6,
     L"Cortana-Suche nicht mehr auf das Internet (über die Suchmaschine \"Bing\") ausweiten", CU,
     L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Search", L"BingSearchEnabled", nullptr, R::Equals, 0, nullptr,
     D(0), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_AllowSearchToUseLocation", 6,
     L"Cortana und der Windows-Suche die Nutzung von Geo-Positionsdaten verbieten", LM, WINDOWS_SEARCH,
     L"AllowSearchToUseLocation", nullptr, R::Equals, 0, nullptr, D(0), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_AllowInputPersonalization_HKLM", 6, L"Für alle Benutzer deaktivieren (dies deaktiviert auch Cortana)",
     LM, L"Software\\Policies\\Microsoft\\InputPersonalization", L"AllowInputPersonalization", nullptr, R::Equals, 0,
     nullptr, D(0), DEL, Z::Off, S::None, W10, true},
    {L"CheckBox_AllowInputPersonalization_HKCR", 6,
     L"Für diesen Benutzer deaktivieren (dies deaktiviert auch Cortana)", CU,
     L"Software\\Policies\\Microsoft\\InputPersonalization", L"AllowInputPersonalization", nullptr, R::Equals, 0,
     nullptr, D(0), DEL, Z::Off, S::None, W10, true},
    {L"CheckBox_RestrictImplicitTextCollection", 6, L"Sammeln von Daten über Text-Eingaben deaktivieren", CU,
     L"SOFTWARE\\Microsoft\\InputPersonalization", L"RestrictImplicitTextCollection", nullptr, R::Equals, 1, nullptr,
     D(1), DEL, Z::Off, S::None, W10, true},
    {L"CheckBox_RestrictImplicitInkCollection", 6,
     L"Sammeln von Daten über Sprach- und Handschrifteingaben deaktivieren", CU,
     L"SOFTWARE\\Microsoft\\InputPersonalization", L"RestrictImplicitInkCollection", nullptr, R::Equals, 1, nullptr,
     D(1), DEL, Z::Off, S::None, W10, true},
    {L"CheckBox_HarvestContacts", 6, L"Sammeln von Daten über Kalender und Kontaktdaten deaktivieren", CU,
     L"SOFTWARE\\Microsoft\\InputPersonalization\\TrainedDataStore", L"HarvestContacts", nullptr, R::Equals, 0,
     nullptr, D(0), DEL, Z::Off, S::None, W10, true},
    // ---- 7 Internet
    {L"CheckBox_DisableOnline", 7,
     L"Windows Media Digital Rights Management den Zugriff auf das Internet verbieten", LM,
     L"Software\\Policies\\Microsoft\\WMDRM", L"DisableOnline", nullptr, R::Equals, 1, nullptr, D(1), DEL, Z::Off,
     S::None, W10, false},
    {L"CheckBox_DisableFileSyncNGSC", 7, L"Microsoft \"OneDrive\" deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\Windows\\OneDrive", L"DisableFileSyncNGSC", nullptr, R::Equals, 1, nullptr, D(1),
     DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_PreventHandwritingDataSharing", 7, L"Handschriftproben über das Internet senden verbieten", LM,
     L"Software\\Policies\\Microsoft\\Windows\\TabletPC", L"PreventHandwritingDataSharing", nullptr, R::Equals, 1,
     nullptr, D(1), DEL, Z::Off, S::On, W10, false},
    {L"CheckBox_PreventHandwritingErrorReports", 7,
     L"Versand von Fehlerberichten zur Handschriftenerkennung deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\Windows\\HandwritingErrorReports", L"PreventHandwritingErrorReports", nullptr,
     R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::On, W10, false},
    // ---- 8 Services (the ERSVc key depends on the Windows version: see the settings logic)
    {kErsvcRow, 8, L"Den Dienst beim nächsten Windows Neustart deaktivieren", LM,
     L"SYSTEM\\CurrentControlSet\\Services\\WERSVc", L"Start", nullptr, R::ServiceStart4, 4, nullptr, D(4), D(2),
     Z::Kept, S::On, ALL, false},
    {L"RadioButton_Report1", 8, L"Für alle Fehler verwenden", LM, kReportKey, L"DoReport", nullptr, R::Special, 0,
     nullptr, NONE, NONE, Z::ReRead, S::None, ALL, false},
    {L"RadioButton_Report2", 8, L"Nur für schwere Fehler verwenden", LM, kReportKey, L"DoReport", nullptr, R::Special,
     0, nullptr, NONE, NONE, Z::ReRead, S::None, ALL, false},
    {L"RadioButton_Report3", 8, L"Nicht verwenden ; egal ob Dienst aktiviert oder nicht", LM, kReportKey, L"ShowUI",
     nullptr, R::Special, 0, nullptr, NONE, NONE, Z::ReRead, S::None, ALL, false},
    {L"CheckBox_Dienst_W32Time", 8,
     L"Den Dienst \u201EWindows-Zeitgeber\u201C  beim nächsten Windows Neustart deaktivieren", LM,
     L"SYSTEM\\CurrentControlSet\\Services\\W32Time", L"Start", nullptr, R::ServiceStart4, 4, nullptr, D(4), D(2),
     Z::Off, S::None, ALL, false},
    {L"CheckBox_NTP", 8,
     L"Uhrzeit über das Internet synchronisieren (zeigt nur Wirkung, wenn der Dienst aktiv ist)", LM,
     L"SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters", L"Type", nullptr, R::TextUpperIsNot, 0, L"NOSYNC",
     T(L"NTP"), T(L"NoSync"), Z::On, S::Off, ALL, false},
    // ---- 9 Shares
    {L"CheckBox_fAllowFullControl", 9, L"Fernzugriff auf diesen Computer aktivieren", LM, TERMINAL_SERVER,
     L"fAllowFullControl", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_fAllowToGetHelp", 9, L"Anfordern von Remoteunterstützung von diesem Computer aus zulassen", LM,
     TERMINAL_SERVER, L"fAllowToGetHelp", nullptr, R::Equals, 1, nullptr, D(1), D(0), Z::Off, S::Off, ALL, false},
    {L"CheckBox_fDenyTSConnections", 9, L"Desktop kann auch über Fernzugriff bedient werden", LM, TERMINAL_SERVER,
     L"fDenyTSConnections", nullptr, R::Equals, 0, nullptr, D(0), D(1), Z::Off, S::Off, ALL, false},
    {L"CheckBox_AutoShareWks", 9, L"Administrative Laufwerksfreigaben anlegen", LM,
     L"System\\CurrentControlSet\\Services\\lanmanserver\\parameters", L"AutoShareWks", nullptr, R::NotEquals, 0,
     nullptr, DEL, D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_AllocateFloppies", 9,
     L"Nur der angemeldete Benutzer darf die eingebauten Diskettenlaufwerke verwenden", LM, WINLOGON,
     L"AllocateFloppies", nullptr, R::TextIs, 0, L"1", T(L"1"), T(L"0"), Z::Off, S::None, ALL, false},
    {L"CheckBox_AllocateCDRoms", 9, L"Nur der angemeldete Benutzer darf die eingebauten CD-Laufwerke verwenden", LM,
     WINLOGON, L"AllocateCDRoms", nullptr, R::TextIs, 0, L"1", T(L"1"), T(L"0"), Z::Off, S::None, ALL, false},
    {L"CheckBox_RestrictAnonymous", 9,
     L"Netzwerkfreigaben und installierte Konten dürfen von Gast-Benutzer eingesehen werden", LM,
     L"SYSTEM\\CurrentControlSet\\Control\\LSA", L"RestrictAnonymous", L"RestrictAnonymousSam", R::NotEquals, 1,
     nullptr, D(0), D(1), Z::On, S::Off, ALL, false},
    // ---- 10 System
    {L"CheckBox_Scripthost_Enable", 10, L"Starten von Skriptdateien (über Windows Scriptinghost) zulassen", LM,
     L"Software\\Microsoft\\Windows Script Host\\Settings", L"Enabled", nullptr, R::NotEquals, 0, nullptr, D(1), D(0),
     Z::On, S::None, ALL, false},
    {L"CheckBox_DisableSavePassword", 10, L"Passwort für DFÜ-Wahlverbindungen nicht speichern", LM,
     L"SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters", L"DisableSavePassword", nullptr, R::Equals, 1, nullptr,
     D(1), DEL, Z::Off, S::None, ALL, false},
    {kSecureCredentialRow, 10, L"Gesicherte Eingabe für Anmeldeinformationen verwenden", LM,
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\CredUI", L"EnableSecureCredentialPrompting", nullptr,
     R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::None, ALL, false},
    {L"Checkbox_ClearPageFileAtShutdown", 10,
     L"Beim Herunterfahren die Auslagerungsdatei mit Nullen überschreiben (sicher, aber sehr langsam!)", LM,
     L"System\\CurrentControlSet\\Control\\Session Manager\\Memory Management", L"ClearPageFileAtShutdown", nullptr,
     R::Equals, 1, nullptr, D(1), D(0), Z::Off, S::None, ALL, false},
    {L"CheckBox_ClearRecentDocsOnExit", 10,
     L"Ordner \"Startmenü->Zuletzt verwendete Dokumente\" beim Herunterfahren leeren", CU,
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", L"ClearRecentDocsOnExit", nullptr, R::Equals,
     1, nullptr, D(1), DEL, Z::Off, S::On, ALL, false},
    {L"CheckBox_AdvertisingInfo_HKLM", 10, L"Werbe-ID deaktivieren und zurücksetzen für alle Benutzer", LM,
     L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AdvertisingInfo", L"Enabled", nullptr, R::Equals, 0, nullptr, D(0),
     DEL, Z::Off, S::On, W10, false},
    {L"CheckBox_DoNotShowFeedbackNotifications", 10,
     L"Benachrichtigungen der \"Windows Feedback-App\" für alle Benutzer deaktivieren ", LM, DATA_COLLECTION,
     L"DoNotShowFeedbackNotifications", nullptr, R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_NoLockScreenCamera", 10, L"Kamera im Sperrbildschirm deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\Windows\\Personalization", L"NoLockScreenCamera", nullptr, R::Equals, 1, nullptr,
     D(1), DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisablePasswordReveal", 10, L"Schaltfläche zur Kenntwortanzeige deaktivieren", LM,
     L"Software\\Policies\\Microsoft\\Windows\\CredUI", L"DisablePasswordReveal", nullptr, R::Equals, 1, nullptr, D(1),
     DEL, Z::Off, S::None, W10, false},
    {L"CheckBox_DisableInventory", 10,
     L"Inventory Collector deaktivieren (sammelt Informationen über installierte Software und andere Daten)", LM,
     APP_COMPAT, L"DisableInventory", nullptr, R::Equals, 1, nullptr, D(1), DEL, Z::Off, S::On, W10, false},
    // ---- 11 Internet Explorer
    {L"CheckBox_Persistent", 11,
     L"Browser-Cache beim Schließen des Browsers leeren (verzögert das Beenden des Browsers)", CU,
     INET_SETTINGS L"\\Cache", L"Persistent", nullptr, R::Equals, 0, nullptr, D(0), D(1), Z::Off, S::None, NO11, false},
    {L"CheckBox_UseFormSuggest", 11,
     L"Formular- und Passwortfelder im Browser automatisch vervollständigen wenn möglich", CU, IE_MAIN,
     L"Use FormSuggest", nullptr, R::TextUpperIsNot, 0, L"NO", T(L"yes"), T(L"no"), Z::On, S::None, NO11, false},
    {L"CheckBox_EnableNegotiate", 11,
     L"Windows-Authentifizierung zulassen (Ermöglicht Internetseiten eine eindeutige System-Identifizierung)", CU,
     INET_SETTINGS, L"EnableNegotiate", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, NO11, false},
    {L"Checkbox_IEWatsonEnabled", 11,
     L"Senden von Fehlerberichten (Fehlerberichterstattung) für den Internet Explorer erlauben", CU, IE_MAIN,
     L"IEWatsonEnabled", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, NO11, false},
    {kAlexaRow, 11, L"Plug-In \"Alexa\" verwenden", LM, kAlexaKey, nullptr, nullptr, R::KeyExists, 0, nullptr, NONE,
     NONE, Z::On, S::Off, NO11, false},
    // ---- 12 Media Player
    {L"CheckBox_UpgradeCodecPrompt", 12,
     L"Benötigte, fehlende Codecs automatisch downloaden vor dem Abspielen einer Datei", CU, MEDIA_PLAYER,
     L"UpgradeCodecPrompt", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_SilentAcquisition", 12, L"Lizenzen automatisch erwerben vor dem Abspielen einer geschützten Datei", CU,
     MEDIA_PLAYER, L"SilentAcquisition", nullptr, R::ByteOrMissing, 1, nullptr, B(1), B(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_MediaPlayer_MetadataRetrieval", 12,
     L"Fehlende Metadaten (z.B. Album, Interpret etc.) aus dem Internet abrufen wenn möglich", CU, MEDIA_PLAYER,
     L"MetadataRetrieval", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_MediaPlayer_UsageTracking", 12, L"Daten zur Player-Verwendung an Microsoft schicken", CU, MEDIA_PLAYER,
     L"UsageTracking", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_SendUserGUID", 12, L"Eindeutige Identifikation des Media Players durch Internetseiten zulassen", CU,
     MEDIA_PLAYER, L"SendUserGUID", nullptr, R::ByteOrMissing, 1, nullptr, B(1), B(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_MediaPlayer_StartInMediaGuide", 12, L"Mit Medienseite öffnen zulassen", CU, MEDIA_PLAYER,
     L"StartInMediaGuide", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_AutoAddMusicToLibrary", 12, L"Musikdateien bei Wiedergabe zur Medienbibliothek hinzufügen", CU,
     MEDIA_PLAYER, L"AutoAddMusicToLibrary", nullptr, R::NotEquals, 0, nullptr, D(1), D(0), Z::On, S::Off, ALL, false},
    {L"CheckBox_MediaPlayer_DisableMRU", 12, L"Dateien- oder URL-Verlauf im Player speichern", CU, MEDIA_PLAYER,
     L"DisableMRU", nullptr, R::ByteOrMissing, 0, nullptr, B(0), B(1), Z::On, S::Off, ALL, false},
};

// Index i is the page number in the second column of kRows, so a row's page index picks its tab
// sheet name here; 13 entries cover pages 0 to 12.
const wchar_t* const kPages[] = {L"TabSheet0",        L"TabSheet_Apps",     L"TabSheet_Update",
                                 L"TabSheet_GPS",      L"TabSheet_Network",  L"TabSheet_Sync",
                                 L"TabSheet_Cortana",  L"TabSheet_Internet", L"TabSheet_Services",
                                 L"TabSheet_Shares",   L"TabSheet_System",   L"TabSheet_IE",
                                 L"TabSheet_MediaPlayer"};

}  // namespace

// Returns the namespace-level vector by reference, rows in table order.
const std::vector<TCatalogueRow>& PrivacyCatalogue() { return kRows; }

// The bound 13 equals kPages' length. Any other index, e.g. -1 or 13, gives an empty string
// instead of reading past the array.
const wchar_t* PrivacyPageName(int page) { return page >= 0 && page < 13 ? kPages[page] : L""; }

// Built on the first call as a function-local static and then shared.
const std::vector<const wchar_t*>& PrivacyOrderWin10() {
  // The order differs from table order. It names every row marked W10 once, 42 names in all,
  // beginning with kTelemetryServicesRow and ending with kTelemetryTaskRow, while the app-access,
  // update, location and sync groups keep their table order inside.
  static const std::vector<const wchar_t*> order = {
      kTelemetryServicesRow,
      L"CheckBox_AdvertisingInfo_HKLM", L"CheckBox_AllowCortana_HKLM", L"CheckBox_AllowTelemetry_HKLM",
      L"CheckBox_AITEnable", L"CheckBox_BingSearchEnabled_HKCU", L"CheckBox_DisableFileSyncNGSC",
      L"CheckBox_AllowSearchToUseLocation", L"CheckBox_DisableOnline",
      L"CheckBox_LetAppsAccessMessaging", L"CheckBox_LetAppsAccessCalendar", L"CheckBox_LetAppsAccessCamera",
      L"CheckBox_LetAppsAccessMicrophone", L"CheckBox_LetAppsAccessRadios", L"CheckBox_LetAppsAccessLocation",
      L"CheckBox_LetAppsAccessAccountInfo",
      L"CheckBox_DODownloadMode", L"CheckBox_AutoDownload", L"CheckBox_DontSearchWindowsUpdate",
      L"CheckBox_DisableLocation", L"CheckBox_DisableLocationScripting", L"CheckBox_DisableSensors",
      L"CheckBox_AutoConnectAllowedOEM",
      L"CheckBox_DisableSettingSync", L"CheckBox_DisableAppSyncSettingSync", L"CheckBox_DisableApplicationSettingSync",
      L"CheckBox_DisableDesktopThemeSettingSync", L"CheckBox_DisableWebBrowserSettingSync",
      L"CheckBox_DisableCredentialsSettingSync",
      L"CheckBox_PreventHandwritingDataSharing", L"CheckBox_PreventHandwritingErrorReports",
      L"CheckBox_EnableActiveProbing",
      L"CheckBox_AllowInputPersonalization_HKLM", L"CheckBox_AllowInputPersonalization_HKCR",
      L"CheckBox_DoNotShowFeedbackNotifications", L"CheckBox_NoLockScreenCamera", L"CheckBox_DisablePasswordReveal",
      L"CheckBox_DisableInventory", L"CheckBox_RestrictImplicitTextCollection",
      L"CheckBox_RestrictImplicitInkCollection", L"CheckBox_HarvestContacts",
      kTelemetryTaskRow,
  };
  return order;
}

// Built on the first call as a function-local static, like the list above.
const std::vector<const wchar_t*>& PrivacyOrderClassic() {
  // Covers every row not marked W10, both the ALL and the NO11 rows, once each. The exception is
  // the three page-8 radio buttons, which appear as the single entry "RadioButton_Report". That
  // entry is the common prefix of their names and matches no row name exactly, so 29 entries stand
  // for 31 rows.
  static const std::vector<const wchar_t*> order = {
      L"RadioButton_Report",
      L"CheckBox_RestrictAnonymous", L"CheckBox_DisableSavePassword", L"CheckBox_ClearRecentDocsOnExit",
      L"Checkbox_ClearPageFileAtShutdown", L"CheckBox_Scripthost_Enable",
      L"CheckBox_fDenyTSConnections", L"CheckBox_fAllowToGetHelp", L"CheckBox_fAllowFullControl", kSecureCredentialRow,
      L"CheckBox_NTP", L"CheckBox_AllocateFloppies", L"CheckBox_AllocateCDRoms", L"CheckBox_AutoShareWks",
      L"CheckBox_Dienst_W32Time", kErsvcRow,
      L"CheckBox_UpgradeCodecPrompt", L"CheckBox_SendUserGUID", L"CheckBox_SilentAcquisition",
      L"CheckBox_MediaPlayer_DisableMRU", L"CheckBox_MediaPlayer_MetadataRetrieval",
      L"CheckBox_MediaPlayer_UsageTracking", L"CheckBox_AutoAddMusicToLibrary",
      L"CheckBox_MediaPlayer_StartInMediaGuide",
      L"CheckBox_EnableNegotiate", L"CheckBox_Persistent", L"CheckBox_UseFormSuggest", kAlexaRow,
      L"Checkbox_IEWatsonEnabled",
  };
  return order;
}
