/*
 * Each timer runs one detached worker thread that calls OnTimer on the GUI thread through
 * Synchronize. The worker holds the shared State, so it can still run safely after the component
 * is gone. The destructor only sets stop and clears the back pointer.
 */
#include "app/shell/ThreadTimer.h"

#include <windows.h>
#include <mmsystem.h>

#include <thread>

#include "ui/Synchronize.h"

TTavoThreadTimer::TTavoThreadTimer(TComponent* owner, const std::wstring& name, int interval)
    : TComponent(owner, L"TTavoThreadTimer", name), state_(std::make_shared<State>()) {
  InitSynchronize();
  state_->interval = interval;
  state_->timer = this;
  Publish(L"Interval", [this] { return std::to_wstring(Interval()); },
          [this](const std::wstring& v) { SetInterval(_wtoi(v.c_str())); });
  std::thread(Worker, state_).detach();
}

TTavoThreadTimer::~TTavoThreadTimer() {
  state_->stop = true;
  state_->timer = nullptr;
}

void TTavoThreadTimer::Worker(std::shared_ptr<State> s) {
  while (!s->stop) {
    DWORD t0 = timeGetTime();
    if (s->enabled) {
      Synchronize([&s] {
        // On the GUI thread: the component may have been destroyed meanwhile.
        TTavoThreadTimer* t = s->timer;
        if (!s->stop && t && t->OnTimer) t->OnTimer(t);
      });
    }
    // The handler's time is taken out of the wait. With a 100 ms interval and a 30 ms tick the
    // worker sleeps 70 ms; when a tick runs as long as the interval or longer, it still sleeps 10
    // ms.
    int wait = s->interval - static_cast<int>(timeGetTime() - t0);
    if (wait < 10) wait = 10;
    Sleep(static_cast<DWORD>(wait));
  }
}
