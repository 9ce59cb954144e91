#include <gtest/gtest.h>

#include "app/Str.h"

namespace {

// The one size text of the program, with the suffixes its three users give it.
TEST(SizeText, UnitsRoundingAndSuffixes) {
  struct Case {
    int64_t n;
    const wchar_t* catalogue;  // " Byte" / " Bytes"
    const wchar_t* bare;       // no suffixes (the undelete list)
  } cases[] = {
      {0, L"0 Byte", L"0"},
      {1, L"1 Bytes", L"1"},
      {-5, L"-5 Bytes", L"-5"},
      {10239, L"10239 Bytes", L"10239"},
      {10240, L"10 KB", L"10 KB"},
      {10752, L"10 KB", L"10 KB"},    // 10.5 rounds to even
      {11776, L"12 KB", L"12 KB"},    // 11.5 rounds to even
      {10485759, L"10240 KB", L"10240 KB"},
      {10485760, L"10 MB", L"10 MB"},
      {11010048, L"10 MB", L"10 MB"},  // 10.5
      {11534336, L"11 MB", L"11 MB"},
      {5000000000LL, L"4768 MB", L"4768 MB"},
      {INT64_MAX, L"8796093022208 MB", L"8796093022208 MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str::ByteSizeText(c.n, L" Byte", L" Bytes"), c.catalogue) << c.n;
    EXPECT_EQ(str::ByteSizeText(c.n, L"", L""), c.bare) << c.n;
  }
}

// Query values and path segments of the program's links: UTF-8, only unreserved characters stay,
// so no value can add a parameter or leave its segment.
TEST(PercentEncode, KeepsUnreservedAndEscapesEveryOtherUtf8Byte) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"", L""},
      {L"de-de", L"de-de"},
      {L"a.b_c~1", L"a.b_c~1"},
      {L"Pro & Home #1", L"Pro%20%26%20Home%20%231"},
      {L"x&target=evil", L"x%26target%3Devil"},
      {L"a/b?c", L"a%2Fb%3Fc"},
      {L"\x00FC", L"%C3%BC"},
      {L"\xD83D\xDE00", L"%F0%9F%98%80"},  // a pair of surrogates is one four-byte character
  };
  for (const Case& c : cases) EXPECT_EQ(str::PercentEncode(c.in), c.out) << c.in;
}

}  // namespace
