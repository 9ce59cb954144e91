#pragma once
// Small helpers the native tests share: UTF-8 of scanned names, and the output of a reference
// tool run through the shell.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline std::string U8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) out += (char)c;
    else if (c < 0x800) out += (char)(0xC0 | (c >> 6)), out += (char)(0x80 | (c & 63));
    else if (c < 0x10000) out += (char)(0xE0 | (c >> 12)), out += (char)(0x80 | ((c >> 6) & 63)), out += (char)(0x80 | (c & 63));
    else out += (char)(0xF0 | (c >> 18)), out += (char)(0x80 | ((c >> 12) & 63)), out += (char)(0x80 | ((c >> 6) & 63)), out += (char)(0x80 | (c & 63));
  }
  return out;
}

inline std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
