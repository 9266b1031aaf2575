#pragma once
// The procedures of the persistent engine thread (EngineThread.h).

// Once, when the thread begins: crash reports for the thread, the widget toolkit, our X error
// handler again (the toolkit replaced it), the thread's window queue served by the main
// context that the toolkit's modal loops iterate.
void EngineThreadStart();

// One engine run: start-up under the engine lock, then the loop: a waiting message is
// dispatched without the lock; otherwise, under the lock, the run ends when the exit request
// is set, else one frame runs and the thread sleeps 4 ms. Then the tear-down. Returns 0.
unsigned EngineThreadProc(void* parameter);

// Once, when the thread ends: the thread's windows, then the widget toolkit.
void EngineThreadEnd();
