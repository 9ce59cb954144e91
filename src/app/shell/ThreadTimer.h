#pragma once
// The thread timer: a non-visual component whose worker thread fires OnTimer on the GUI thread at
// a fixed interval. Ticks never overlap or queue up (the worker waits for each handler), and each
// cycle sleeps at least 10 ms.
#include <atomic>
#include <functional>
#include <memory>

#include "ui/Component.h"

class TTavoThreadTimer : public TComponent {
 public:
  TTavoThreadTimer(TComponent* owner, const std::wstring& name, int interval = 0);
  // Sets the stop flag and returns at once; a tick already on its way does not call OnTimer.
  ~TTavoThreadTimer() override;

  int Interval() const { return state_->interval.load(); }
  void SetInterval(int ms) { state_->interval = ms; }
  bool Enabled() const { return state_->enabled.load(); }
  void SetEnabled(bool e) { state_->enabled = e; }
  std::function<void(TComponent* sender)> OnTimer;

 private:
  // Shared with the worker, so that it stays valid after the component is gone.
  struct State {
    std::atomic<bool> stop{false};
    std::atomic<bool> enabled{false};
    std::atomic<int> interval{0};
    TTavoThreadTimer* timer = nullptr;   // read and cleared only on the GUI thread
  };
  static void Worker(std::shared_ptr<State> s);
  std::shared_ptr<State> state_;
};
