#pragma once
// One of the game's characters loaded from the built data folder as the engine holds it,
// without a display: the renderer's screen 1280 x 1024 with its view, physics skinning on and
// no taskbar.
#include <memory>
#include <string>

class Character;
class DesktopEngine;
class Renderer;

// Null when the character does not load with a ragdoll.
std::unique_ptr<Character> LoadGameCharacter(const std::string& name, Renderer& renderer,
                                             DesktopEngine& engine);
