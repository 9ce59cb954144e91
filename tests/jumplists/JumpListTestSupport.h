#pragma once
// Shared set-up of the jump-list tests: the environment, a scratch users folder with one account,
// and reading the rows back from the tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Environment.h"
#include "app/Handles.h"
#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "i18n/Messages.h"
#include "jumplists/JumpListFixtures.h"
#include "jumplists/nogui_JumpLists.h"

namespace jltest {

inline void EnsureEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  DetectEnvironment();
  // The catalogue is not loaded in tests; give "unknown" a text so it can be told apart.
  if (MESSAGE_UNKNOWN.empty()) MESSAGE_UNKNOWN = L"(unknown application)";
}

inline std::vector<TJumpListNode> Rows(TVirtualDrawTree& tree) {
  std::vector<TJumpListNode> rows;
  tree.ForEach([&](TVirtualNode* n) {
    if (auto* d = tree.GetNodeData<TJumpListNode>(n)) rows.push_back(*d);
  });
  return rows;
}

inline const TJumpListNode* FindRow(const std::vector<TJumpListNode>& rows, const std::wstring& object) {
  for (const auto& r : rows)
    if (r.OpenedObject == object) return &r;
  return nullptr;
}

inline size_t CountRows(const std::vector<TJumpListNode>& rows, const std::wstring& object) {
  size_t n = 0;
  for (const auto& r : rows) n += r.OpenedObject == object ? 1 : 0;
  return n;
}

// A users folder in a scratch directory with the account "alice" and her two jump-list folders.
class ScratchAccount {
 public:
  ScratchAccount() : com_(COINIT_APARTMENTTHREADED) {
    EnsureEnvironment();
    users_ = dir_.path() + L"\\Users";
    Roaming = users_ + L"\\alice\\AppData\\Roaming\\";
    Recent = Roaming + L"Microsoft\\Windows\\Recent\\";
    Lists = Recent + L"AutomaticDestinations\\";
    SHCreateDirectoryExW(nullptr, Lists.c_str(), nullptr);
    oldUsers_ = UsersFolder();
    SetUsersFolderForTests(users_);
  }
  ~ScratchAccount() { SetUsersFolderForTests(oldUsers_); }

  std::wstring ListFile(const std::wstring& appId) const { return Lists + appId + L".automaticDestinations-ms"; }
  bool AddList(const std::wstring& appId, uint32_t version, const std::vector<jlfix::DestEntry>& entries) const {
    return jlfix::WriteJumpListFile(ListFile(appId), jlfix::BuildDestList(version, entries));
  }
  bool AddLink(const std::wstring& name, const std::wstring& target) const {
    return jlfix::WriteShortcut(Recent + name + L".lnk", target);
  }
  const std::wstring& Scratch() const { return dir_.path(); }

  std::wstring Roaming, Recent, Lists;

 private:
  ComScope com_;
  testing_support::ScratchDir dir_;
  std::wstring users_, oldUsers_;
};

}  // namespace jltest
