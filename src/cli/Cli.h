#pragma once
// Console companion: command registry, argument parsing and JSON Lines output.
// Each module adds a cmd_<module>.cpp that registers its commands with a static CliCommand.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

// Parsed arguments of one command. Options are declared up front so unknown ones are refused.
class Args {
 public:
  // flags: options without a value ("--all-users"); valued: options that take one ("--user").
  // Returns false (and fills error) on an unknown option or a missing value.
  bool Parse(const std::vector<std::wstring>& argv, const std::set<std::wstring>& flags,
             const std::set<std::wstring>& valued, std::wstring& error);
  bool Has(const std::wstring& flag) const { return flags_.count(flag) != 0; }
  bool HasValue(const std::wstring& opt) const { return values_.count(opt) != 0; }
  std::wstring Value(const std::wstring& opt, const std::wstring& fallback = L"") const;
  std::vector<std::wstring> Values(const std::wstring& opt) const;  // repeated options
  const std::vector<std::wstring>& Positional() const { return positional_; }

 private:
  std::set<std::wstring> flags_;
  std::multimap<std::wstring, std::wstring> values_;
  std::vector<std::wstring> positional_;
};

// One JSON object on one line (UTF-8), keys in insertion order.
class JsonLine {
 public:
  JsonLine& Add(const char* key, const std::wstring& value);
  JsonLine& Add(const char* key, const wchar_t* value) { return Add(key, std::wstring(value ? value : L"")); }
  JsonLine& Add(const char* key, int64_t value);
  JsonLine& Add(const char* key, uint64_t value);
  JsonLine& Add(const char* key, int value) { return Add(key, (int64_t)value); }
  JsonLine& Add(const char* key, unsigned value) { return Add(key, (uint64_t)value); }
  JsonLine& Add(const char* key, double value);
  JsonLine& Add(const char* key, bool value);
  JsonLine& AddNull(const char* key);
  JsonLine& AddRaw(const char* key, const std::string& json);  // an already encoded JSON value
  std::string Str() const { return body_ + "}"; }
  void Print() const;  // writes the line and a newline to stdout

 private:
  void Key(const char* key);
  std::string body_ = "{";
};

// Output helpers: UTF-8 to stdout / stderr, independent of the console code page.
void Out(const std::string& utf8);
void Err(const std::wstring& text);  // one line on stderr
std::string JsonArray(const std::vector<std::wstring>& items);

// FILETIME-like value in 100 ns units since 1601 as ISO 8601 UTC ("" when 0).
std::wstring IsoUtcFromFileTime(uint64_t fileTime100ns);

struct Command {
  const wchar_t* name;
  const wchar_t* summary;
  const wchar_t* usage;  // full usage text (options)
  int (*run)(const std::vector<std::wstring>& args);
};

// Registers a command at static-initialisation time (cmd_*.cpp are linked into the exe directly).
struct Register {
  explicit Register(const Command& c);
};
const std::vector<Command>& Commands();

// Reports a usage error on stderr (with the command's usage) and returns kUsage.
int UsageError(const wchar_t* command, const std::wstring& message);

// Asks nothing: destructive commands require --yes; returns true when it is present,
// otherwise prints the refusal and the caller returns kUsage.
bool RequireYes(const Args& args, const wchar_t* command);

}  // namespace cli
