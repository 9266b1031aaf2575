/*
 * Appends text and numbers to an array held inside the object, each call returning the object for
 * chaining. What does not fit is cut without any sign, so a caller that needs the whole text must
 * compare size() with the capacity. The stored length stays below Capacity and a zero follows the
 * last character, so c_str() can be used at any point.
 */
#pragma once
// Text building that is safe inside a signal handler: a fixed buffer, no allocation, no locale.
#include <cstddef>
#include <cstdint>

namespace platform {

template <std::size_t Capacity>
class SignalSafeText {
  public:
    SignalSafeText& Add(const char* text) {
        // The + 1 keeps a byte for the terminator: a capacity of 8 stores at most 7 characters. A
        // null text adds nothing.
        while (text != nullptr && *text != '\0' && length_ + 1 < Capacity)
            data_[length_++] = *text++;
        data_[length_] = '\0';
        return *this;
    }
    SignalSafeText& AddDecimal(long long value) {
        char digits[24];
        int count = 0;
        // Negating as unsigned also works for the smallest long long, whose magnitude does not fit
        // the signed type.
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        // Digits come out lowest first, 305 as 5, 0, 3, and AddReversed turns them round; the do
        // loop gives 0 its one digit.
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) Add("-");
        return AddReversed(digits, count);
    }
    SignalSafeText& AddHex(std::uintptr_t value) {
        char digits[2 * sizeof value];
        int count = 0;
        // Runs over the full width, so with 64-bit pointers 0x2a becomes 0x, fourteen zeros and
        // 2a.
        for (std::size_t i = 0; i < 2 * sizeof value; ++i, value >>= 4) {
            digits[count++] = "0123456789abcdef"[value & 0xF];
        }
        Add("0x");
        return AddReversed(digits, count);
    }
    void Clear() {
        length_ = 0;
        data_[0] = '\0';
    }

    const char* c_str() const { return data_; }
    std::size_t size() const { return length_; }

  private:
    SignalSafeText& AddReversed(const char* digits, int count) {
        while (count > 0 && length_ + 1 < Capacity) data_[length_++] = digits[--count];
        data_[length_] = '\0';
        return *this;
    }

    char data_[Capacity] = {};
    std::size_t length_ = 0;
};

}  // namespace platform
