/*
 * Tries to create a RenderDevice, drops it at once and reports whether that worked, then makes the
 * caller's previous EGL context current again.
 */
#include "platform/render/DeviceProbe.h"

#include <EGL/egl.h>

#include "platform/render/RenderDevice.h"

namespace platform {

bool ProbeRenderDevice(std::string* whatIsMissing) {
    // The probe must not disturb a context that is current on this thread.
    const EGLContext previousContext = eglGetCurrentContext();
    const EGLDisplay previousDisplay = eglGetCurrentDisplay();
    std::string error;
    bool ok = false;
    {
        // The inner scope destroys the device before the previous context is restored, so its
        // teardown cannot follow the restore.
        std::unique_ptr<RenderDevice> device = RenderDevice::Create(&error);
        ok = device != nullptr;
    }
    if (previousContext != EGL_NO_CONTEXT) {
        eglMakeCurrent(previousDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, previousContext);
    }
    if (!ok && whatIsMissing) {
        *whatIsMissing = "An OpenGL 3.3 core device (EGL, Mesa) could not be made: " + error + ".";
    }
    return ok;
}

}  // namespace platform
