/*
 * Gives archive tests scratch folders, sample data and an independent look at the raw bytes of a
 * zip file. ReadCentralDirectory finds the end record, follows its offset to the directory and
 * walks the records with Le16 and Le32. InflateRaw and Crc32 use zlib to check an entry's content
 * against what its record claims. The byte helpers go through at(), so an offset beyond the data
 * throws instead of reading past it.
 */
#include "tests/support/ZipTestSupport.h"

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace ziptest {

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "glim-zip-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();  // no place for any test to work in
    path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    // An error ends the walk without throwing, and the paths found so far are still returned.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string relative = fs::relative(it->path(), folder).string();
        // is_directory() follows links, so a link to a folder has to be ruled out to be listed
        // without "/".
        if (it->is_directory() && !it->is_symlink()) relative += "/";
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every run.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string RepeatedText(std::size_t count) {
    static const std::string line = "a glimmeron idles, walks and falls against the screen edge\n";
    std::string text;
    while (text.size() < count) text += line;
    // Cuts the last repeat to reach exactly count bytes, possibly in the middle of a line.
    text.resize(count);
    return text;
}

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
    // Without the unsigned casts a byte of 0x80 or more could become negative and spoil the upper
    // bits. The bytes 50 4B give 0x4B50.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    return Le16(bytes, at) | static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Lowest byte first: i = 0 stores bits 0 to 7, i = 3 stores bits 24 to 31.
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

std::vector<CentralRecord> ReadCentralDirectory(const std::string& archive) {
    // This wraps round for an archive under 22 bytes, but the size test comes first in the
    // condition below, so the wrapped value is never used.
    const std::size_t end = archive.size() - 22;
    if (archive.size() < 22 || Le32(archive, end) != 0x06054B50) return {};
    std::vector<CentralRecord> records;
    // The end record holds the directory's offset at byte 16 and the number of entries at byte 10.
    std::size_t at = Le32(archive, end + 16);
    for (unsigned i = 0; i < Le16(archive, end + 10); ++i) {
        // One wrong signature discards the records already read, so callers never get a partial
        // list.
        if (Le32(archive, at) != 0x02014B50) return {};
        CentralRecord r;
        r.position = at;
        r.versionMadeBy = Le16(archive, at + 4);
        r.versionNeeded = Le16(archive, at + 6);
        r.flags = Le16(archive, at + 8);
        r.method = Le16(archive, at + 10);
        r.dosTime = Le16(archive, at + 12);
        r.dosDate = Le16(archive, at + 14);
        r.crc = Le32(archive, at + 16);
        r.compressedSize = Le32(archive, at + 20);
        r.uncompressedSize = Le32(archive, at + 24);
        const std::uint16_t nameLength = Le16(archive, at + 28);
        r.extraLength = Le16(archive, at + 30);
        const std::uint16_t commentLength = Le16(archive, at + 32);
        r.externalAttributes = Le32(archive, at + 38);
        r.localHeaderOffset = Le32(archive, at + 42);
        r.name = archive.substr(at + 46, nameLength);
        r.extra = archive.substr(at + 46 + nameLength, r.extraLength);
        records.push_back(r);
        // 46 bytes are fixed and three variable parts follow: a 5-byte name with no extra field or
        // comment moves on by 51.
        at += 46 + nameLength + r.extraLength + commentLength;
    }
    return records;
}

std::string InflateRaw(const std::string& compressed) {
    z_stream z{};
    // Negative window bits make zlib expect bare deflate data with no header or checksum, as zip
    // entries store it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return "<bad>";
    std::string plain;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    // Each pass yields up to 16384 bytes. Input that is cut short ends the loop too, because
    // inflate reports an error once it can make no progress.
    while (status == Z_OK) {
        char block[16384];
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        status = inflate(&z, Z_NO_FLUSH);
        plain.append(block, sizeof block - z.avail_out);
    }
    inflateEnd(&z);
    // Bytes left over after the end of the stream also count as bad.
    return status == Z_STREAM_END && z.avail_in == 0 ? plain : "<bad>";
}

std::uint32_t Crc32(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace ziptest
