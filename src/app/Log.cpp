#include "app/Log.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace {
std::mutex g_sinkMutex;
LogSink g_sink;
}  // namespace

void Log(std::wstring_view line) {
  std::wstring text(line);
  OutputDebugStringW(text.c_str());
  LogSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    sink = g_sink;
  }
  if (sink) sink(text);
}

LogSink SetLogSinkForTests(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  LogSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}
