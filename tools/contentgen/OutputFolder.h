// Where the generator writes: every file lands below one root folder, written to a temporary
// name first and renamed once complete, so a reader never sees a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace contentgen {

class OutputFolder {
  public:
    explicit OutputFolder(std::filesystem::path root);

    bool WriteText(const std::string& relativePath, std::string_view text);
    bool WriteBytes(const std::string& relativePath, const std::vector<std::uint8_t>& bytes);
    bool MakeFolder(const std::string& relativePath);
    // Copies every regular file below `source` to the same relative path.
    bool CopyTree(const std::filesystem::path& source);
    std::filesystem::path PathOf(const std::string& relativePath) const;

    // False once any write failed; each failure is also reported on stderr.
    bool ok() const { return ok_; }

  private:
    bool Write(const std::string& relativePath, const void* data, std::size_t size);
    bool Fail(const std::string& what, const std::filesystem::path& path);

    std::filesystem::path root_;
    bool ok_ = true;
};

// Formats a number with six decimals (never in exponent form, never "-0.000000"): the model
// reader needs a decimal point in every real number.
std::string Real(double value);

}  // namespace contentgen
