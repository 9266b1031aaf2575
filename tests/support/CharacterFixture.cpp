#include "tests/support/CharacterFixture.h"

#include "characters/AnimatedMesh.h"
#include "engine/StringHelpers.h"

CharacterFixture::CharacterFixture(const std::string& name) {
    if (!renderer.InitDirect3D()) return;
    renderer.SetRenderScale(20.0f);
    renderer.SetScreenSize(1280, 1024);
    const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
    character = std::make_unique<Character>(
        NarrowToWide(folder + "Model/" + name + ".x"), NarrowToWide(folder + "XML/Animation.xml"),
        NarrowToWide(folder + "XML/Ragdoll.xml"), 0.0f, 40.0f, 50.0f);
    character->taskbarHeight = 0.0f;
    renderer.UpdateView();
    renderer.UpdateCamera();
    ready = character->mesh->controller != nullptr;
}

void CharacterFixture::Frame(double step) {
    character->Update(step, renderer.world);
    renderer.UpdateCamera();
}
