// Shows one error message box in a fresh process with no other window and exits with what
// the box returned. Arguments: text, caption, debug log path.
#include "engine/DebugLog.h"
#include "platform/window/MessageBox.h"

int main(int argc, char** argv) {
    if (argc < 4) return 100;
    OpenDebugLogAt(argv[3]);
    return platform::MessageBox(nullptr, argv[1], argv[2],
                                platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST);
}
