#pragma once
// While a run goes on, what loading left behind is handed back now and then: the allocator's
// free memory and the resident pages of library code that only loading ran (the shader
// compiler, the model importer, the toolkit's start). First a little after the run started,
// once its first frames have built the renderer's shaders; then every minute, for whatever
// later work (a pack, a dialog, a new shader) brought in and no longer uses. Engine thread: a
// source of the default main context that this thread iterates.
#include <glib.h>

class RunMemoryRelease {
  public:
    RunMemoryRelease();
    ~RunMemoryRelease();
    RunMemoryRelease(const RunMemoryRelease&) = delete;
    RunMemoryRelease& operator=(const RunMemoryRelease&) = delete;

  private:
    static gboolean Release(gpointer self);
    void Arm(guint seconds);

    GSource* source_ = nullptr;
    bool first_ = true;
};
