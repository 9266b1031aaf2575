/*
 * Loads a character into a renderer and an engine that the caller owns, setting the screen, the
 * view matrix and the physics switch before the character is built.
 */
#include "tests/support/CharacterScene.h"

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

std::unique_ptr<Character> LoadGameCharacter(const std::string& name, Renderer& renderer,
                                             DesktopEngine& engine) {
    renderer.SetScreenSize(1280, 1024);
    renderer.ComputeViewMatrix();
    engine.physicsSkinning = true;
    const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
    auto character = std::make_unique<Character>(
        NarrowToWide(folder + "Model/" + name + ".x"), NarrowToWide(folder + "XML/Animation.xml"),
        NarrowToWide(folder + "XML/Ragdoll.xml"), 0.0f, 0.0f, 0.0f);
    // The settings made above on the renderer and the engine stay in place when null is returned.
    if (!character->ragdoll) return nullptr;
    character->taskbarHeight = 0.0f;
    renderer.UpdateView();
    return character;
}
