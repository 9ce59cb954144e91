/*
 * Tests TTasks against the real task scheduler. A scratch tree of task folders, holding tasks that
 * share one GUID-derived name, is registered through the COM task service, TTasks is pointed at
 * the tree's root, and the stored enabled state is read back folder by folder. ScratchTasks builds
 * the tree in its constructor and removes it in its destructor, so a ComScope must be alive around
 * it. The second test fixes which folder's result EnableDisableTask returns when only some folders
 * hold the task.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>

#include "PrivacyTestSupport.h"
#include "app/Handles.h"
#include "privacy/Tasks.h"

namespace {

// Class id passed to CoCreateInstance to obtain ITaskService.
const CLSID kClsidTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

// A VT_EMPTY variant, used for the optional arguments of Connect, CreateFolder and
// RegisterTaskDefinition.
VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// Scratch task folders below one scratch root, a task of the same name in some of them, removed
// at the end. Folders are given parents first ("\\B" before "\\B\\Deeper").
struct TaskFolderSpec {
  const wchar_t* Path;
  bool HasTask;
};

class ScratchTasks {
 public:
  // In the default tree \B holds no task and \B\Deeper does, so a search must go down into
  // subfolders to find both tasks.
  explicit ScratchTasks(std::vector<TaskFolderSpec> folders = {{L"\\A", true}, {L"\\B", false}, {L"\\B\\Deeper", true}})
      : folders_(std::move(folders)) {
    GUID g;
    CoCreateGuid(&g);
    wchar_t buf[64];
    StringFromGUID2(g, buf, 64);
    // StringFromGUID2 writes "{xxxxxxxx-xxxx-...}". substr(1, 8) takes the first group of hex
    // digits after the brace and substr(10, 4) takes the second, so separate runs get different
    // roots and task names.
    root_ = L"\\LumentraTests-" + std::wstring(buf).substr(1, 8);
    name_ = L"LM Appraiser " + std::wstring(buf).substr(10, 4);
    // On any early return ok_ stays false. Tests check ok() rather than failing inside the
    // constructor.
    if (FAILED(CoCreateInstance(kClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                service_.put_void())))
      return;
    VARIANT e = Empty();
    if (FAILED(service_->Connect(e, e, e, e))) return;
    ComPtr<ITaskFolder> top;
    BSTR slash = SysAllocString(L"\\");
    service_->GetFolder(slash, top.put());
    SysFreeString(slash);
    if (!top) return;
    // Folders one level at a time: not every task service creates missing parents.
    ok_ = MakeFolder(top.get(), root_);
    // Chained with && so that the first failure stops all further creation. Parents come first
    // because the specs list them first.
    for (const auto& f : folders_) ok_ = ok_ && MakeFolder(top.get(), root_ + f.Path);
    for (const auto& f : folders_)
      if (f.HasTask) ok_ = ok_ && AddTask(top.get(), root_ + f.Path);
  }
  // Tasks are deleted first, then folders, deepest first: folders_ is walked backwards and the
  // root (empty sub) comes last, because a task folder can't be deleted while it holds tasks or
  // subfolders. DeleteTask is tried in every folder, and failures are ignored.
  ~ScratchTasks() {
    if (!service_) return;
    std::vector<std::wstring> subs;
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) subs.push_back(it->Path);
    subs.push_back(L"");
    for (const auto& sub : subs) {
      ComPtr<ITaskFolder> f;
      BSTR path = SysAllocString((root_ + sub).c_str());
      if (SUCCEEDED(service_->GetFolder(path, f.put())) && f) {
        BSTR n = SysAllocString(name_.c_str());
        f->DeleteTask(n, 0);
        SysFreeString(n);
      }
      SysFreeString(path);
    }
    ComPtr<ITaskFolder> top;
    BSTR slash = SysAllocString(L"\\");
    service_->GetFolder(slash, top.put());
    SysFreeString(slash);
    if (!top) return;
    for (const auto& sub : subs) {
      BSTR path = SysAllocString((root_ + sub).c_str());
      top->DeleteFolder(path, 0);
      SysFreeString(path);
    }
  }
  bool ok() const { return ok_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& root() const { return root_; }
  // Names of the direct subfolders of a scratch folder in the order the service lists them.
  std::vector<std::wstring> SubfolderNames(const std::wstring& sub) {
    std::vector<std::wstring> out;
    ComPtr<ITaskFolder> f;
    BSTR path = SysAllocString((root_ + sub).c_str());
    HRESULT hr = service_->GetFolder(path, f.put());
    SysFreeString(path);
    ComPtr<ITaskFolderCollection> list;
    LONG count = 0;
    if (FAILED(hr) || !f || FAILED(f->GetFolders(0, list.put())) || !list || FAILED(list->get_Count(&count))) return out;
    // The collection is indexed from 1, so with count 2 the items are 1 and 2.
    for (LONG i = 1; i <= count; ++i) {
      VARIANT index = Empty();
      index.vt = VT_I4;
      index.lVal = i;
      ComPtr<ITaskFolder> one;
      BSTR n = nullptr;
      if (SUCCEEDED(list->get_Item(index, one.put())) && one && SUCCEEDED(one->get_Name(&n))) {
        out.push_back(n);
        SysFreeString(n);
      }
    }
    return out;
  }
  // The stored state of the task in one of the scratch folders.
  int StoredEnabled(const wchar_t* sub) {
    ComPtr<ITaskFolder> f;
    BSTR path = SysAllocString((root_ + sub).c_str());
    HRESULT hr = service_->GetFolder(path, f.put());
    SysFreeString(path);
    if (FAILED(hr) || !f) return -1;
    ComPtr<IRegisteredTask> t;
    BSTR n = SysAllocString(name_.c_str());
    hr = f->GetTask(n, t.put());
    SysFreeString(n);
    VARIANT_BOOL on = VARIANT_FALSE;
    if (FAILED(hr) || !t || FAILED(t->get_Enabled(&on))) return -1;
    return on != VARIANT_FALSE;
  }

 private:
  bool MakeFolder(ITaskFolder* top, const std::wstring& folderPath) {
    ComPtr<ITaskFolder> folder;
    BSTR path = SysAllocString(folderPath.c_str());
    VARIANT e = Empty();
    HRESULT hr = top->CreateFolder(path, e, folder.put());
    SysFreeString(path);
    // The failure is reported with its HRESULT in hex but doesn't stop the test; the return value
    // feeds ok_.
    if (FAILED(hr)) ADD_FAILURE() << "CreateFolder " << std::hex << hr;
    return SUCCEEDED(hr);
  }
  bool AddTask(ITaskFolder* top, const std::wstring& folderPath) {
    ComPtr<ITaskFolder> folder;
    BSTR path = SysAllocString(folderPath.c_str());
    VARIANT e = Empty();
    HRESULT hr = top->GetFolder(path, folder.put());
    SysFreeString(path);
    if (FAILED(hr) || !folder) {
      ADD_FAILURE() << "GetFolder " << std::hex << hr;
      return false;
    }
    ComPtr<ITaskDefinition> def;
    if (FAILED(service_->NewTask(0, def.put())) || !def) return false;
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> exec;
    if (FAILED(def->get_Actions(actions.put())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.put())) ||
        FAILED(action->QueryInterface(__uuidof(IExecAction), exec.put_void())))
      return false;
    // Registration only needs a valid action; these tests never run the task.
    BSTR exe = SysAllocString(L"C:\\windows\\system32\\cmd.exe");
    exec->put_Path(exe);
    SysFreeString(exe);
    BSTR n = SysAllocString(name_.c_str());
    ComPtr<IRegisteredTask> reg;
    // TASK_CREATE_OR_UPDATE with an interactive-token logon registers the task for the current
    // user without a password.
    hr = folder->RegisterTaskDefinition(n, def.get(), TASK_CREATE_OR_UPDATE, e, e, TASK_LOGON_INTERACTIVE_TOKEN, e,
                                        reg.put());
    SysFreeString(n);
    if (FAILED(hr)) ADD_FAILURE() << "RegisterTaskDefinition " << std::hex << hr;
    return SUCCEEDED(hr);
  }

  std::vector<TaskFolderSpec> folders_;
  ComPtr<ITaskService> service_;
  std::wstring root_, name_;
  bool ok_ = false;
};

TEST(Tasks, FindsDisablesAndEnablesInEveryFolder) {
  ComScope com;
  ScratchTasks scratch;
  ASSERT_TRUE(scratch.ok()) << "the task service could not register the scratch tasks";
  TTasks tasks(scratch.root());
  bool enable = false;
  // The search ignores case and surrounding blanks.
  ASSERT_TRUE(tasks.GetTaskStatus(L"  " + str::Lower(scratch.name()) + L" ", enable));
  EXPECT_TRUE(enable);
  // A name with an extra character is not found. The next call shows that such a name also changes
  // nothing: \A stays enabled.
  EXPECT_FALSE(tasks.GetTaskStatus(scratch.name() + L"x", enable));

  EXPECT_FALSE(tasks.EnableDisableTask(scratch.name() + L"x", false));
  EXPECT_EQ(scratch.StoredEnabled(L"\\A"), 1);

  // Both folders of the scratch root hold the task (B in its subfolder): the answer is true.
  ASSERT_TRUE(tasks.EnableDisableTask(scratch.name(), false));
  EXPECT_EQ(scratch.StoredEnabled(L"\\A"), 0);
  EXPECT_EQ(scratch.StoredEnabled(L"\\B\\Deeper"), 0) << "a task of that name in another folder is set too";
  ASSERT_TRUE(tasks.GetTaskStatus(scratch.name(), enable));
  EXPECT_FALSE(enable);

  ASSERT_TRUE(tasks.EnableDisableTask(scratch.name(), true));
  EXPECT_EQ(scratch.StoredEnabled(L"\\A"), 1);
  EXPECT_EQ(scratch.StoredEnabled(L"\\B\\Deeper"), 1);
}

// The answer is that of the last folder walked: a tree whose last folder lacks the task answers
// false although the task was set. Two mirrored trees make sure both answers are seen whatever
// order the service lists its folders in.
TEST(Tasks, EnableDisableAnswersForTheLastFolder) {
  ComScope com;
  ScratchTasks first({{L"\\P", true}, {L"\\Q", false}});
  ScratchTasks second({{L"\\P", false}, {L"\\Q", true}});
  ASSERT_TRUE(first.ok() && second.ok());
  std::vector<bool> answers;
  for (ScratchTasks* s : {&first, &second}) {
    // The order the service lists P and Q in decides which folder is walked last. The expected
    // answer is whether that last folder holds the task.
    std::vector<std::wstring> order = s->SubfolderNames(L"");
    ASSERT_EQ(order.size(), 2u);
    const wchar_t* withTask = s == &first ? L"P" : L"Q";
    TTasks tasks(s->root());
    bool answer = tasks.EnableDisableTask(s->name(), false);
    EXPECT_EQ(answer, order.back() == withTask) << str::WideToUtf8(order.back());
    answers.push_back(answer);
    bool enable = true;
    ASSERT_TRUE(tasks.GetTaskStatus(s->name(), enable));
    EXPECT_FALSE(enable) << "the task was set whatever the answer";
  }
  // The trees mirror each other, so exactly one of them ends on the folder with the task, and the
  // two answers must differ.
  EXPECT_NE(answers[0], answers[1]);
}

}  // namespace
