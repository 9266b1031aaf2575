/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged; writing replaces
 * what the file held.
 */
#include "tests/support/TestFiles.h"

#include <fstream>
#include <sstream>

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
