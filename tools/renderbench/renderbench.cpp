// Renders N frames of each character at its render size without any display and prints the
// time per frame split into draw (until the device is done), read-back and the copy into a
// window-sized picture, with the character's own update (matrix passes and skinning) beside
// them, the processor time of a whole frame (all threads), the character's triangles, then the
// process's peak memory. The wall times suffer when other work shares the machine; the
// processor time much less. A second line splits the drawing's processor time: in the draw
// calls (the software rasteriser shades vertices, sets triangles up and sorts them into tiles
// there) and in the flush that follows (it rasterises and runs the fragment program). Where the
// device counts its pipeline's work, a third line per character gives per drawn frame the
// vertices shaded, the triangles into and out of the clipper (the rasteriser culls back faces
// after it), the fragment program's invocations (the software rasteriser counts 16 for each 4x4
// block it shades, however little of it a triangle covers) and the fragments that passed the
// depth test, beside the pixels the picture shows.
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
#include "engine/EngineLock.h"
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

// The device's own counts of the work a frame's drawing took.
class PipelineCounts {
  public:
    static constexpr GLenum kTargets[] = {
        GL_VERTEX_SHADER_INVOCATIONS, GL_CLIPPING_INPUT_PRIMITIVES, GL_CLIPPING_OUTPUT_PRIMITIVES,
        GL_FRAGMENT_SHADER_INVOCATIONS, GL_SAMPLES_PASSED};
    static constexpr int kCount = sizeof kTargets / sizeof kTargets[0];

    PipelineCounts() {
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        for (GLint i = 0; i < extensions; ++i) {
            const auto* name =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
            if (name && !std::strcmp(name, "GL_ARB_pipeline_statistics_query")) available_ = true;
        }
        if (available_) glGenQueries(kCount, queries_);
    }
    ~PipelineCounts() {
        if (available_) glDeleteQueries(kCount, queries_);
    }
    bool Available() const { return available_; }
    void Begin() {
        if (!available_) return;
        for (int i = 0; i < kCount; ++i) glBeginQuery(kTargets[i], queries_[i]);
    }
    void End() {
        if (!available_) return;
        for (int i = 0; i < kCount; ++i) {
            glEndQuery(kTargets[i]);
            GLuint64 value = 0;
            glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &value);
            sums_[i] += double(value);
        }
    }
    double Sum(int i) const { return sums_[i]; }
    void Reset() {
        for (double& sum : sums_) sum = 0.0;
    }

  private:
    bool available_ = false;
    GLuint queries_[kCount] = {};
    double sums_[kCount] = {};
};

// Drawn pixels of the picture: only they have alpha, the cleared background has none.
long ShownPixels(const std::vector<std::uint8_t>& bgra) {
    long count = 0;
    for (std::size_t i = 3; i < bgra.size(); i += 4) count += bgra[i] != 0;
    return count;
}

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
    PipelineCounts counts;
    double shown = 0.0;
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
        counts.Reset();
        shown = 0.0;
        double callsCpu = 0.0, flushCpu = 0.0;
        const double cpuStart = ProcessCpuMilliseconds();
        EngineLockGuard hold(EngineLock());  // the frames' hold
        for (int frame = 0; frame < frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            character.Update(1.0 / 60.0, renderer.world);
            renderer.UpdateCamera();
            const auto t0 = std::chrono::steady_clock::now();
            update += t0 - start;
            counts.Begin();
            const double cpuBeforeDraw = ProcessCpuMilliseconds();
            renderer.DrawFrame();
            const double cpuAfterCalls = ProcessCpuMilliseconds();
            counts.End();
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            callsCpu += cpuAfterCalls - cpuBeforeDraw;
            flushCpu += ProcessCpuMilliseconds() - cpuAfterCalls;
            renderer.ReadBack();
            const auto t2 = std::chrono::steady_clock::now();
            renderer.BlitToWindow();
            const auto t3 = std::chrono::steady_clock::now();
            draw += t1 - t0;
            read += t2 - t1;
            copy += t3 - t2;
            shown += double(ShownPixels(window.pixels));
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
        std::printf("%-8s drawing's cpu ms per frame: %.3f in the draw calls, %.3f in the flush\n",
                    entry.name, callsCpu / n, flushCpu / n);
        if (counts.Available()) {
            std::printf(
                "%-8s per frame: %.0f vertices shaded, %.0f triangles into the clipper, %.0f out, "
                "%.0f fragment invocations (%.0f 4x4 blocks), %.0f passed depth, %.0f pixels "
                "shown\n",
                entry.name, counts.Sum(0) / n, counts.Sum(1) / n, counts.Sum(2) / n,
                counts.Sum(3) / n, counts.Sum(3) / n / 16.0, counts.Sum(4) / n, shown / n);
        }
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
