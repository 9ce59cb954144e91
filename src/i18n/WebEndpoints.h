#pragma once
// The maker's web services the program addresses itself. Kept in one place so that a change of
// host or product identifier touches one line.
inline constexpr wchar_t kWebProductId[] = L"lumentra";
// Help page: endpoint + product + "/" + language code + "/" + topic.
inline constexpr wchar_t kWebHelpEndpoint[] = L"https://help.orvanta.example/";
// Link-target page: endpoint + "linktarget/?product=…&version=…&edition=…&syslang=…&lang=…&target=…".
inline constexpr wchar_t kWebLinkTargetEndpoint[] = L"https://go.orvanta.example/";

// The link targets: the pages the link-target page leads to. The program opens feedback, eula
// and privacypolicy through its online-services library and translation itself; the library's
// internet menu opens the product page, the version check page, feedback and the privacy policy.
inline constexpr wchar_t kLinkTargetProductPage[] = L"productpage";
inline constexpr wchar_t kLinkTargetCheckVersion[] = L"checkversion";
inline constexpr wchar_t kLinkTargetFeedback[] = L"feedback";
inline constexpr wchar_t kLinkTargetPrivacyPolicy[] = L"privacypolicy";
inline constexpr wchar_t kLinkTargetEula[] = L"eula";
inline constexpr wchar_t kLinkTargetTranslation[] = L"translation";
