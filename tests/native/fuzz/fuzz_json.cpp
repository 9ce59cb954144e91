// The JSON reader of the browsers' JSON files (logins.json) and the cutting of one array item
// out of the original bytes. Besides not crashing: every value's byte span lies inside its
// parent's, a refusal says why, and cutting an item leaves a document that reads again with
// that array one item shorter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "browserdata/nogui_JsonTokenizer.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void CheckSpans(const TJsonValue& v, size_t begin, size_t end) {
  Require(begin <= v.Begin && v.Begin < v.End && v.End <= end, "a value's span lies outside its parent's");
  for (const auto& m : v.Members) CheckSpans(m.Value, v.Begin, v.End);
  for (const auto& i : v.Items) CheckSpans(i, v.Begin, v.End);
}

// Where an array sits: member or item indexes from the document down.
using Path = std::vector<size_t>;

void FindArrays(const TJsonValue& v, Path& path, std::vector<Path>& out) {
  if (out.size() >= 16) return;
  if (v.Type == TJsonValue::Kind::Array && !v.Items.empty()) out.push_back(path);
  for (size_t i = 0; i < v.Members.size(); ++i) {
    path.push_back(i);
    FindArrays(v.Members[i].Value, path, out);
    path.pop_back();
  }
  for (size_t i = 0; i < v.Items.size(); ++i) {
    path.push_back(i);
    FindArrays(v.Items[i], path, out);
    path.pop_back();
  }
}

const TJsonValue* At(const TJsonValue& doc, const Path& path) {
  const TJsonValue* v = &doc;
  for (size_t i : path) {
    if (v->Type == TJsonValue::Kind::Object && i < v->Members.size()) v = &v->Members[i].Value;
    else if (v->Type == TJsonValue::Kind::Array && i < v->Items.size()) v = &v->Items[i];
    else return nullptr;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TJsonValue doc;
  std::string error;
  if (!ParseJson(bytes, doc, error)) {
    Require(!error.empty(), "a refusal without a reason");
    return 0;
  }
  CheckSpans(doc, 0, size);
  std::vector<Path> arrays;
  Path path;
  FindArrays(doc, path, arrays);
  for (const Path& p : arrays) {
    const TJsonValue* arr = At(doc, p);
    Require(arr && arr->Type == TJsonValue::Kind::Array, "an array found once is found again");
    size_t n = arr->Items.size();
    for (size_t i = 0; i < n && i < 4; ++i) {
      std::string cut = RemoveJsonArrayItem(bytes, *arr, i);
      TJsonValue again;
      std::string why;
      Require(ParseJson(cut, again, why), "cutting an item leaves a document that does not read");
      const TJsonValue* shorter = At(again, p);
      Require(shorter && shorter->Type == TJsonValue::Kind::Array && shorter->Items.size() == n - 1,
              "cutting an item does not leave the array one item shorter");
    }
  }
  return 0;
}
