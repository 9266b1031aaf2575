#pragma once
// Textures on the device: a plain one (a skin picture) and a cube map (the environment).
// Made and released with the device current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The pixels of a plain texture's file, BGRA top row first: a DDS of the supported formats or
// a PNG, told apart by the file's first bytes (PictureSize.h). Needs no device. False with
// *error set when the file cannot be used.
bool ReadTexturePicture(const std::string& path, int* width, int* height,
                        std::vector<std::uint8_t>* bgra, std::string* error);

class Texture {
  public:
    // BGRA, top row first.
    static std::shared_ptr<Texture> FromPixels(int width, int height,
                                               const std::vector<std::uint8_t>& bgra);
    // The file read by ReadTexturePicture. Null with *error set when it cannot be used.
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
