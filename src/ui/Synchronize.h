#pragma once
// Running code on the GUI thread from a worker (the framework's synchronous call).
#include <functional>

// Call once on the GUI thread before any worker synchronises (the first thread timer or tool tip
// does it); creates the hidden message window that receives the calls.
void InitSynchronize();
// Runs `f` on the GUI thread and waits until it returned. On the GUI thread itself it runs at once.
// Returns false when the GUI thread's message window no longer exists (nothing ran).
bool Synchronize(const std::function<void()>& f);
