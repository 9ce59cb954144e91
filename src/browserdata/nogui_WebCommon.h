#pragma once
// Pieces the six browser readers share beyond nogui_CommonWebStuff: where each browser keeps
// its files for an account, opening a database for reading with the locked-file rule, and the
// "key: value" splitting of JSON-like texts. Cells are painted by the shared painter of ui/. The
// readers' common shape is nogui_WebReader.h.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "ui/CellPainter.h"
#include "ui/VirtualTree.h"

namespace webdata {

// Relative Chromium paths below the Local application-data folder.
std::wstring ChromiumUserDataFolder(TBrowser b);  // "Google\Chrome\User Data\Default\" / Edge's
// Full path of a Chromium file of an account ("" when the Local folder is unknown).
std::wstring ChromiumFile(const std::wstring& userName, TBrowser b, const std::wstring& fileName);
// Full paths of the Firefox profile folders of an account (with trailing backslash), in
// enumeration order; empty when the Roaming folder is unknown.
std::vector<std::wstring> FireFoxProfileFolders(const std::wstring& userName);
// Runs f(profileFolder) per Firefox profile with the GUI pump and the stop flag of the loop.
template <typename F>
void ForEachFireFoxProfile(const std::wstring& userName, F f);
bool StopRequestedNow();

// Backup names: Chromium files and logins.json get "-LM" appended, Firefox databases get it
// before the extension.
std::wstring BackupNameAppended(const std::wstring& file);
std::wstring BackupNameBeforeExt(const std::wstring& file);

// A browser database opened for reading, with its tables and columns asked once. Every read that
// cannot take place (a file that cannot be opened, is not a database or is damaged, a layout
// without the tables every version of that file has, a statement that fails) is reported as a
// read failure naming the file and the database's own words, besides the reader's log line.
class TReadDb {
 public:
  TSQLiteDatabase& Db() { return db_; }
  const TDbSchema& Schema() const { return schema_; }
  bool TableExists(const std::wstring& table) const { return !broken_ && schema_.HasTable(table); }
  // A table that every version of the file has: a file without it is of a layout we do not know
  // (or no browser's file at all) and is reported.
  bool RequireTable(const std::wstring& table);
  // A statement on `what` failed while preparing or stepping: logs `logLine` (the reader's own
  // line) and reports the failure with the database's error text.
  void QueryFailed(const std::wstring& what, const std::wstring& logLine);
  bool Broken() const { return broken_; }
  const std::wstring& File() const { return file_; }

 protected:
  bool OpenAndLoad(const std::wstring& readPath, TSQLiteDatabase::Mode mode);
  void Fail(const std::wstring& why);
  TSQLiteDatabase db_;
  TDbSchema schema_;
  std::wstring file_;
  const wchar_t* reader_ = L"";
  bool broken_ = false;
};

// A Chromium database opened for reading with the locked-file rule (temporary copy). The copy is
// removed when the object goes away, whatever happened in between.
class TChromiumReadDb : public TReadDb {
 public:
  ~TChromiumReadDb();
  // Opening steps 1-2, the open itself and the schema; false when there is nothing to read (a
  // missing file quietly, anything else reported).
  bool Open(const std::wstring& dbFile, const wchar_t* readerName);

 private:
  TChromiumDbSource src_;
};

// A Firefox database opened in place for reading (never copied, never tested for a lock).
class TFireFoxReadDb : public TReadDb {
 public:
  // False when the file is missing (quietly) or cannot be read (reported).
  bool Open(const std::wstring& dbFile, const wchar_t* readerName);
};

// Splits "k1: v1, k2: v2" texts as the download and log-in readers do: pieces at every ",",
// trimmed; a last piece of one character or less dropped; each piece at its first ":" into key
// and value, both trimmed, and a value or key starting with a double quote loses its first and
// last character.
struct TKeyValue {
  std::wstring Key, Value;
};
std::vector<TKeyValue> SplitKeyValues(const std::wstring& text);
// Whole-number reading of such a value (0 when it is not a number).
int64_t ToInt64Def0(const std::wstring& s);
int32_t ToInt32Def0(const std::wstring& s);

// Whole-text match of a pattern with "*" (any run) and "?" (one character), without regard to
// letter case.
bool WildcardMatchNoCase(const std::wstring& pattern, const std::wstring& text);

// Replaces only the first occurrence (case-sensitive).
std::wstring ReplaceFirst(const std::wstring& s, const std::wstring& from, const std::wstring& to);

// Date-time text of the lists ("" for 0).
std::wstring DateTimeText(double dt);
// Rounds to the nearest whole number, ties to even.
int64_t RoundHalfEven(double v);

// A reader's cell: the text of the column, with the record's browser icon in the first column
// (every reader's list is flat, with the icon before the text of column 0).
inline void PaintReaderCell(const TVTPaintInfo& info, uint8_t browser, const std::wstring& text) {
  PaintResultCell(info, text, info.Column == 0 ? TCellIcon::Browser(browser) : TCellIcon{});
}

template <typename F>
void ForEachFireFoxProfile(const std::wstring& userName, F f) {
  for (const std::wstring& folder : FireFoxProfileFolders(userName)) {
    if (StopRequestedNow()) continue;
    f(folder);
  }
}

}  // namespace webdata

namespace webdata {

// The same conversions as ChromiumTimeToDateTime / FireFoxTimeToDateTime, with identical results,
// for readers that convert a whole table: the zone offset of each quarter hour (time-zone rules
// only ever change on quarter hours) is asked of the system once and then remembered. Not
// thread-safe: one instance per read.
class TLocalTimeConverter {
 public:
  double Chromium(int64_t v);
  double FireFox(int64_t v);

 private:
  double FromUtcTicks(int64_t ticks);
  bool AskSystem(int64_t ticks, int64_t& offset);
  static constexpr int64_t kMixed = INT64_MIN;
  int64_t lastDayStart_ = 0, lastDayEnd_ = 0, lastOffset_ = 0;  // an empty range until the first day
  std::unordered_map<int64_t, int64_t> days_;      // UTC day -> offset valid all day, or kMixed
  std::unordered_map<int64_t, int64_t> quarters_;  // quarter hour -> offset, for days with a change
};

// ASCII-fast forms of "the upper-cased text contains / starts with" a plain ASCII upper-case
// word; texts with other characters take the exact locale-independent upper-casing.
bool UpperContains(const std::wstring& text, const wchar_t* upperWord);
bool UpperStartsWith(const std::wstring& text, const wchar_t* upperWord);

// Stored UTF-8 to UTF-16 exactly as TSQLiteStatement::ColumnTextW converts it: plain ASCII is
// widened directly, anything else takes the full conversion (invalid bytes become U+FFFD).
bool IsAscii(std::string_view s);
std::wstring Utf8ToWideFast(std::string_view s);
// The same into an existing string, reusing its buffer (no allocation once it is large enough).
void AssignUtf8(std::wstring& out, std::string_view s);
// Appends plain ASCII bytes widened.
void AppendAscii(std::wstring& out, std::string_view ascii);
// UpperContains / UpperStartsWith for texts known to be plain ASCII, on the stored bytes.
bool AsciiUpperContains(std::string_view text, std::string_view upperWord);
bool AsciiUpperStartsWith(std::string_view text, std::string_view upperWord);

// Whole-number ids (visit ids, place ids) to small values such as node pointers or indexes. Ids
// in databases count up from 1 with few gaps, so small ids sit in a plain array indexed by the id
// (a history of a million visits walks it front to back instead of jumping around a table of
// tens of megabytes); the array grows only while it stays within four places per stored id, and
// every other id goes to a table with open addressing. Either way there is one block instead of
// an allocation per id. A value-initialised V marks a free place, so a stored value must never
// equal V{}.
template <typename V>
class TIdMap {
 public:
  void reserve(size_t n) {
    size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    if (cap > slots_.size() && hashed_ > 0) Rehash(cap);
    dense_.reserve(std::min(n + 1, DenseLimit(n)));
  }
  size_t size() const { return count_; }
  // The value stored for id, or nullptr.
  V* find(int64_t id) {
    if (static_cast<uint64_t>(id) < dense_.size()) {
      V& d = dense_[static_cast<size_t>(id)];
      if (!(d == V{})) return &d;
    }
    return hashed_ ? HashFind(id) : nullptr;
  }
  // Stores v when id is absent. Returns the place's value (the earlier one when present) and
  // whether v was stored.
  std::pair<V*, bool> emplace(int64_t id, V v) {
    if (id >= 0 && static_cast<uint64_t>(id) < DenseLimit(count_)) {
      size_t i = static_cast<size_t>(id);
      if (i >= dense_.size()) dense_.resize(std::min(std::max(i + 1, dense_.size() * 2), DenseLimit(count_)));
      V& d = dense_[i];
      if (!(d == V{})) return {&d, false};
      if (hashed_)  // stored in the table while the array was still too short for it
        if (V* h = HashFind(id)) return {h, false};
      d = v;
      ++count_;
      return {&d, true};
    }
    // Beyond the array (which never reaches past the limit): the table.
    if (V* h = hashed_ ? HashFind(id) : nullptr) return {h, false};
    if ((hashed_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.value == V{}) {
        s.key = id;
        s.value = v;
        ++count_;
        ++hashed_;
        return {&s.value, true};
      }
    }
  }

 private:
  struct Slot {
    int64_t key = 0;
    V value{};
  };
  static size_t DenseLimit(size_t stored) { return 4 * (stored + 1) + 65536; }
  V* HashFind(int64_t id) {
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.value == V{}) return nullptr;
      if (s.key == id) return &s.value;
    }
  }
  size_t Home(int64_t id) const { return (size_t)(((uint64_t)id * 0x9E3779B97F4A7C15ULL) >> shift_); }
  void Rehash(size_t cap) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(cap);
    mask_ = cap - 1;
    shift_ = 64;
    for (size_t c = cap; c > 1; c >>= 1) --shift_;
    for (const Slot& s : old) {
      if (s.value == V{}) continue;
      size_t i = Home(s.key);
      while (!(slots_[i].value == V{})) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }
  std::vector<V> dense_;
  std::vector<Slot> slots_;
  size_t count_ = 0, hashed_ = 0, mask_ = 0;
  int shift_ = 64;
};

}  // namespace webdata
