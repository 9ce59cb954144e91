#pragma once
// The program's only log channel: one debug-output line per call (OutputDebugStringW).
#include <functional>
#include <string_view>

void Log(std::wstring_view line);

// Tests may observe the exact lines of their own process (the debug-output buffer carries only
// ANSI text); production code never installs a sink. Returns the previous sink.
using LogSink = std::function<void(std::wstring_view)>;
LogSink SetLogSinkForTests(LogSink sink);
