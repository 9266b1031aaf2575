/*
 * Encrypts and decrypts bytes by XOR with a key stream drawn from three running keys. Each byte's
 * plain value changes the keys for the next, so an object must process its bytes in order, and one
 * object cannot serve two streams.
 */
#include "interface/PkwareCipher.h"

#include <zlib.h>

namespace {

std::uint32_t Crc32Step(std::uint32_t crc, std::uint8_t byte) {
    static const z_crc_t* const table = get_crc_table();
    return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

PkwareCipher::PkwareCipher(std::string_view password) : keys_{0x12345678, 0x23456789, 0x34567890} {
    for (char c : password) UpdateKeys(static_cast<std::uint8_t>(c));
}

// Depends on keys_[2] alone: 0x34567890 gives temp 0x7892, and 0x7892 * 0x7893 shifted right by 8
// ends in 0xAB.
std::uint8_t PkwareCipher::KeyStreamByte() const {
    const std::uint32_t temp = (keys_[2] | 2) & 0xFFFF;
    return static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
}

// The order matters: each key is mixed from the one updated just before it.
void PkwareCipher::UpdateKeys(std::uint8_t plain) {
    keys_[0] = Crc32Step(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = Crc32Step(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t PkwareCipher::Encrypt(std::uint8_t plain) {
    const std::uint8_t cipher = plain ^ KeyStreamByte();
    UpdateKeys(plain);
    return cipher;
}

std::uint8_t PkwareCipher::Decrypt(std::uint8_t cipher) {
    const std::uint8_t plain = cipher ^ KeyStreamByte();
    // The keys take the decrypted byte, as Encrypt fed them the plain one; otherwise the streams
    // would part.
    UpdateKeys(plain);
    return plain;
}

void PkwareCipher::Encrypt(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = Encrypt(bytes[i]);
}

void PkwareCipher::Decrypt(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = Decrypt(bytes[i]);
}
