// Measures the ragdoll's part of a frame for each character, on the character's own ragdoll
// with physics skinning as the game runs it: the world's advance by one 60 Hz frame in 10
// sub-steps, the pre-step, the post-step and the skinning from the physics pose, each alone,
// and the whole character update while the body falls and tumbles, once it rests, and with
// interface obstacles in the world.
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
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
const char* const kCharacters[] = {"Pip", "Bramble", "Nova"};

struct Scene {
    Renderer renderer;
    DesktopEngine engine{nullptr};
    MouseData mouse;
    std::unique_ptr<Character> character;
    Ragdoll* ragdoll = nullptr;

    Scene(const std::string& name, int obstacles) {
        renderer.SetScreenSize(1280, 1024);
        renderer.ComputeViewMatrix();
        engine.animationStep = kStep;
        engine.physicsSkinning = true;
        const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
        // A copy, so that the benchmark never writes into the data folder.
        const std::string copy =
            std::filesystem::temp_directory_path().string() + "/glim-physicsbench-" + name + ".xml";
        std::filesystem::copy_file(folder + "XML/Ragdoll.xml", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        character = std::make_unique<Character>(NarrowToWide(folder + "Model/" + name + ".x"),
                                                NarrowToWide(folder + "XML/Animation.xml"),
                                                NarrowToWide(copy), 0.0f, 0.0f, 0.0f);
        std::filesystem::remove(copy);
        character->taskbarHeight = 0.0f;
        ragdoll = character->ragdoll.get();
        renderer.UpdateView();
        for (int i = 0; i < obstacles; ++i) {
            ObstacleRegion region;
            region.width = 120.0f;
            region.height = 80.0f;
            ragdoll->AddObstacle(100 + i, {region}, true, {});
            ragdoll->MoveObstacle(
                100 + i, {80.0f + 90.0f * (i % 10), 120.0f + 60.0f * (i / 10), 0.0f}, true, false);
        }
        Frame();
        // Let go from half a screen up.
        ragdoll->Activate();
        for (platform::RigidBody* body : ragdoll->bodies)
            body->SetPosition(body->Position() + platform::Vector3(0.0f, 40.0f, 0.0f));
    }
    // One engine frame of the character: the world, its update, the camera.
    void Frame() {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        if (character->physicsOn) ragdoll->StepWorld(static_cast<float>(kStep));
        character->Update(kStep, renderer.world);
        character->mesh->EnsureSkinned();  // as the drawing does
        renderer.UpdateCamera();
    }
};

std::string Label(const Scene& scene, const std::string& name) {
    return name + ", " + std::to_string(scene.ragdoll->bodies.size()) + " bodies";
}

// The whole frame while the body falls and tumbles: the scene starts again every 2 s.
void BM_FallingCharacterFrame(benchmark::State& state) {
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
    state.SetLabel(Label(*scene, name));
}
BENCHMARK(BM_FallingCharacterFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 20}})
    ->ArgNames({"character", "obstacles"})
    ->Unit(benchmark::kMicrosecond);

// The whole frame once the body lies on the floor (before it gets up).
void BM_RestingCharacterFrame(benchmark::State& state) {
    const std::string name = kCharacters[state.range(0)];
    Scene scene(name, 0);
    for (int i = 0; i < 60; ++i) scene.Frame();
    for (auto _ : state) {
        scene.Frame();
        // Keep it lying: no landing, no recovery.
        scene.ragdoll->restTime = 0.0f;
    }
    state.SetLabel(Label(scene, name));
}
BENCHMARK(BM_RestingCharacterFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The parts alone, on a falling body.
enum Part { kWorld, kPreStep, kPostStep, kSkinning };

void BM_FramePart(benchmark::State& state) {
    const std::string name = kCharacters[state.range(0)];
    Scene scene(name, 0);
    for (int i = 0; i < 10; ++i) scene.Frame();
    const platform::Matrix4 world = scene.renderer.world;
    if (state.range(1) == kPreStep) {
        // The pre-step's work is the pull of a held body toward the pointer.
        scene.ragdoll->pickedBody = 1;
        scene.ragdoll->dragging = true;
        scene.mouse.pickDirection = {0.1f, 0.1f, 1.0f};
        scene.mouse.hitDistance = 1300.0f;
    }
    for (auto _ : state) {
        switch (state.range(1)) {
            case kWorld:
                scene.ragdoll->StepWorld(static_cast<float>(kStep));
                break;
            case kPreStep:
                scene.ragdoll->PreStep();
                break;
            case kPostStep:
                scene.ragdoll->PostStep();
                scene.character->mesh->UpdateTransforms2(world);
                break;
            case kSkinning:
                // Held or thrown the animation stands still: this is the skinning alone.
                scene.character->mesh->Advance(kStep);
                scene.character->mesh->EnsureSkinned();
                break;
        }
    }
    static const char* const kParts[] = {"world advance", "pre-step with a held body", "post-step",
                                         "skinning from the physics pose"};
    state.SetLabel(Label(scene, name) + ": " + kParts[state.range(1)]);
}
BENCHMARK(BM_FramePart)
    ->ArgsProduct({{0, 1, 2}, {kWorld, kPreStep, kPostStep, kSkinning}})
    ->ArgNames({"character", "part"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    OpenDebugLogAt(std::filesystem::temp_directory_path().string() + "/glim-physicsbench.log");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseDebugLog();
    return 0;
}
