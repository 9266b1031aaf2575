// The game's health as its own output and the system see it: lines that tell of a fault in
// its standard error and debug log, and its memory, descriptors, threads and X windows
// staying flat.
#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestFiles.h"
#include "tools/soak/SoakChecks.h"

namespace fs = std::filesystem;

namespace {

// What a sanitizer, a critical toolkit warning or an engine run that had to be abandoned
// writes.
constexpr const char* kFaultMarks[] = {
    "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer",      "UndefinedBehaviorSanitizer",
    "runtime error:",   "-CRITICAL **",  "did not stop in time",
};

// How far above the lowest value seen each resource may grow: generous, a pack installed or
// a skin put on keeps its pictures, the toolkit keeps its threads once the management window
// opened.
struct Bound {
    const char* name;
    long slack;
};
constexpr Bound kBounds[] = {
    {"resident kB", 400 * 1024},
    {"descriptors", 32},
    {"threads", 16},
    {"X windows", 400},
};

std::string FaultLine(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        for (const char* mark : kFaultMarks)
            if (line.find(mark) != std::string::npos) return line;
    return "";
}

// The value after "Name:" in /proc/PID/status.
long StatusValue(const std::string& status, const std::string& name) {
    const size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos) return -1;
    return std::strtol(status.c_str() + at + name.size() + 2, nullptr, 10);
}

long WindowCount(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    long total = count;
    for (unsigned i = 0; i < count; ++i) total += WindowCount(display, children[i]);
    if (children) XFree(children);
    return total;
}

}  // namespace

std::string NewLines(const std::string& path, std::size_t* read) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return "";
    if (size < *read) *read = 0;  // written anew
    std::ifstream file(path, std::ios::binary);
    file.seekg(std::streamoff(*read));
    std::string text(size - *read, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(file.gcount()));
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) return "";
    text.resize(end + 1);
    *read += text.size();
    return text;
}

std::string SoakChecks::FaultLines() {
    if (std::string line = FaultLine(NewLines(gameOutput_, &outputRead_)); !line.empty())
        return "the game's output: " + line;
    if (std::string line = FaultLine(NewLines(folder_.path() + "debugLog.txt", &logRead_));
        !line.empty())
        return "the game's debug log: " + line;
    return "";
}

std::string SoakChecks::ResourcesFlat() {
    const std::string proc = "/proc/" + std::to_string(desktop_.game_->pid()) + "/";
    const std::string status = "\n" + ReadFileText(proc + "status");
    std::error_code error;
    long descriptors = 0;
    for (auto it = fs::directory_iterator(proc + "fd", error); !error && it != fs::end(it);
         it.increment(error))
        ++descriptors;
    const long now[] = {StatusValue(status, "VmRSS"), descriptors, StatusValue(status, "Threads"),
                        WindowCount(desktop_.display_, DefaultRootWindow(desktop_.display_))};
    std::string sample, breach;
    for (size_t i = 0; i < std::size(kBounds); ++i) {
        const Bound& bound = kBounds[i];
        sample += (i ? ", " : "") + std::to_string(now[i]) + " " + bound.name;
        if (now[i] <= 0) continue;  // the game ended meanwhile; the next check tells
        auto [lowest, first] = lowest_.try_emplace(bound.name, now[i]);
        if (!first) lowest->second = std::min(lowest->second, now[i]);
        if (breach.empty() && now[i] > lowest->second + bound.slack)
            breach = std::string("a resource grew past its bound: ") + bound.name + " from " +
                     std::to_string(lowest->second) + " to " + std::to_string(now[i]);
    }
    record_.Note("resources: " + sample);
    return breach;
}
