#include "platform/audio/SystemAudioDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/LoopbackAudioDevice.h"
#include "platform/system/LogSink.h"
#include "platform/system/MonotonicClock.h"

namespace platform {
namespace {

// The sound libraries print every failed probe of a device on the terminal: without a sound
// card a page of errors. The first one goes to the log with our own line instead.
std::string& FirstAlsaError() {
    static std::string text;
    return text;
}

void KeepFirstAlsaError(const char*, int, const char*, int, const char* format, ...) {
    if (!FirstAlsaError().empty()) return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    FirstAlsaError() = text;
}

// Before the first device is opened: OpenAL reads its log level once, at its first use.
void QuietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(KeepFirstAlsaError);
        setenv("ALSOFT_LOGLEVEL", "0", 0);  // a level the user chose stays
    });
}

// The default device of the system's sound server or card.
class DefaultAudioDevice : public AudioDevice {
  public:
    static std::unique_ptr<AudioDevice> Open() {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (device == nullptr) return nullptr;
        ALCcontext* context = CreateContext(device, {ALC_FREQUENCY, kAudioSampleRate});
        if (context == nullptr) {
            alcCloseDevice(device);
            return nullptr;
        }
        return std::unique_ptr<AudioDevice>(new DefaultAudioDevice(device, context));
    }

  private:
    using AudioDevice::AudioDevice;
};

// OpenAL Soft picks its backend once per process, so its own null backend cannot be reached
// after the default device failed to open. In its place: a loopback device mixed by our own
// thread at the pace of the clock, into nothing.
class SilentAudioDevice : public LoopbackAudioDevice {
  public:
    static std::unique_ptr<AudioDevice> Open() {
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        if (!OpenHandles(&device, &context, nullptr)) return nullptr;
        return std::unique_ptr<AudioDevice>(new SilentAudioDevice(device, context));
    }

    ~SilentAudioDevice() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        mixer_.join();
    }

  private:
    static constexpr auto kPeriod = std::chrono::milliseconds(10);
    static constexpr std::size_t kChunkFrames = 1024;

    SilentAudioDevice(ALCdevice* device, ALCcontext* context)
        : LoopbackAudioDevice(device, context), mixer_([this] { MixInRealTime(); }) {}

    void MixInRealTime() {
        std::vector<float> scratch(kChunkFrames * kAudioChannels);
        const double start = MonotonicSeconds();
        std::uint64_t mixed = 0;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kPeriod, [this] { return stopping_; })) {
            auto due = std::uint64_t((MonotonicSeconds() - start) * kAudioSampleRate);
            // After a long stall (a suspended process) skip ahead rather than race.
            if (due > mixed + kAudioSampleRate) mixed = due - kAudioSampleRate;
            while (mixed < due) {
                std::size_t frames = std::min<std::uint64_t>(due - mixed, kChunkFrames);
                RenderInto(scratch.data(), frames);
                mixed += frames;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread mixer_;  // last: starts once everything above exists
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSystemAudioDevice() {
    QuietSoundLibraries();
    if (std::unique_ptr<AudioDevice> device = DefaultAudioDevice::Open()) return device;
    platform::Log("No sound device could be opened, the game plays silently" +
                  (FirstAlsaError().empty() ? std::string() : " (" + FirstAlsaError() + ")"));
    return SilentAudioDevice::Open();
}

}  // namespace platform
