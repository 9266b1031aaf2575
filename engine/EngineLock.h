#pragma once
// The one lock guarding everything both threads reach (engine flags, character, interface,
// catalogue, sound manager, mouse data). Recursive: the frame takes it again inside the loop's
// hold. The main thread never waits for the engine thread while holding it.
//
// Its rule: state changes are made under it, and nothing that waits for the user or for
// another thread is: a handler changes what it must, lets go of the lock (EngineLockReleased)
// and only then opens a message box, a popup menu or a dialog.
//
// What it guards is marked GUARDED_BY(EngineLock()), and what must be called with it held
// REQUIRES(EngineLock()) (ThreadSafety.h), so that clang's analysis checks them.
#include <mutex>

#include "engine/ThreadSafety.h"

class CAPABILITY("mutex") EngineMutex {
  public:
    void lock() ACQUIRE();
    void unlock() RELEASE();
    bool try_lock() TRY_ACQUIRE(true);
    // How many holds the calling thread has on the lock (0: it does not hold it).
    int HoldsOfThisThread() const;

  private:
    std::recursive_mutex mutex_;
};

EngineMutex& EngineLock();

// One hold of the engine lock for the life of the object.
class SCOPED_CAPABILITY EngineLockGuard {
  public:
    explicit EngineLockGuard(EngineMutex& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~EngineLockGuard() RELEASE() { lock_.unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

  private:
    EngineMutex& lock_;
};

// Lets go of every hold the calling thread has on the engine lock for the life of the object
// and takes them all back when it ends. Whatever the holder pointed at may have changed by then.
// Its holds are counted at run time, which the analysis cannot follow: to it, the lock stays
// held.
class EngineLockReleased {
  public:
    EngineLockReleased();
    ~EngineLockReleased();
    EngineLockReleased(const EngineLockReleased&) = delete;
    EngineLockReleased& operator=(const EngineLockReleased&) = delete;

  private:
    int holds_;
};
