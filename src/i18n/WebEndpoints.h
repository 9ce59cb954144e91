#pragma once
// The maker's web services the program addresses itself. Kept in one place so that a change of
// host or product identifier touches one line.
inline constexpr wchar_t kWebProductId[] = L"lumentra";
// Help page: endpoint + product + "/" + language code + "/" + topic.
inline constexpr wchar_t kWebHelpEndpoint[] = L"https://help.orvanta.example/";
// Link-target page: endpoint + "linktarget/?product=…&version=…&edition=…&syslang=…&lang=…&target=…".
inline constexpr wchar_t kWebLinkTargetEndpoint[] = L"https://go.orvanta.example/";
