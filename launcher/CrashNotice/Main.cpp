// Shows the fatal-error message of a crashed process (given as the only argument) and ends
// when the user closes it. A separate program, because a crashed process cannot safely draw.
#include "platform/window/MessageBox.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int answer = platform::MessageBox(nullptr, argv[1], "Fatal error",
                                      platform::MB_ICONERROR | platform::MB_TOPMOST);
    return answer == platform::IDOK ? 0 : 1;
}
