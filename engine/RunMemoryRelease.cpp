#include "engine/RunMemoryRelease.h"

#include "platform/system/HeapTrim.h"
#include "platform/system/LibraryPages.h"

namespace {

constexpr guint kFirstReleaseSeconds = 10;
constexpr guint kReleaseIntervalSeconds = 60;

}  // namespace

RunMemoryRelease::RunMemoryRelease() { Arm(kFirstReleaseSeconds); }

RunMemoryRelease::~RunMemoryRelease() {
    g_source_destroy(source_);
    g_source_unref(source_);
}

void RunMemoryRelease::Arm(guint seconds) {
    if (source_ != nullptr) {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    source_ = g_timeout_source_new_seconds(seconds);
    g_source_set_callback(source_, Release, this, nullptr);
    g_source_attach(source_, nullptr);
}

gboolean RunMemoryRelease::Release(gpointer self) {
    auto* release = static_cast<RunMemoryRelease*>(self);
    platform::ReleaseFreeHeap();
    // The first time everything: the frames' own code maps back in at once. Later only what
    // nothing used for a minute, so that the frames' code is not unmapped again each time.
    platform::ReleaseLibraryPages(release->first_ ? platform::LibraryPageRelease::kAll
                                                  : platform::LibraryPageRelease::kUntouched);
    if (!release->first_) return G_SOURCE_CONTINUE;
    release->first_ = false;
    release->Arm(kReleaseIntervalSeconds);
    return G_SOURCE_REMOVE;
}
