#pragma once
// Textures on the device: a plain one (a skin picture) and a cube map (the environment).
// Made and released with the device current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Texture {
  public:
    // BGRA, top row first.
    static std::shared_ptr<Texture> FromPixels(int width, int height,
                                               const std::vector<std::uint8_t>& bgra);
    // A .dds of the supported formats, or any picture the image library reads (PNG, JPEG,
    // BMP, TGA...). Null with *error set when the file cannot be used.
    static std::shared_ptr<Texture> FromFile(const std::string& path, std::string* error);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    unsigned Id() const { return id_; }

  private:
    Texture() = default;
    unsigned id_ = 0;
};

class CubeTexture {
  public:
    // A .dds cube map; null with *error set otherwise.
    static std::shared_ptr<CubeTexture> FromFile(const std::string& path, std::string* error);
    ~CubeTexture();
    CubeTexture(const CubeTexture&) = delete;
    CubeTexture& operator=(const CubeTexture&) = delete;
    unsigned Id() const { return id_; }

  private:
    CubeTexture() = default;
    unsigned id_ = 0;
};

}  // namespace platform
