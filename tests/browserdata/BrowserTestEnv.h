#pragma once
// Shared set-up of the browser-data reader tests: a scratch users folder with accounts, the
// temporary folder pointed into the scratch folder, message texts that name their identifier,
// and small helpers for fixture files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "gen_browser_fixtures.h"
#include "i18n/Messages.h"
#include "ui/VirtualTree.h"

class BrowserTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTemp_ = AppContext().UserTempFolder;
    AppContext().UserTempFolder = scratch_ / L"temp";
    CreateDirectoryW(AppContext().UserTempFolder.c_str(), nullptr);
    users_ = scratch_ / L"Users";
    CreateDirectoryW(users_.c_str(), nullptr);
    SetUsersFolderForTests(users_);
    ResetMessageCatalogueForTests();
    static const std::map<std::wstring, std::wstring> kTexts = {
        {L"MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA", L"%1 entries %2=%3"},
        {L"MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA1", L"%2=%3"},
        {L"MESSAGE_WEBFORMDATA_TYP_AUTOFILL_DATA", L"%1: %2"},
        {L"MESSAGE_WEBFORMDATA_TYP_LOGIN_DATA", L"user %1"},
        {L"MESSAGE_BYTES", L"bytes"},
        {L"MESSAGE_WEBSITES_FF_BOOKMARK", L"[Bookmark]"},
    };
    FillMessageCatalogue([](const std::wstring& id) {
      auto it = kTexts.find(id);
      if (it != kTexts.end()) return it->second;
      // Other texts: the identifier without its common prefix, e.g. "TRANSITION_LINK".
      std::wstring t = id;
      for (const wchar_t* p : {L"MESSAGE_WEBVISITS_", L"MESSAGE_"})
        if (t.rfind(p, 0) == 0) return t.substr(wcslen(p));
      return t;
    });
  }
  void TearDown() override {
    AppContext().UserTempFolder = savedTemp_;
    SetUsersFolderForTests(L"C:\\Users");
    ResetMessageCatalogueForTests();
  }
  fixtures::TProfileLayout Account(const std::wstring& name) { return fixtures::LayoutFor(users_, name); }
  static std::string Bytes(const std::wstring& f) { return testing_support::ReadFileBytes(f); }
  // Names of the files in the temporary folder: every read removes its copies, so none stay.
  static std::vector<std::wstring> TempFiles() {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((AppContext().UserTempFolder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
  }
  template <typename T>
  static std::vector<T> Records(TVirtualDrawTree& tree) {
    std::vector<T> out;
    tree.ForEach([&](TVirtualNode* n) {
      if (auto* r = tree.GetNodeData<T>(n)) out.push_back(*r);
    });
    return out;
  }

  testing_support::ScratchDir scratch_;
  std::wstring users_;
  std::wstring savedTemp_;
};

inline bool Sql(const std::wstring& db, const std::string& sql) {
  bool ok = fixtures::Exec(db, sql);
  EXPECT_TRUE(ok) << sql;
  return ok;
}
