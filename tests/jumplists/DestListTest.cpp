// The destlist walk over bytes: both layouts, every version Windows writes, and damaged or hostile
// streams (which must never be read outside their bounds, crash or hang).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "jumplists/JumpListFixtures.h"
#include "jumplists/nogui_DestList.h"

namespace {

// One callback result: the path copied out of the entry, its count and its raw FILETIME.
struct Seen {
  std::wstring path;
  uint32_t calls;
  uint64_t time;
};

std::vector<Seen> Walk(const std::string& bytes, TDestListWalk* walkOut = nullptr) {
  std::vector<Seen> seen;
  // The entry's path is a pointer and a length in UTF-16 units, not a terminated string, so it is
  // copied with the explicit length.
  TDestListWalk w = WalkDestList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), [&](const TDestListEntry& e) {
    seen.push_back({std::wstring(e.Path, e.PathLength), e.Calls, e.LastUsedFileTime});
  });
  if (walkOut) *walkOut = w;
  return seen;
}

const uint64_t kT1 = jlfix::FileTimeOf(2026, 3, 14, 9, 26, 53);
const uint64_t kT2 = jlfix::FileTimeOf(2025, 12, 1, 23, 59, 58);

}  // namespace

TEST(DestList, ReadsEveryVersionWithItsLayoutAndRejectsUnknownOnes) {
  // The entry with an empty path is counted in EmptyEntries but gives no row. The GUID path is
  // kept as an ordinary row, so three of the four entries come back in order.
  std::vector<jlfix::DestEntry> entries = {
      {L"C:\\Users\\alice\\Documents\\Budget 2026.xlsx", 7, 7.0f, kT1},
      {L"", 0, 0.0f, 0},  // no path: no row
      {L"D:\\Projekte\\Übersicht", 3, 3.0f, kT2},
      {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 1, 1.0f, 0},
  };
  for (uint32_t version : {1u, 3u, 4u, 5u, 6u}) {
    TDestListWalk w;
    auto seen = Walk(jlfix::BuildDestList(version, entries), &w);
    ASSERT_EQ(seen.size(), 3u) << "version " << version;
    EXPECT_TRUE(w.VersionKnown);
    EXPECT_FALSE(w.Truncated) << "version " << version;
    EXPECT_EQ(w.EmptyEntries, 1u);
    EXPECT_EQ(seen[0].path, entries[0].Path);
    EXPECT_EQ(seen[0].calls, 7u);
    EXPECT_EQ(seen[0].time, kT1);
    EXPECT_EQ(seen[1].path, entries[2].Path);
    EXPECT_EQ(seen[1].calls, 3u);
    EXPECT_EQ(seen[1].time, kT2);
    EXPECT_EQ(seen[2].path, entries[3].Path);
  }
  // Versions 0, 2, 7 and the largest value are not accepted, and any such stream gives no rows at
  // all.
  for (uint32_t version : {0u, 2u, 7u, 0xFFFFFFFFu}) {
    TDestListWalk w;
    EXPECT_TRUE(Walk(jlfix::BuildDestList(version, entries), &w).empty()) << "version " << version;
    EXPECT_FALSE(w.VersionKnown);
  }
}

TEST(DestList, ZeroLengthEntryOfVersion4Takes130Bytes) {
  // The second entry is 130 fixed bytes, 16 bytes for its 8-unit path and 4 trailing bytes.
  std::string b = jlfix::BuildDestList(4, {{L"", 0}, {L"C:\\a.txt", 2}});
  // Header, an empty entry of exactly 130 bytes, then the next entry.
  ASSERT_EQ(b.size(), 32u + 130u + 130u + 16u + 4u);
  auto seen = Walk(b);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, L"C:\\a.txt");
  EXPECT_EQ(seen[0].calls, 2u);
}

TEST(DestList, Version1CountIsRoundedToEvenAndNeverZero) {
  struct Case {
    float f;
    uint32_t expected;
  } cases[] = {{0.0f, 1}, {2.5f, 2}, {3.5f, 4}, {1.49f, 1}, {0.4f, 1}, {-3.0f, 1}, {41.6f, 42},
               {std::numeric_limits<float>::quiet_NaN(), 1}, {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
               {1e20f, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    auto seen = Walk(jlfix::BuildDestList(1, {{L"C:\\x.txt", 0, c.f, 0}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].calls, c.expected) << c.f;
  }
}

TEST(DestList, EntryRunningPastTheEndStopsTheWalkAndKeepsEarlierRows) {
  // The offsets add up as follows. 32 is the header. 130 + 20 + 4 is the first entry: fixed part,
  // 10 path units of "C:\\one.txt", and trailer. Another 128 reaches the second entry's
  // path-length field. 32 + 128 is the first entry's length field.
  std::string good = jlfix::BuildDestList(4, {{L"C:\\one.txt", 1}, {L"C:\\two.txt", 2}});
  struct Case {
    const char* what;
    std::string bytes;
    size_t rows;
  };
  std::vector<Case> cases;
  {
    std::string b = good;  // second path length 0xFFFF
    jlfix::PutU16(b, 32 + 130 + 20 + 4 + 128, 0xFFFF);
    cases.push_back({"length far past the end", b, 1});
  }
  {
    std::string b = good;  // the last path one unit longer than the stream holds
    // The second path has 10 units, and the 4-byte trailer adds room for 2 more, so 12 units
    // remain in the stream. A length of 13 is one unit past that.
    jlfix::PutU16(b, 32 + 130 + 20 + 4 + 128, 13);
    cases.push_back({"length one unit too long", b, 1});
  }
  // The cut falls 100 bytes into the second entry's fixed part, before its length field ends.
  cases.push_back({"fixed part cut", good.substr(0, 32 + 130 + 20 + 4 + 100), 1});
  cases.push_back({"path cut", good.substr(0, good.size() - 8), 1});
  {
    std::string b = good;
    jlfix::PutU16(b, 32 + 128, 0xFFFF);
    // With the first entry's length broken, nothing precedes it, so no rows come back, and
    // Truncated is still set.
    cases.push_back({"first entry hostile", b, 0});
  }
  for (const auto& c : cases) {
    TDestListWalk w;
    auto seen = Walk(c.bytes, &w);
    EXPECT_EQ(seen.size(), c.rows) << c.what;
    EXPECT_TRUE(w.Truncated) << c.what;
    if (!seen.empty()) {
      EXPECT_EQ(seen[0].path, L"C:\\one.txt");
    }
  }
  // A last entry whose trailer is missing still yields its row.
  auto seen = Walk(good.substr(0, good.size() - 4));
  EXPECT_EQ(seen.size(), 2u);
  // The entry count of the header is not trusted.
  std::string huge = good;
  // The header's 32-bit count at offset 4 is set to the largest value. The walk stops at the end
  // of the bytes, and only the two real entries come back.
  jlfix::PutU32(huge, 4, 0xFFFFFFFFu);
  EXPECT_EQ(Walk(huge).size(), 2u);
  // 31 bytes is one short of the 32-byte header, so the walk finds nothing.
  EXPECT_TRUE(Walk(std::string(31, '\x04')).empty());
  EXPECT_TRUE(Walk(std::string()).empty());
}

TEST(DestList, RandomDamageNeverReadsOutsideTheStream) {
  // A fixed seed makes every failing round repeatable.
  std::mt19937 rng(20261213);
  std::vector<jlfix::DestEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({L"C:\\Data\\file" + std::to_wstring(i) + L".txt", (uint32_t)i, (float)i, kT1});
  for (uint32_t version : {1u, 4u}) {
    const std::string base = jlfix::BuildDestList(version, entries);
    for (int round = 0; round < 3000; ++round) {
      std::string b = base;
      int flips = 1 + (int)(rng() % 8);
      // Each round overwrites one to eight random bytes. One round in three also cuts the stream
      // to a random shorter length, possibly empty.
      for (int i = 0; i < flips; ++i) b[rng() % b.size()] = (char)rng();
      if (rng() % 3 == 0) b.resize(rng() % b.size());
      // A copy of exactly the stream's size, so that a read past it would touch foreign memory.
      std::vector<uint8_t> exact(b.begin(), b.end());
      size_t total = 0;
      WalkDestList(exact.data(), exact.size(), [&](const TDestListEntry& e) {
        // Each reported path must be non-empty and fit inside the buffer. Because entries never
        // overlap, their combined path bytes must fit as well.
        ASSERT_GT(e.PathLength, 0u);
        ASSERT_LE(e.PathLength * 2, exact.size());
        total += e.PathLength;
      });
      ASSERT_LE(total * 2, exact.size());
    }
  }
}
