#include "interface/TickCursor.h"

#include "platform/window/Input.h"

namespace {

// Ticks run on the engine thread, the start-up screens' on the main thread.
struct Reading {
    bool valid = false;
    int x = 0, y = 0;
};
thread_local Reading reading;

}  // namespace

namespace TickCursor {

void Read() { reading.valid = platform::GetCursorPos(&reading.x, &reading.y); }

bool Get(int* x, int* y) {
    if (!reading.valid) return false;
    *x = reading.x;
    *y = reading.y;
    return true;
}

}  // namespace TickCursor
