#pragma once
// The off-screen OpenGL 3.3 core device: an EGL context on the surfaceless platform, with no
// display and no window. It is current on one thread at a time.
#include <memory>
#include <string>

namespace platform {

class RenderDevice {
  public:
    // Made and left current on the calling thread; null with *error set when it cannot be.
    static std::unique_ptr<RenderDevice> Create(std::string* error);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool MakeCurrent();
    void ReleaseCurrent();
    bool IsCurrent() const;
    // "OpenGL renderer string, version string"
    std::string Description() const;

  private:
    RenderDevice() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace platform
