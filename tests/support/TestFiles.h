#pragma once
// Whole-file reads and writes for tests.
#include <string>

void WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's bytes, or "" when it cannot be read.
std::string ReadFileText(const std::string& path);
