/*
 * Turns raw button flags and the cursor position into edges, picks and drags. UpdateAt compares
 * the flags with those of the call before and then stores them, so a second call in one frame
 * would lose the edges.
 */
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

void MouseData::LeftPressedAt(int x, int y) {
    pressX = x;
    pressY = y;
    pressPending = true;
}

void MouseData::UpdateAt(Character* character, int cursorX, int cursorY) {
    leftChanged = leftDown != leftDownBefore;
    const bool pressSeen = leftDown && leftChanged;
    if (pressSeen && !pressPending) {
        pressX = cursorX;
        pressY = cursorY;
    }
    pressPending = false;
    // The frame that sees a press picks where it happened; the later ones follow the cursor.
    const int pickX = pressSeen ? pressX : cursorX;
    const int pickY = pressSeen ? pressY : cursorY;
    pickedBone = -1;
    if (character && character->mesh)
        pickedBone = character->mesh->PickBone(pickX, pickY, &pickDirection, &hitDistance);

    if (leftDown) {
        // Kept until release: a press beside the mesh can still grab the first bone the cursor
        // reaches.
        if (grabBone == -1) grabBone = pickedBone;
        // Moving 3 across and 2 down gives 5, no drag yet; 3 and 3 start one, which lasts until
        // release.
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
