#pragma once
// The catalogue of privacy settings as data: one row per control of the privacy page (check
// boxes and the three error-reporting radio buttons), in page order.
#include <cstdint>
#include <vector>

enum class TCatRoot { HKLM, HKCU };

// When a control shows checked.
enum class TCatRule {
  Equals,          // the value reads as N
  NotEquals,       // unless the value reads as N (a missing value shows checked)
  TextUpperIs,     // its text, upper-cased, is Text
  TextUpperIsNot,  // unless its text, upper-cased, is Text
  TextIs,          // its text is exactly Text
  ByteOrMissing,   // missing, or a one-byte binary value N; other lengths and types show checked
  KeyExists,       // the key exists
  ServiceStart4,   // start type of the service (Key = service key) is 4
  Special,         // telemetry services, telemetry task, error-reporting group
};

enum class TCatAction { None, Dword, Delete, Text, Byte };

struct TCatWrite {
  TCatAction Action = TCatAction::None;
  uint32_t N = 0;
  const wchar_t* Text = nullptr;
};

enum class TCatReset { Off, On, Kept, ReRead };
enum class TCatSecure { None, On, Off };
enum class TCatPresence { Always, Win10, NotWin11 };

struct TCatalogueRow {
  const wchar_t* Name;
  int Page;  // page index 0..12
  const wchar_t* Caption;
  TCatRoot Root;
  const wchar_t* Key;
  const wchar_t* Value;   // value name (also "Start" of the service rows)
  const wchar_t* Value2;  // a second value written the same way (RestrictAnonymousSam), or null
  TCatRule Rule;
  int32_t N;
  const wchar_t* Text;
  TCatWrite Checked;
  TCatWrite Unchecked;
  TCatReset Reset;
  TCatSecure Secure;
  TCatPresence Presence;
  bool DisabledOnWin11;  // the input-personalisation rows
};

const std::vector<TCatalogueRow>& PrivacyCatalogue();
// Page names (tab sheet names) by index.
const wchar_t* PrivacyPageName(int page);

// Names of special rows.
inline constexpr wchar_t kTelemetryServicesRow[] = L"CheckBox_Telemetry_Services";
inline constexpr wchar_t kTelemetryTaskRow[] = L"CheckBox_Telemetry_DisableTask";
inline constexpr wchar_t kErsvcRow[] = L"CheckBox_Dienst_ERSVc";
inline constexpr wchar_t kAlexaRow[] = L"CheckBox_Alexa";
inline constexpr wchar_t kSecureCredentialRow[] = L"CheckBox_EnableSecureCredentialPrompting_KV19";
inline constexpr wchar_t kTelemetryTaskName[] = L"Microsoft Compatibility Appraiser";
inline constexpr wchar_t kReportKey[] = L"Software\\Microsoft\\PCHealth\\ErrorReporting";
inline constexpr wchar_t kAlexaKey[] =
    L"SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\{c95fe080-8f5d-11d2-a20b-00aa003c157a}";

// Processing order of the two passes (reading uses the same order). "RadioButton_Report" stands
// for the error-reporting group.
const std::vector<const wchar_t*>& PrivacyOrderWin10();
const std::vector<const wchar_t*>& PrivacyOrderClassic();
