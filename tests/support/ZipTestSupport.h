#pragma once
// Folders, files and raw record reading for the archive tests.
#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

// A unique, empty folder under the system temp folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }  // ends with "/"

  private:
    std::string path_;
};

// Writes bytes, making the folders on the way.
void WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadBytes(const std::string& path);
// Every file, folder and link below folder, as relative paths (folders end with "/"),
// sorted; links are not followed.
std::vector<std::string> ListTree(const std::string& folder);
std::string RandomBytes(std::size_t count, unsigned seed);
std::string RepeatedText(std::size_t count);

std::uint16_t Le16(const std::string& bytes, std::size_t at);
std::uint32_t Le32(const std::string& bytes, std::size_t at);
void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value);

// One central directory record, read from the archive's bytes.
struct CentralRecord {
    std::size_t position = 0;  // of the record in the archive
    std::uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0;
    std::uint16_t dosTime = 0, dosDate = 0, extraLength = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint32_t externalAttributes = 0, localHeaderOffset = 0;
    std::string name, extra;
};
// The records listed by the end record (which must be the archive's last 22 bytes).
std::vector<CentralRecord> ReadCentralDirectory(const std::string& archive);

// Plain bytes of a raw deflate stream; "<bad>" when it does not inflate completely.
std::string InflateRaw(const std::string& compressed);
std::uint32_t Crc32(const std::string& bytes);

}  // namespace ziptest
