// Cost of one frame in the layered windows: the desktop window's colour-key picture and an
// interface window's per-pixel alpha picture, on the display in $DISPLAY (with or without a
// compositor running there).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/DebugLog.h"
#include "platform/graphics/Surface.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace platform;

WindowHandle MakeWindow(LayeredKind kind, int size) {
    // The static initialiser registers the class on the first call only. Google Benchmark may
    // enter a benchmark function several times, and both benchmarks share this helper.
    static bool registered = RegisterWindowClass({"WindowBench", nullptr, false});
    (void)registered;
    WindowCreateParams params{"WindowBench", "", WindowKind::Popup, kind, true};
    params.x = 50, params.y = 50, params.width = size, params.height = size;
    WindowHandle window = CreateWindow(params);
    ShowWindow(window, true);
    return window;
}

// A white square with a dark disc in the middle, like a character on the colour key.
std::vector<uint32_t> Silhouette(int size) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, 0xFFFFFFFF);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // For size 280 the centre is (140, 140) and the radius 93.3, so (140, 47) at distance
            // 93 turns dark and (140, 46) stays white.
            if (std::hypot(x - size / 2.0, y - size / 2.0) < size / 3.0)
                pixels[y * size + x] = 0xFF402010;
        }
    }
    return pixels;
}

void PresentColourKeyFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    WindowHandle window = MakeWindow(LayeredKind::ColourKey, size);
    // The key equals the RGB part of Silhouette's white background, and the disc's 0x402010
    // differs from it.
    SetLayeredAttributes(window, 0xFFFFFF, 255);
    std::vector<uint32_t> pixels = Silhouette(size);
    for (auto _ : state) {
        PresentPixels(window, reinterpret_cast<unsigned char*>(pixels.data()), size, size,
                      size * 4);
        // Draining the queue inside the timed loop counts event handling as part of the frame and
        // keeps messages from piling up between iterations.
        Message message;
        while (PeekMessage(&message)) DispatchMessage(message);
    }
    state.SetLabel(CompositorRunning() ? "composited" : "shaped");
    DestroyWindow(window);
}
// Doubling the side quadruples the pixels, from 78,400 to 313,600, which shows how the cost grows
// with area.
BENCHMARK(PresentColourKeyFrame)->Arg(280)->Arg(560)->Unit(benchmark::kMillisecond);

void UpdatePerPixelAlphaWindow(benchmark::State& state) {
    WindowHandle window = MakeWindow(LayeredKind::PerPixel, 300);
    auto surface = Surface::Create(300, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = surface->Row(y) + x * 4;
            // Dividing by 299, the last column, makes the ramp run from exactly 0 to 255.
            const uint8_t alpha = static_cast<uint8_t>(x * 255 / 299);
            // Colour at half of alpha never exceeds it, as premultiplied pixels require.
            p[0] = p[1] = p[2] = alpha / 2, p[3] = alpha;
        }
    }
    uint8_t alpha = 0;
    for (auto _ : state) {
        // The uint8_t wraps from 255 to 4, so consecutive frames always differ in alpha.
        UpdateLayeredWindow(window, 60, 60, 300, 200, *surface, 0, 0, alpha += 5);
        Message message;
        while (PeekMessage(&message)) DispatchMessage(message);
    }
    state.SetLabel(CompositorRunning() ? "composited" : "shaped");
    DestroyWindow(window);
}
BENCHMARK(UpdatePerPixelAlphaWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Discards log output, keeping disk writes out of the timings.
    OpenDebugLogAt("/dev/null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ShutdownWindowThread();
    return 0;
}
