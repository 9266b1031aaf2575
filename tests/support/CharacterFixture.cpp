/*
 * Loads a character together with a renderer, steps the two frame by frame, and writes a small
 * quad character that can take a game character's place. Both constructors go through Create,
 * which gives up early when Direct3D does not start. The character pointer is then null and ready
 * stays false, so ready has to be checked before Frame, which uses the character without a test.
 */
#include "tests/support/CharacterFixture.h"

#include <filesystem>

#include "characters/AnimatedMesh.h"
#include "engine/EngineLock.h"
#include "engine/StringHelpers.h"
#include "tests/support/RenderFixtures.h"

CharacterFixture::CharacterFixture(const std::string& name) {
    const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
    Create(folder + "Model/" + name + ".x", folder + "XML/Animation.xml");
}

CharacterFixture::CharacterFixture(const std::string& modelPath,
                                   const std::string& animationXmlPath) {
    Create(modelPath, animationXmlPath);
}

void CharacterFixture::Create(const std::string& modelPath, const std::string& animationXmlPath) {
    if (!renderer.InitDirect3D()) return;
    renderer.SetRenderScale(20.0f);
    renderer.SetScreenSize(1280, 1024);
    // The ragdoll description beside the animation list: read when the character has one,
    // generated there otherwise (never into the working directory).
    const std::string ragdollPath =
        (std::filesystem::path(animationXmlPath).parent_path() / "Ragdoll.xml").string();
    character = std::make_unique<Character>(NarrowToWide(modelPath), NarrowToWide(animationXmlPath),
                                            NarrowToWide(ragdollPath), 0.0f, 40.0f, 50.0f);
    character->taskbarHeight = 0.0f;
    renderer.UpdateView();
    renderer.UpdateCamera();
    // A model without an animation controller leaves ready false even though the character exists.
    ready = character->mesh->controller != nullptr;
}

void CharacterFixture::Frame(double step) {
    // The guard lives to the end of the function, so the lock covers the camera's update as well.
    EngineLockGuard hold(EngineLock());  // the frame's hold
    character->Update(step, renderer.world);
    renderer.UpdateCamera();
}

std::string WriteQuadCharacter() {
    const std::string folder = MakeTempFolder("QuadCharacter");
    std::filesystem::create_directories(folder + "Model");
    std::filesystem::create_directories(folder + "XML");
    WriteFile(folder + "Model/Quad.x", FixtureModelText());
    // Both segments start at 0 and overlap: run covers the first half of the second that idle
    // covers, so the quad's single animation serves both. These paths suit the constructor that
    // takes two paths; the one taking a name looks only beside the executable.
    WriteFile(folder + "XML/Animation.xml",
              "<animations>"
              "<segment><segment_name>idle</segment_name><start_time>0</start_time>"
              "<end_time>1</end_time><transition_out_time>0.2</transition_out_time>"
              "<segment_type>idle</segment_type></segment>"
              "<segment><segment_name>run</segment_name><start_time>0</start_time>"
              "<end_time>0.5</end_time><transition_out_time>0.1</transition_out_time>"
              "<segment_type>run</segment_type></segment>"
              "</animations>");
    return folder;
}
