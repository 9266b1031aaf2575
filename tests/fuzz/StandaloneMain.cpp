// Without the fuzz engine (compilers other than clang) a fuzz target is a program that runs
// every file named, or found in a folder named, through the target once. The tests run each
// target so over its seeds and the reproducers of earlier findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::string(argv[i]).rfind('-', 0) == 0) continue;  // the fuzz engine's options
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (!entry.is_regular_file()) continue;
                Run(entry.path());
                ++count;
            }
        } else if (std::filesystem::is_regular_file(path)) {
            Run(path);
            ++count;
        }
    }
    std::printf("%d inputs run\n", count);
    return 0;
}
