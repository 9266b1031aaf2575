// What checking a pack's model costs: a fresh check (a process started, the file loaded in it)
// of the characters' own models and of a hostile one, and a remembered verdict. Each fresh
// round checks a copy that differs by one trailing byte, so that no verdict is reused.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/model/ModelCheck.h"
#include "platform/system/ProcessInfo.h"

namespace fs = std::filesystem;

namespace {

// Also the divisor of the printed mean, so the loop and the average stay in step.
constexpr int kRounds = 10;

// A file that cannot be opened yields an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Round 0 already appends one newline and round 9 appends ten, so no copy equals the content
// passed in. The label becomes part of a file name and must not hold a slash.
void Measure(const std::string& label, const std::string& content, const std::string& folder) {
    double fresh = 0.0;
    bool passed = false;
    std::string path;
    for (int round = 0; round < kRounds; ++round) {
        path = folder + label + "-" + std::to_string(round) + ".x";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the clock starts.
        std::ofstream(path, std::ios::binary)
            << content << std::string(static_cast<std::size_t>(round) + 1, '\n');
        const auto start = std::chrono::steady_clock::now();
        passed = platform::ModelPassesCheck(path, nullptr);
        fresh += MillisecondsSince(start);
    }
    // The path still names the last round's copy, unchanged since its fresh check, so this call
    // times the repeat.
    const auto start = std::chrono::steady_clock::now();
    platform::ModelPassesCheck(path, nullptr);
    const double remembered = MillisecondsSince(start);
    std::printf("%-22s %8zu KiB  %-7s fresh %7.1f ms  remembered %6.2f ms\n", label.c_str(),
                content.size() / 1024, passed ? "passed" : "refused", fresh / kRounds, remembered);
}

}  // namespace

int main() {
    const std::string data = platform::ExecutableDirectory() + "Glimmerons/";
    const std::string folder = fs::temp_directory_path().string() + "/glim-modelcheckbench-" +
                               std::to_string(getpid()) + "/";
    fs::create_directories(folder);
    std::printf("%d fresh checks each (mean), then one remembered\n", kRounds);
    for (const char* model : {"Pip/Model/Pip.x", "Pip/Attachments/PartyHat.x"})
        Measure(fs::path(model).stem().string(), ReadAll(data + model), folder);
    // The mesh declares 2147483647 vertices but lists three, so the text stays tiny while the
    // count is huge.
    Measure("2^31 vertices",
            "xof 0303txt 0032\nFrame Root {\nMesh M {\n2147483647;\n0.0;0.0;0.0;,\n"
            "1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n}\n}\n",
            folder);
    // Only children that have ended and been waited for are counted, so this comes after the
    // measurements. The peak is that of the largest child, not a sum; Linux gives it in KiB, hence
    // the division.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("largest peak resident size of a checking process: %ld MiB\n",
                children.ru_maxrss / 1024);
    fs::remove_all(folder);
    return 0;
}
