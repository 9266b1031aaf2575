#pragma once
// Base of the process-wide objects: making one publishes it in T::instance, destroying it
// clears the pointer. Readers must accept null before the object exists and after it is gone.
#include <type_traits>

template <typename T>
class Singleton {
  public:
    static inline T* instance = nullptr;

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

  protected:
    Singleton() { instance = Self(); }
    ~Singleton() {
        if (instance == Self()) instance = nullptr;
    }

  private:
    // The address of the T being built or torn down. A static_cast down to T is undefined
    // here, since no T exists yet (or any longer); this class is empty, and the ABI places an
    // empty base at offset 0 of the object that derives from it, so the addresses coincide.
    T* Self() {
        static_assert(std::is_empty_v<Singleton>, "must stay an empty base at offset 0");
        return reinterpret_cast<T*>(this);
    }
};
