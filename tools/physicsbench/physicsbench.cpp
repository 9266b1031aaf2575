// Measures the ragdoll's part of a frame: the world's advance by one 60 Hz frame in 10
// sub-steps, the pre-step and the post-step, for each character, while the body falls and
// tumbles, once it rests, and with interface obstacles in the world.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MouseData.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
const char* const kCharacters[] = {"Pip", "Bramble", "Nova"};

struct Scene {
    Renderer renderer;
    DesktopEngine engine{nullptr};
    MouseData mouse;
    std::unique_ptr<Character> character;
    std::unique_ptr<Ragdoll> ragdoll;

    explicit Scene(const std::string& name, int obstacles) {
        renderer.SetScreenSize(1024, 768);
        renderer.ComputeViewMatrix();
        engine.animationStep = kStep;
        const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
        character = std::make_unique<Character>(NarrowToWide(folder + "Model/" + name + ".x"), L"",
                                                L"", 0.0f, 0.0f, 0.0f);
        character->position = {0.0f, 20.0f, -30.0f};
        Pose();
        // A copy, so that the benchmark never writes into the data folder.
        const std::string copy =
            std::filesystem::temp_directory_path().string() + "/glim-physicsbench-" + name + ".xml";
        std::filesystem::copy_file(folder + "XML/Ragdoll.xml", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ragdoll = std::make_unique<Ragdoll>(character.get(), NarrowToWide(copy));
        std::filesystem::remove(copy);
        for (int i = 0; i < obstacles; ++i) {
            ObstacleRegion region;
            region.width = 120.0f;
            region.height = 80.0f;
            ragdoll->AddObstacle(100 + i, {region}, true, {});
            ragdoll->MoveObstacle(
                100 + i, {80.0f + 90.0f * (i % 10), 120.0f + 60.0f * (i / 10), 0.0f}, true, false);
        }
        Frame();
        ragdoll->Activate();
    }
    void Pose() {
        character->mesh->SetRootTranslation(character->position.x, character->position.y,
                                            character->position.z);
        character->mesh->UpdateTransforms(renderer.world);
    }
    void Frame() {
        if (character->physicsOn) ragdoll->StepWorld(kStep);
        ragdoll->PreStep();
        Pose();
        ragdoll->PostStep();
        character->mesh->UpdateTransforms2(renderer.world);
    }
};

// Falling and tumbling: the world restarts every two seconds.
void BM_FallingRagdollFrame(benchmark::State& state) {
    const std::string name = kCharacters[state.range(0)];
    auto scene = std::make_unique<Scene>(name, static_cast<int>(state.range(1)));
    int frames = 0;
    for (auto _ : state) {
        scene->Frame();
        if (++frames == 120) {
            state.PauseTiming();
            scene = std::make_unique<Scene>(name, static_cast<int>(state.range(1)));
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.SetLabel(name + ", " + std::to_string(scene->ragdoll->bodies.size()) + " bodies");
}
BENCHMARK(BM_FallingRagdollFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 20}})
    ->ArgNames({"character", "obstacles"})
    ->Unit(benchmark::kMicrosecond);

// At rest on the floor.
void BM_RestingRagdollFrame(benchmark::State& state) {
    Scene scene(kCharacters[state.range(0)], 0);
    for (int i = 0; i < 300; ++i) scene.Frame();
    for (auto _ : state) scene.Frame();
    state.SetLabel(kCharacters[state.range(0)]);
}
BENCHMARK(BM_RestingRagdollFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The world's advance alone.
void BM_WorldAdvance(benchmark::State& state) {
    Scene scene("Pip", 0);
    for (auto _ : state) scene.ragdoll->StepWorld(kStep);
}
BENCHMARK(BM_WorldAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    OpenDebugLogAt(std::filesystem::temp_directory_path().string() + "/glim-physicsbench.log");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseDebugLog();
    return 0;
}
