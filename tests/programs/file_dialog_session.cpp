// Shows one pack dialog on a thread that hosts the widget toolkit, as the engine thread does,
// and prints "path <chosen path>" ("path " alone when cancelled).
// Arguments: "open" or "save", then the pack kind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/FileDialogs.h"
#include "engine/StringHelpers.h"
#include "engine/ToolkitHost.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (!ToolkitHost::Start()) return 3;
    bool open = std::strcmp(argv[1], "open") == 0;
    std::wstring path = ShowPackFileDialog(std::atoi(argv[2]), open, nullptr);
    std::printf("path %s\n", WideToNarrow(path).c_str());
    std::fflush(stdout);
    ToolkitHost::CleanUp();
    return 0;
}
