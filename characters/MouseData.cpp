#include "characters/MouseData.h"

#include <cstdlib>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "platform/window/Input.h"

void MouseData::Update(Character* character) {
    int x = 0;
    int y = 0;
    platform::GetCursorPos(&x, &y);
    UpdateAt(character, x, y);
}

void MouseData::UpdateAt(Character* character, int cursorX, int cursorY) {
    pickedBone = -1;
    if (character && character->mesh)
        pickedBone = character->mesh->PickBone(cursorX, cursorY, &pickDirection, &hitDistance);

    leftChanged = leftDown != leftDownBefore;
    if (leftDown) {
        if (leftChanged) {
            pressX = cursorX;
            pressY = cursorY;
        }
        if (grabBone == -1) grabBone = pickedBone;
        if (std::abs(pressX - cursorX) + std::abs(pressY - cursorY) > kDragDistance)
            dragging = true;
    } else {
        grabBone = -1;
        dragging = false;
    }
    leftDownBefore = leftDown;

    middleChanged = middleDown != middleDownBefore;
    middleDownBefore = middleDown;
}
