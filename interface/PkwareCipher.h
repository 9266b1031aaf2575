#pragma once
// The traditional PKWARE stream cipher of ZIP entries: three 32-bit keys updated by every
// plain byte. Each entry starts from the password's keys and a 12-byte encryption header.
#include <cstddef>
#include <cstdint>
#include <string_view>

class PkwareCipher {
  public:
    static constexpr std::size_t kHeaderSize = 12;

    explicit PkwareCipher(std::string_view password);

    std::uint8_t Encrypt(std::uint8_t plain);
    std::uint8_t Decrypt(std::uint8_t cipher);
    void Encrypt(std::uint8_t* bytes, std::size_t count);
    void Decrypt(std::uint8_t* bytes, std::size_t count);

  private:
    std::uint8_t KeyStreamByte() const;
    void UpdateKeys(std::uint8_t plain);

    std::uint32_t keys_[3];
};
