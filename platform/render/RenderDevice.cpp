#include "platform/render/RenderDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <mutex>

#include "platform/render/GlApi.h"

namespace platform {
namespace {

// The surfaceless display is one per process and shared by every device; it stays
// initialised until the process ends (terminating it unloads the driver under other users).
std::mutex displayMutex;

// The software rasteriser would spread a picture this small over a thread per core; the
// hand-over between them costs more than it saves. Set before the driver first loads, and
// only when the user has not chosen a number.
void KeepRasteriserOnCallingThread() { setenv("LP_NUM_THREADS", "0", 0); }

EGLDisplay SurfacelessDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::Create(std::string* error) {
    std::lock_guard<std::mutex> lock(displayMutex);
    KeepRasteriserOnCallingThread();
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
        if (error) *error = "the EGL surfaceless platform is not available";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        if (error) *error = EglError("eglInitialize");
        return nullptr;
    }
    auto fail = [&](const std::string& message) -> std::unique_ptr<RenderDevice> {
        if (error) *error = message;
        return nullptr;
    };
    // The API binding belongs to the thread; the context keeps its API on other threads.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(EglError("eglBindAPI(OpenGL)"));
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        config = nullptr;  // a context without a config is fine for drawing into our own FBO
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR,
                                          EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail(EglError("creating an OpenGL 3.3 core context"));
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return fail(EglError("eglMakeCurrent without a surface"));
    }
    std::unique_ptr<RenderDevice> device(new RenderDevice);
    device->display_ = display;
    device->context_ = context;
    return device;
}

RenderDevice::~RenderDevice() {
    std::lock_guard<std::mutex> lock(displayMutex);
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
}

bool RenderDevice::MakeCurrent() {
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void RenderDevice::ReleaseCurrent() {
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

bool RenderDevice::IsCurrent() const { return eglGetCurrentContext() == context_; }

std::string RenderDevice::Description() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
}

}  // namespace platform
