/*
 * Shared console plumbing for the commands. Args::Parse sorts an argument list into flags, valued
 * options and positionals, checked against sets the command declares, and the getters read them
 * back. JsonLine builds one JSON object in a string as keys are added, and Print hands it, with a
 * newline, to Out, which writes raw UTF-8 bytes to stdout and flushes. Register objects push
 * commands into a process-wide list during static initialisation; Commands exposes that list and
 * UsageError searches it to print a command's usage.
 */
#include "cli/Cli.h"

#include <windows.h>

#include <cstdio>

#include "app/Str.h"

namespace cli {

bool Args::Parse(const std::vector<std::wstring>& argv, const std::set<std::wstring>& flags,
                 const std::set<std::wstring>& valued, std::wstring& error) {
  // Parse adds to the members and never clears them, so a second call on the same Args keeps the
  // results of the first.
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::wstring& a = argv[i];
    // Only arguments longer than two characters that start with "--" are options, so a bare "--"
    // or "-x" becomes a positional argument.
    if (a.size() > 2 && a.rfind(L"--", 0) == 0) {
      std::wstring name = a, value;
      bool inlineValue = false;
      size_t eq = a.find(L'=');
      if (eq != std::wstring::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inlineValue = true;
      }
      // A flag written with "=" falls through to the valued check and, unless it is also valued,
      // is refused as unknown: "--yes=1" gives "unknown option --yes".
      if (flags.count(name) && !inlineValue) {
        flags_.insert(name);
      } else if (valued.count(name)) {
        if (!inlineValue) {
          if (i + 1 >= argv.size()) {
            error = L"option " + name + L" needs a value";
            return false;
          }
          // The next argument is taken as the value even when it starts with "--": "--user
          // --all-users" sets --user to "--all-users".
          value = argv[++i];
        }
        values_.emplace(name, value);
      } else {
        error = L"unknown option " + name;
        return false;
      }
    } else {
      positional_.push_back(a);
    }
  }
  return true;
}

std::wstring Args::Value(const std::wstring& opt, const std::wstring& fallback) const {
  auto it = values_.find(opt);
  return it == values_.end() ? fallback : it->second;
}

std::vector<std::wstring> Args::Values(const std::wstring& opt) const {
  std::vector<std::wstring> out;
  // A multimap keeps equal keys in insertion order, so repeated options come back in the order
  // they were given.
  auto range = values_.equal_range(opt);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

void JsonLine::Key(const char* key) {
  // body_ starts as "{", so a size above 1 means a key is already present:
  // Add("a",1).Add("b",true) builds {"a":1,"b":true once Str adds the closing brace.
  if (body_.size() > 1) body_ += ',';
  body_ += str::JsonString(str::Utf8ToWide(key));
  body_ += ':';
}

JsonLine& JsonLine::Add(const char* key, const std::wstring& value) {
  Key(key);
  body_ += str::JsonString(value);
  return *this;
}
JsonLine& JsonLine::Add(const char* key, int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}
JsonLine& JsonLine::Add(const char* key, uint64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}
JsonLine& JsonLine::Add(const char* key, double value) {
  Key(key);
  char buf[64];
  // Seventeen significant digits are enough for the printed text to read back as the same double.
  snprintf(buf, sizeof buf, "%.17g", value);
  body_ += buf;
  return *this;
}
JsonLine& JsonLine::Add(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}
JsonLine& JsonLine::AddNull(const char* key) {
  Key(key);
  body_ += "null";
  return *this;
}
JsonLine& JsonLine::AddRaw(const char* key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}
void JsonLine::Print() const { Out(Str() + "\n"); }

void Out(const std::string& utf8) {
  fwrite(utf8.data(), 1, utf8.size(), stdout);
  fflush(stdout);
}

void Err(const std::wstring& text) {
  std::string s = str::WideToUtf8(text) + "\n";
  fwrite(s.data(), 1, s.size(), stderr);
  fflush(stderr);
}

std::string JsonArray(const std::vector<std::wstring>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) s += ',';
    s += str::JsonString(items[i]);
  }
  return s + "]";
}

std::wstring IsoUtcFromFileTime(uint64_t ft) {
  if (ft == 0) return {};
  // The 64-bit tick count is split into the low and high DWORDs that FILETIME expects.
  FILETIME f{(DWORD)ft, (DWORD)(ft >> 32)};
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&f, &st)) return {};
  wchar_t buf[40];
  swprintf(buf, 40, L"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
           st.wSecond, st.wMilliseconds);
  return buf;
}

static std::vector<Command>& Registry() {
  // A function-local static is built on first use, so Register constructors in other files can add
  // to it during static initialisation whatever order those files are initialised in.
  static std::vector<Command> commands;
  return commands;
}

Register::Register(const Command& c) { Registry().push_back(c); }
const std::vector<Command>& Commands() { return Registry(); }

int UsageError(const wchar_t* command, const std::wstring& message) {
  Err(std::wstring(L"lumentra-cli ") + command + L": " + message);
  // Only the command whose name equals the given one has its usage printed; an unregistered name
  // prints just the message.
  for (const Command& c : Commands())
    if (std::wstring(c.name) == command) Err(c.usage);
  return kUsage;
}

bool RequireYes(const Args& args, const wchar_t* command) {
  if (args.Has(L"--yes")) return true;
  Err(std::wstring(L"lumentra-cli ") + command + L": this changes data on the machine; add --yes to go ahead");
  return false;
}

}  // namespace cli
