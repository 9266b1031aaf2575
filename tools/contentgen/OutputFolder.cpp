/*
 * Joins relative paths to one root and sends text, byte buffers and copied files through Write,
 * which makes the parent folders, fills a temporary neighbour and renames it. Failures go through
 * Fail, which clears ok_ for the object's lifetime, so a caller may ignore single results and ask
 * ok() once at the end. Real stands apart and only formats numbers.
 */
#include "tools/contentgen/OutputFolder.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace contentgen {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(fs::path root) : root_(std::move(root)) {}

fs::path OutputFolder::PathOf(const std::string& relativePath) const {
    return root_ / relativePath;
}

bool OutputFolder::Fail(const std::string& what, const fs::path& path) {
    std::fprintf(stderr, "contentgen: %s %s\n", what.c_str(), path.c_str());
    ok_ = false;
    return false;
}

bool OutputFolder::MakeFolder(const std::string& relativePath) {
    std::error_code error;
    fs::path path = PathOf(relativePath);
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path)) return Fail("cannot create folder", path);
    return true;
}

bool OutputFolder::Write(const std::string& relativePath, const void* data, std::size_t size) {
    fs::path path = PathOf(relativePath);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return Fail("cannot create folder", path.parent_path());
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Fail("cannot open", temporary);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Flushing here brings out a failure such as a full disk while it can still be tested; the
        // destructor would drop it. The closing brace then closes the file before the rename.
        out.flush();
        if (!out) return Fail("cannot write", temporary);
    }
    fs::rename(temporary, path, error);
    if (error) return Fail("cannot rename into", path);
    return true;
}

bool OutputFolder::WriteText(const std::string& relativePath, std::string_view text) {
    return Write(relativePath, text.data(), text.size());
}

bool OutputFolder::WriteBytes(const std::string& relativePath,
                              const std::vector<std::uint8_t>& bytes) {
    return Write(relativePath, bytes.data(), bytes.size());
}

bool OutputFolder::CopyTree(const fs::path& source) {
    std::error_code error;
    // A source that is absent or not a folder counts as nothing to copy, not as a failure.
    if (!fs::is_directory(source, error)) return true;
    for (auto it = fs::recursive_directory_iterator(source, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::string relative = fs::relative(it->path(), source).generic_string();
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return Fail("cannot read", it->path());
        if (!WriteBytes(relative, bytes)) return false;
    }
    // The iterator is stepped with an error code, so a failed step ends the loop without throwing
    // and shows up here.
    if (error) return Fail("cannot list", source);
    return true;
}

std::string Real(double value) {
    // Anything that would round to zero becomes plain zero first, so -0.0000004 prints as 0.000000
    // without a sign. Infinities and NaN become zero too.
    if (!std::isfinite(value) || std::fabs(value) < 5e-7) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace contentgen
