#pragma once
// The one lock guarding everything both threads reach (engine flags, character, interface,
// catalogue, sound manager, mouse data). Recursive: the frame takes it again inside the loop's
// hold. The main thread never waits for the engine thread while holding it.
//
// Its rule: state changes are made under it, and nothing that waits for the user or for
// another thread is: a handler changes what it must, lets go of the lock (EngineLockReleased)
// and only then opens a message box, a popup menu or a dialog.
#include <mutex>

class EngineMutex {
  public:
    void lock();
    void unlock();
    bool try_lock();
    // How many holds the calling thread has on the lock (0: it does not hold it).
    int HoldsOfThisThread() const;

  private:
    std::recursive_mutex mutex_;
};

EngineMutex& EngineLock();

using EngineLockGuard = std::lock_guard<EngineMutex>;

// Lets go of every hold the calling thread has on the engine lock for the life of the object
// and takes them all back when it ends. Whatever the holder pointed at may have changed by then.
class EngineLockReleased {
  public:
    EngineLockReleased();
    ~EngineLockReleased();
    EngineLockReleased(const EngineLockReleased&) = delete;
    EngineLockReleased& operator=(const EngineLockReleased&) = delete;

  private:
    int holds_;
};
