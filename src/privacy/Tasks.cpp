#include "privacy/Tasks.h"

#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <vector>

#include "app/Handles.h"
#include "app/Log.h"
#include "app/Str.h"

namespace {

// {0F87369F-A4E5-4CFC-BD3E-73E6154572DD}
const CLSID kClsidTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), (UINT)s.size())) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }
  BSTR* put() { SysFreeString(b_); b_ = nullptr; return &b_; }
  std::wstring str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

void LogDenied(const std::wstring& name) {
  Log(L"** Tasks: access to task \"" + name + L"\" denied; the task may be damaged");
}

// Connected service with the start folder open.
struct TaskSession {
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  bool Open(const std::wstring& rootFolder) {
    if (FAILED(CoCreateInstance(kClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                __uuidof(ITaskService), service.put_void())))
      return false;
    VARIANT e = Empty();
    if (FAILED(service->Connect(e, e, e, e))) return false;
    Bstr rootPath(rootFolder);
    return SUCCEEDED(service->GetFolder(rootPath.get(), root.put()));
  }
};

// The tasks of one folder, hidden ones included. Where the service cannot enumerate (some
// implementations answer E_NOTIMPL from the collection's Count), the task is looked up by its
// name instead; that lookup ignores case, and the name it reports may be the one asked for.
std::vector<ComPtr<IRegisteredTask>> TasksNamed(ITaskFolder* folder, const std::wstring& name, bool exact) {
  std::vector<ComPtr<IRegisteredTask>> found;
  const std::wstring want = exact ? name : str::Upper(str::Trim(name));
  ComPtr<IRegisteredTaskCollection> tasks;
  LONG count = 0;
  if (SUCCEEDED(folder->GetTasks(TASK_ENUM_HIDDEN, tasks.put())) && tasks && SUCCEEDED(tasks->get_Count(&count))) {
    for (LONG i = 1; i <= count; ++i) {
      VARIANT index = Empty();
      index.vt = VT_I4;
      index.lVal = i;
      ComPtr<IRegisteredTask> task;
      if (FAILED(tasks->get_Item(index, task.put())) || !task) continue;
      Bstr taskName;
      if (FAILED(task->get_Name(taskName.put()))) {
        LogDenied(L"#" + str::IntToStr(i));
        continue;
      }
      std::wstring have = exact ? taskName.str() : str::Upper(str::Trim(taskName.str()));
      if (have == want) {
        found.push_back(task);
        break;
      }
    }
    return found;
  }
  Bstr lookup(exact ? name : str::Trim(name));
  ComPtr<IRegisteredTask> task;
  if (SUCCEEDED(folder->GetTask(lookup.get(), task.put())) && task) {
    Bstr taskName;
    if (SUCCEEDED(task->get_Name(taskName.put()))) {
      std::wstring have = exact ? taskName.str() : str::Upper(str::Trim(taskName.str()));
      // The lookup ignores case; the exact search must not.
      if (have == want) found.push_back(task);
    }
  }
  return found;
}

std::vector<ComPtr<ITaskFolder>> SubFolders(ITaskFolder* folder) {
  std::vector<ComPtr<ITaskFolder>> out;
  ComPtr<ITaskFolderCollection> folders;
  if (FAILED(folder->GetFolders(0, folders.put())) || !folders) return out;
  LONG count = 0;
  folders->get_Count(&count);
  for (LONG i = 1; i <= count; ++i) {
    VARIANT index = Empty();
    index.vt = VT_I4;
    index.lVal = i;
    ComPtr<ITaskFolder> sub;
    if (SUCCEEDED(folders->get_Item(index, sub.put())) && sub) out.push_back(sub);
  }
  return out;
}

bool FindStatus(ITaskFolder* folder, const std::wstring& name, bool& enable) {
  for (auto& task : TasksNamed(folder, name, false)) {
    VARIANT_BOOL on = VARIANT_FALSE;
    if (FAILED(task->get_Enabled(&on))) {
      LogDenied(name);
      continue;
    }
    enable = on != VARIANT_FALSE;
    return true;
  }
  for (auto& sub : SubFolders(folder))
    if (FindStatus(sub.get(), name, enable)) return true;
  return false;
}

bool StoredEnabled(ITaskFolder* folder, const std::wstring& name, bool& enabled) {
  Bstr lookup(name);
  ComPtr<IRegisteredTask> task;
  VARIANT_BOOL on = VARIANT_FALSE;
  if (FAILED(folder->GetTask(lookup.get(), task.put())) || !task || FAILED(task->get_Enabled(&on))) return false;
  enabled = on != VARIANT_FALSE;
  return true;
}

// The registered task's own switch is tried first; where it does not stick, the definition is
// changed and registered again with its own principal (the portable way).
bool SetEnabled(ITaskFolder* folder, IRegisteredTask* task, const std::wstring& name, bool enable) {
  bool stored = !enable;
  if (SUCCEEDED(task->put_Enabled(enable ? VARIANT_TRUE : VARIANT_FALSE)) && StoredEnabled(folder, name, stored) &&
      stored == enable)
    return true;
  ComPtr<ITaskDefinition> def;
  ComPtr<ITaskSettings> settings;
  if (FAILED(task->get_Definition(def.put())) || !def || FAILED(def->get_Settings(settings.put())) || !settings ||
      FAILED(settings->put_Enabled(enable ? VARIANT_TRUE : VARIANT_FALSE)))
    return false;
  TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
  VARIANT user = Empty();
  Bstr userId;
  ComPtr<IPrincipal> principal;
  if (SUCCEEDED(def->get_Principal(principal.put())) && principal) {
    principal->get_LogonType(&logon);
    if (SUCCEEDED(principal->get_UserId(userId.put())) && !userId.str().empty()) {
      user.vt = VT_BSTR;
      user.bstrVal = userId.get();
    }
  }
  Bstr path(name);
  ComPtr<IRegisteredTask> updated;
  VARIANT e = Empty();
  if (FAILED(folder->RegisterTaskDefinition(path.get(), def.get(), TASK_UPDATE, user, e, logon, e, updated.put())))
    return false;
  return StoredEnabled(folder, name, stored) && stored == enable;
}

// Sets the task in this folder, or else walks every subfolder so that a name present in several
// of them is set in each. The answer is that of the last subfolder visited, so on a tree where
// the task sits in an earlier folder it is false although the task was set: callers that must
// know read the state back (GetTaskStatus) instead of trusting it.
bool EnableIn(ITaskFolder* folder, const std::wstring& name, bool enable) {
  auto tasks = TasksNamed(folder, name, true);
  if (!tasks.empty()) {
    if (SetEnabled(folder, tasks[0].get(), name, enable)) return true;
    LogDenied(name);
    return false;
  }
  bool result = false;
  for (auto& sub : SubFolders(folder)) result = EnableIn(sub.get(), name, enable);
  return result;
}

}  // namespace

bool TTasks::GetTaskStatus(const std::wstring& name, bool& Enable) {
  ComScope com;
  if (!com.ok()) return false;
  TaskSession session;
  if (!session.Open(RootFolder)) {
    Log(L"** Tasks: the task service cannot be opened");
    return false;
  }
  return FindStatus(session.root.get(), name, Enable);
}

bool TTasks::EnableDisableTask(const std::wstring& name, bool Enable) {
  ComScope com;
  if (!com.ok()) return false;
  TaskSession session;
  if (!session.Open(RootFolder)) {
    Log(L"** Tasks: the task service cannot be opened");
    return false;
  }
  return EnableIn(session.root.get(), name, Enable);
}
