#pragma once
// Scheduled-task access through the Task Scheduler 2.0 COM service: finding a task by name in
// any task folder, reading and changing its enabled state.
#include <string>

// The two operations the privacy settings need; the settings logic takes them through this
// interface so tests can stand in for a task service.
class ITaskAccess {
 public:
  virtual ~ITaskAccess() = default;
  // True when a task of that name (trimmed, any case) exists; Enable receives its state.
  virtual bool GetTaskStatus(const std::wstring& name, bool& Enable) = 0;
  // Sets every task of exactly that name (one per folder at most) to Enable. Returns the result
  // of the last folder visited, which need not be the one that held the task.
  virtual bool EnableDisableTask(const std::wstring& name, bool Enable) = 0;
};

class TTasks : public ITaskAccess {
 public:
  // Where the search starts: the root of the task tree; tests start in a scratch folder so that
  // the answer does not depend on the other folders of the machine.
  explicit TTasks(std::wstring rootFolder = L"\\") : RootFolder(std::move(rootFolder)) {}
  std::wstring RootFolder;
  bool GetTaskStatus(const std::wstring& name, bool& Enable) override;
  bool EnableDisableTask(const std::wstring& name, bool Enable) override;
};
