#pragma once
// One of the game's characters from the data folder beside the executable, with a renderer
// of a 1280 x 1024 screen and no taskbar, stood on its floor.
#include <memory>
#include <string>

#include "characters/Character.h"
#include "engine/Renderer.h"

struct CharacterFixture {
    explicit CharacterFixture(const std::string& name = "Pip");
    // One engine frame: the character's update with the step, then the camera's.
    void Frame(double step);

    Renderer renderer;
    std::unique_ptr<Character> character;
    bool ready = false;  // the renderer and the model loaded
};
