#pragma once
// One of the game's characters from the data folder beside the executable, with a renderer
// of a 1280 x 1024 screen and no taskbar, stood on its floor.
#include <memory>
#include <string>

#include "characters/Character.h"
#include "engine/Renderer.h"

struct CharacterFixture {
    explicit CharacterFixture(const std::string& name = "Pip");
    CharacterFixture(const std::string& modelPath, const std::string& animationXmlPath);
    // One engine frame: the character's update with the step, then the camera's.
    void Frame(double step);

    Renderer renderer;
    std::unique_ptr<Character> character;
    bool ready = false;  // the renderer and the model loaded

  private:
    void Create(const std::string& modelPath, const std::string& animationXmlPath);
};

// A small character folder in a fresh temporary folder: the skinned test quad (one second of
// animation) as "Model/Quad.x" and a list with "idle" (0..1 s) and "run" (0..0.5 s).
// Returns the folder, ending in "/".
std::string WriteQuadCharacter();
