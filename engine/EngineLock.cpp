/*
 * Counts each thread's holds on the one recursive engine lock, so that EngineLockReleased can give
 * up as many as its thread has and later take the same number back.
 */
#include "engine/EngineLock.h"

namespace {

// The calling thread's holds on the engine lock (there is one engine lock).
thread_local int holdsOfThisThread = 0;

}  // namespace

void EngineMutex::lock() NO_THREAD_SAFETY_ANALYSIS {
    mutex_.lock();
    ++holdsOfThisThread;
}

void EngineMutex::unlock() NO_THREAD_SAFETY_ANALYSIS {
    --holdsOfThisThread;
    mutex_.unlock();
}

bool EngineMutex::try_lock() NO_THREAD_SAFETY_ANALYSIS {
    if (!mutex_.try_lock()) return false;
    ++holdsOfThisThread;
    return true;
}

int EngineMutex::HoldsOfThisThread() const { return holdsOfThisThread; }

EngineMutex& EngineLock() {
    static EngineMutex lock;
    return lock;
}

EngineLockReleased::EngineLockReleased() : holds_(EngineLock().HoldsOfThisThread()) {
    // The loop needs the saved count because each unlock lowers the live one; 3 holds take three
    // unlocks, 0 takes none.
    for (int i = 0; i < holds_; ++i) EngineLock().unlock();
}

EngineLockReleased::~EngineLockReleased() {
    for (int i = 0; i < holds_; ++i) EngineLock().lock();
}
