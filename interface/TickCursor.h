#pragma once
// The cursor position as one interface tick sees it: read once when the tick starts and
// shared by every element's tick, instead of one server round trip per element.
namespace TickCursor {

// Reads the cursor for the calling thread's tick that starts now.
void Read();
// The position Read took; false when it could not be read.
bool Get(int* x, int* y);

}  // namespace TickCursor
