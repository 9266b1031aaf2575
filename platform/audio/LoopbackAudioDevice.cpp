/*
 * Opens an OpenAL device that has no hardware behind it and mixes on request. OpenHandles looks up
 * the extension's functions, checks the format and builds the context; Open wraps the two handles
 * in an object that owns them from then on. Render and RenderInto then pull samples through the
 * same function table.
 */
#include "platform/audio/LoopbackAudioDevice.h"

#include <AL/alext.h>

namespace platform {
namespace {

// Extension functions have to be fetched at run time, as the installed library may lack them.
struct LoopbackEntryPoints {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

const LoopbackEntryPoints& EntryPoints() {
    // Looked up once, on first use; initialising a static local is thread-safe.
    static const LoopbackEntryPoints points = [] {
        LoopbackEntryPoints p;
        // All three pointers stay null here, which OpenHandles reports as a failure.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return p;
        p.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        p.formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        p.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return p;
    }();
    return points;
}

bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

bool LoopbackAudioDevice::OpenHandles(ALCdevice** device, ALCcontext** context,
                                      std::string* error) {
    const LoopbackEntryPoints& points = EntryPoints();
    if (points.open == nullptr || points.formatSupported == nullptr || points.render == nullptr)
        return Fail(error, "OpenAL has no loopback device");
    ALCdevice* opened = points.open(nullptr);
    if (opened == nullptr) return Fail(error, "the loopback device did not open");
    // Asked before the context is made, since the attributes below demand exactly this format.
    if (!points.formatSupported(opened, kAudioSampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(opened);
        return Fail(error, "the loopback device cannot mix stereo floats at 44100 Hz");
    }
    // Exact samples: no limiter, no head-related filtering.
    ALCcontext* made =
        CreateContext(opened, {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT, ALC_FREQUENCY, kAudioSampleRate, ALC_HRTF_SOFT,
                               ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    // CreateContext leaves the device open when it fails, so it is closed here.
    if (made == nullptr) {
        alcCloseDevice(opened);
        return Fail(error, "the loopback device refused its context");
    }
    *device = opened;
    *context = made;
    // The handles are written on success only, and the caller must then destroy both.
    return true;
}

std::unique_ptr<LoopbackAudioDevice> LoopbackAudioDevice::Open(std::string* error) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (!OpenHandles(&device, &context, error)) return nullptr;
    // std::make_unique cannot reach the protected constructor.
    return std::unique_ptr<LoopbackAudioDevice>(new LoopbackAudioDevice(device, context));
}

void LoopbackAudioDevice::RenderInto(float* out, std::size_t frames) {
    // The pointer was checked in OpenHandles, before a device could exist. Each call continues
    // where the previous one ended.
    EntryPoints().render(Device(), out, ALCsizei(frames));
}

std::vector<float> LoopbackAudioDevice::Render(std::size_t frames) {
    // 441 frames, 10 ms of sound, take 882 floats.
    std::vector<float> samples(frames * kAudioChannels);
    RenderInto(samples.data(), frames);
    return samples;
}

}  // namespace platform
