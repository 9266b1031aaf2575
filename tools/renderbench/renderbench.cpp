// Renders N frames of each character at its render size without any display and prints the
// time per frame split into draw (until the device is done), read-back and the copy into a
// window-sized picture, with the character's own update (matrix passes and skinning) beside
// them, the processor time of a whole frame (all threads), the character's triangles, then the
// process's peak memory. The wall times suffer when other work shares the machine; the
// processor time much less.
//
//   renderbench [--frames N] [--data FOLDER] [--model FILE] [--dump PREFIX]
//
// FOLDER is the data folder (default: the executable's folder + "Glimmerons/"); the renderer's
// resources are looked up from the working directory and the executable's folder. FILE stands
// in for a character whose own model is missing. With --dump, each character's last picture is
// written to PREFIX<name>.ppm, so that two builds' pictures can be compared pixel by pixel.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/render/GlApi.h"

namespace {

struct CharacterEntry {
    const char* name;
    float size;
};
// The launcher's characters and their sizes.
constexpr CharacterEntry kCharacters[] = {{"Pip", 20.0f}, {"Bramble", 28.0f}, {"Nova", 23.5f}};

// A window stand-in: the copy a paint makes of the picture.
class MemoryWindow : public RendererWindow {
  public:
    void ShowAtSize(int width, int height) override {
        pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    }
    void MoveTo(int, int) override {}
    void Present(const std::uint8_t* bgra, int width, int height, int stride,
                 const platform::PixelBox& changed) override {
        (void)height;
        for (int y = changed.top; y < changed.bottom; ++y) {
            std::memcpy(pixels.data() + (static_cast<std::size_t>(y) * width + changed.left) * 4,
                        bgra + y * stride + changed.left * 4,
                        static_cast<std::size_t>(changed.Width()) * 4);
        }
    }
    std::vector<std::uint8_t> pixels;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ProcessCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void WritePpm(const std::string& path, const std::vector<std::uint8_t>& bgra, int width,
              int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6 " << width << " " << height << " 255\n";
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const char rgb[3] = {char(bgra[i + 2]), char(bgra[i + 1]), char(bgra[i])};
        out.write(rgb, 3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 500;
    std::string dataFolder = GetExeDirectoryA() + "Glimmerons/";
    std::string standIn;
    std::string dumpPrefix;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--data")) dataFolder = argv[i + 1];
        if (!std::strcmp(argv[i], "--model")) standIn = argv[i + 1];
        if (!std::strcmp(argv[i], "--dump")) dumpPrefix = argv[i + 1];
    }
    Renderer renderer;
    if (!renderer.InitDirect3D()) {
        std::fprintf(stderr, "no render device\n");
        return 1;
    }
    std::printf("screen %dx%d, %d frames, effects %s\n", renderer.screenWidth,
                renderer.screenHeight, frames, renderer.effect ? "on" : "off (fixed function)");
    std::printf("%-8s %5s %10s %10s %10s %10s %10s %10s %10s\n", "character", "size", "draw ms",
                "read ms", "copy ms", "total ms", "update ms", "cpu ms", "triangles");
    for (const CharacterEntry& entry : kCharacters) {
        std::string model = dataFolder + entry.name + "/Model/" + entry.name + ".x";
        if (!std::filesystem::exists(model)) model = standIn;
        if (model.empty()) {
            std::printf("%-8s: model missing (give --model)\n", entry.name);
            continue;
        }
        renderer.SetRenderScale(entry.size);
        Character character(NarrowToWide(model), L"", L"", 0.0f, 0.0f, 0.0f);
        MemoryWindow window;
        renderer.SetWindow(&window);
        renderer.UpdateView();
        std::chrono::steady_clock::duration update{}, draw{}, read{}, copy{};
        const double cpuStart = ProcessCpuMilliseconds();
        for (int frame = 0; frame < frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            character.Update(1.0 / 60.0, renderer.world);
            renderer.UpdateCamera();
            const auto t0 = std::chrono::steady_clock::now();
            update += t0 - start;
            renderer.DrawFrame();
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            renderer.ReadBack();
            const auto t2 = std::chrono::steady_clock::now();
            renderer.BlitToWindow();
            const auto t3 = std::chrono::steady_clock::now();
            draw += t1 - t0;
            read += t2 - t1;
            copy += t3 - t2;
        }
        const double n = frames;
        const double cpu = ProcessCpuMilliseconds() - cpuStart;
        const MeshContainer* container =
            character.mesh ? character.mesh->FirstContainer() : nullptr;
        std::printf("%-8s %5d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10u\n", entry.name,
                    renderer.renderWidth, Milliseconds(draw) / n, Milliseconds(read) / n,
                    Milliseconds(copy) / n, Milliseconds(draw + read + copy) / n,
                    Milliseconds(update) / n, cpu / n,
                    container ? container->mesh.FaceCount() : 0u);
        if (!dumpPrefix.empty()) {
            WritePpm(dumpPrefix + entry.name + ".ppm", window.pixels, renderer.renderWidth,
                     renderer.renderHeight);
        }
        renderer.SetWindow(nullptr);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
