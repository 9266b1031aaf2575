#pragma once
// The mouse state the ragdoll's pre-step works from. The desktop window procedure writes the
// buttons as they arrive; Update turns them once per frame into edge flags, the bone under
// the cursor, the grabbed bone and the drag flag. One per program, reached through instance.
// Engine thread only, under the engine lock.
#include "engine/Singleton.h"
#include "platform/render/Matrix.h"

class Character;

class MouseData final : public Singleton<MouseData> {
  public:
    MouseData() = default;
    ~MouseData() = default;

    // Reads the cursor and picks the character's mesh.
    void Update(Character* character);
    // The same with the cursor at screen pixel (x, y).
    void UpdateAt(Character* character, int cursorX, int cursorY);
    // The left button went down at screen pixel (x, y). A busy frame sees the press only after
    // the pointer has moved on: the grab is picked where the button went down.
    void LeftPressedAt(int x, int y);

    int pickedBone = -1;
    int grabBone = -1;
    platform::Vector3 pickDirection{0.0f, 0.0f, 1.0f};
    float hitDistance = 0.0f;
    bool doubleClick = false;
    bool leftDown = false;
    bool leftDownBefore = false;
    bool middleDown = false;
    bool middleDownBefore = false;
    bool dragging = false;
    float wheel = 0.0f;
    bool leftChanged = false;
    bool middleChanged = false;

    // Where the left button last went down, screen pixels.
    int pressX = 0;
    int pressY = 0;
    // Whether pressX and pressY came with the press, not yet seen by a frame.
    bool pressPending = false;

    // Moves beyond this many pixels (Manhattan) since the press make a drag.
    static constexpr int kDragDistance = 5;
};
