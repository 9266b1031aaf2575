#pragma once
// Base of the process-wide objects: making one publishes it in T::instance, destroying it
// clears the pointer. Readers must accept null before the object exists and after it is gone.
template <typename T>
class Singleton {
  public:
    static inline T* instance = nullptr;

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

  protected:
    Singleton() { instance = static_cast<T*>(this); }
    ~Singleton() {
        if (instance == static_cast<T*>(this)) instance = nullptr;
    }
};
