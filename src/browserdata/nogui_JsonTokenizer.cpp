#include "browserdata/nogui_JsonTokenizer.h"

#include <utility>

namespace {

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  bool Document(TJsonValue& out, std::string& error) {
    if (s_.size() >= 3 && (uint8_t)s_[0] == 0xEF && (uint8_t)s_[1] == 0xBB && (uint8_t)s_[2] == 0xBF) pos_ = 3;
    SkipWs();
    if (!Value(out, 0)) {
      error = error_ + " at byte " + std::to_string(pos_);
      return false;
    }
    SkipWs();
    if (pos_ != s_.size()) {
      error = "text after the document at byte " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  static constexpr int kMaxDepth = 200;

  void SkipWs() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }
  bool Value(TJsonValue& v, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    if (pos_ >= s_.size()) return Fail("unexpected end");
    v.Begin = pos_;
    char c = s_[pos_];
    bool ok;
    if (c == '{') ok = Object(v, depth);
    else if (c == '[') ok = Array(v, depth);
    else if (c == '"') {
      v.Type = TJsonValue::Kind::String;
      ok = String(v.Text);
    } else if (c == '-' || (c >= '0' && c <= '9')) ok = Number(v);
    else ok = Literal(v);
    v.End = pos_;
    return ok;
  }
  bool Literal(TJsonValue& v) {
    for (auto [word, kind] : {std::pair<std::string_view, TJsonValue::Kind>{"true", TJsonValue::Kind::Bool},
                              {"false", TJsonValue::Kind::Bool},
                              {"null", TJsonValue::Kind::Null}}) {
      if (s_.substr(pos_, word.size()) == word) {
        v.Type = kind;
        v.Text = std::string(word);
        pos_ += word.size();
        return true;
      }
    }
    return Fail("unexpected character");
  }
  bool Digits() {
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  bool Number(TJsonValue& v) {
    size_t start = pos_;
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') ++pos_;
    else if (!Digits()) return Fail("bad number");
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!Digits()) return Fail("bad number");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!Digits()) return Fail("bad number");
    }
    v.Type = TJsonValue::Kind::Number;
    v.Text = std::string(s_.substr(start, pos_ - start));
    return true;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += (char)cp;
    else if (cp < 0x800) {
      out += (char)(0xC0 | (cp >> 6));
      out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += (char)(0xE0 | (cp >> 12));
      out += (char)(0x80 | ((cp >> 6) & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    } else {
      out += (char)(0xF0 | (cp >> 18));
      out += (char)(0x80 | ((cp >> 12) & 0x3F));
      out += (char)(0x80 | ((cp >> 6) & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(uint32_t& v) {
    if (s_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= (uint32_t)(c - '0');
      else if (c >= 'a' && c <= 'f') v |= (uint32_t)(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= (uint32_t)(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool String(std::string& out) {
    ++pos_;  // opening quote
    out.clear();
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if ((uint8_t)c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) break;
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!Hex4(cp)) return Fail("bad \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
            size_t save = pos_;
            pos_ += 2;
            uint32_t lo;
            if (Hex4(lo) && lo >= 0xDC00 && lo <= 0xDFFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            else pos_ = save;
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          AppendUtf8(out, cp);
          break;
        }
        default: return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Array(TJsonValue& v, int depth) {
    v.Type = TJsonValue::Kind::Array;
    ++pos_;
    SkipWs();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipWs();
      v.Items.emplace_back();
      if (!Value(v.Items.back(), depth + 1)) return false;
      SkipWs();
      if (pos_ >= s_.size()) return Fail("unterminated array");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected , or ]");
    }
  }
  bool Object(TJsonValue& v, int depth) {
    v.Type = TJsonValue::Kind::Object;
    ++pos_;
    SkipWs();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipWs();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!String(key)) return false;
      SkipWs();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected :");
      ++pos_;
      SkipWs();
      v.Members.push_back(TJsonMember{std::move(key), TJsonValue()});
      if (!Value(v.Members.back().Value, depth + 1)) return false;
      SkipWs();
      if (pos_ >= s_.size()) return Fail("unterminated object");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected , or }");
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

const TJsonValue* TJsonValue::Member(std::string_view key) const {
  for (auto& m : Members)
    if (m.Key == key) return &m.Value;
  return nullptr;
}

bool ParseJson(std::string_view bytes, TJsonValue& out, std::string& error) {
  out = TJsonValue();
  return Parser(bytes).Document(out, error);
}

std::string RemoveJsonArrayItem(std::string_view bytes, const TJsonValue& arr, size_t index) {
  const auto& items = arr.Items;
  if (index >= items.size()) return std::string(bytes);
  size_t from = items[index].Begin, to = items[index].End;
  if (index + 1 < items.size()) {
    // Up to and including the comma that follows (blanks before it belong to the entry's end).
    size_t p = to;
    while (p < items[index + 1].Begin && bytes[p] != ',') ++p;
    to = p + 1;
  } else if (index > 0) {
    // The last entry takes the comma in front of it with it, so no comma is left before "]".
    size_t p = from;
    while (p > items[index - 1].End && bytes[p - 1] != ',') --p;
    from = p - 1;
  }
  std::string out;
  out.reserve(bytes.size());
  out.append(bytes.substr(0, from));
  out.append(bytes.substr(to));
  return out;
}
