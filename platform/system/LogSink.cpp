/*
 * Holds one sink pointer for the whole process in an atomic, so threads may install and log
 * concurrently.
 */
#include "platform/system/LogSink.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<LogSink> installedSink{nullptr};

}  // namespace

void SetLogSink(LogSink sink) { installedSink.store(sink); }

void Log(std::string_view text) {
    if (LogSink sink = installedSink.load()) sink(text);
}

}  // namespace platform
