// Measures the animation side of a character's frame for each of the game's characters:
// the whole Character::Update (controller, matrix passes, skinning, segment choice) while
// one segment plays and while two blend, and the controller's advance alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
const char* const kCharacters[] = {"Pip", "Bramble", "Nova"};

struct Scene {
    Renderer renderer;
    std::unique_ptr<Character> character;

    explicit Scene(const std::string& name) {
        renderer.SetScreenSize(1024, 768);
        renderer.ComputeViewMatrix();
        const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
        character = std::make_unique<Character>(NarrowToWide(folder + "Model/" + name + ".x"),
                                                NarrowToWide(folder + "XML/Animation.xml"), L"",
                                                0.0f, 0.0f, 0.0f);
        character->Update(kStep, renderer.world);
    }
};

// Frames while the idle plays on one track.
void BM_UpdatePlaying(benchmark::State& state) {
    Scene scene(kCharacters[state.range(0)]);
    state.SetLabel(kCharacters[state.range(0)]);
    EngineLockGuard hold(EngineLock());  // the frames' hold
    for (auto _ : state) scene.character->Update(kStep, scene.renderer.world);
}

// Frames while both tracks are on: a request every 0.2 s keeps a blend running.
void BM_UpdateBlending(benchmark::State& state) {
    Scene scene(kCharacters[state.range(0)]);
    state.SetLabel(kCharacters[state.range(0)]);
    int frame = 0;
    EngineLockGuard hold(EngineLock());  // the frames' hold
    for (auto _ : state) {
        if (++frame % 12 == 0) scene.character->behavior->RequestAction(frame / 12 % 9);
        scene.character->Update(kStep, scene.renderer.world);
    }
}

// The controller alone, two tracks blending.
void BM_ControllerAdvance(benchmark::State& state) {
    Scene scene(kCharacters[state.range(0)]);
    state.SetLabel(kCharacters[state.range(0)]);
    platform::AnimationController& controller = *scene.character->mesh->controller;
    controller.SetTrackEnable(0, true);
    controller.SetTrackEnable(1, true);
    controller.SetTrackWeight(0, 0.5f);
    controller.SetTrackWeight(1, 0.5f);
    for (auto _ : state) controller.AdvanceTime(kStep);
}

BENCHMARK(BM_UpdatePlaying)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateBlending)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControllerAdvance)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
