/*
 * Builds a ZIP archive in a temporary file and puts it in place at the end. Adding a file opens
 * the source, writes a provisional local header, then streams blocks through the CRC, optional
 * deflate and optional encryption into WriteRaw, which keeps bytesWritten equal to the output
 * position. Without a password the header is then rewritten in place; with one a descriptor
 * follows the data. A finished entry leaves an EntryRecord, from which Close writes the central
 * directory. An output failure is kept in State and makes later AddFile calls and Close give up.
 */
#include "interface/ZipWriter.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <cwctype>
#include <optional>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/PkwareCipher.h"
#include "interface/ZipArchiveReplacementFile.h"

namespace {

constexpr std::size_t kBlockSize = 16384;
constexpr std::size_t kMaxNameLength = 259;
constexpr std::size_t kMaxEntries = 65535;
constexpr std::uint64_t kFormatLimit = 0xFFFFFFFFu;  // sizes and offsets are 32-bit
constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlagEncrypted = 0x1;
constexpr std::uint16_t kFlagMaximumCompression = 0x2;
constexpr std::uint16_t kFlagDataDescriptor = 0x8;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;
constexpr std::uint8_t kTimestampFlags = 7;  // modification, access and creation times
constexpr int kDeflateLevel = 8;

// Entries under these extensions hold compressed data already and are stored as they are.
bool IsAlreadyCompressed(const std::wstring& name) {
    static const std::wstring kExtensions[] = {L".z",   L".zip", L".zoo", L".arc",
                                               L".lzh", L".arj", L".gz",  L".tgz"};
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    // The dot stays in the extension and case is folded, so "A.ZIP" gives ".zip" and matches,
    // while "a.zip/b" gives ".zip/b" and does not.
    std::wstring extension = name.substr(dot);
    for (auto& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
           std::end(kExtensions);
}

// UTF-8 text cut to at most maxBytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte dropped; while it is a continuation byte the cut would split a
    // character, so it moves back. "a" plus a two-byte character cut to 2 bytes leaves "a".
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

class ByteWriter {
  public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    // Low byte first whatever the machine's byte order, as ZIP requires: U32(0x04034B50) appends
    // 50 4B 03 04.
    void U16(std::uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    std::vector<std::uint8_t> bytes;
};

struct SourceInfo {
    std::uint64_t size = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t accessTime = 0, modificationTime = 0, creationTime = 0;
    std::uint16_t dosTime = 0, dosDate = 0;
};

// Packs the UTC time into the two DOS words, with years counted from 1980 and seconds halved, so
// odd seconds are lost. 1 January 2000 gives 20 << 9 | 1 << 5 | 1 = 0x2821, and 13:45:30 gives 13
// << 11 | 45 << 5 | 15 = 0x6DAF.
void SetDosTime(SourceInfo& info, time_t modified) {
    struct tm utc {};
    gmtime_r(&modified, &utc);
    info.dosDate = static_cast<std::uint16_t>(((utc.tm_year + 1900 - 1980) & 0x7F) << 9 |
                                              (utc.tm_mon + 1) << 5 | utc.tm_mday);
    info.dosTime = static_cast<std::uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
}

void UseTime(SourceInfo& info, std::uint32_t unixTime) {
    info.accessTime = info.modificationTime = info.creationTime = unixTime;
    SetDosTime(info, static_cast<time_t>(unixTime));
}

// Stand-in for random header bytes in reproducible archives: a mix of the entry's name and
// size (splitmix64 steps).
void DerivedHeaderBytes(const std::string& name, std::uint64_t size, std::uint8_t* out,
                        std::size_t count) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ size;
    // Folding in the name byte by byte makes the order of its characters count as well as the
    // characters themselves.
    for (unsigned char c : name) state = (state ^ c) * 0x100000001B3ull;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        out[i] = static_cast<std::uint8_t>((z ^ (z >> 31)) & 0xFF);
    }
}

std::optional<SourceInfo> ReadSourceInfo(int fd) {
    // The empty path with AT_EMPTY_PATH queries the open descriptor itself, so the data belongs to
    // the file that will be read even if its path is replaced meanwhile.
    struct statx st {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return {};
    if (!S_ISREG(st.stx_mode)) return {};  // folders are not archived
    SourceInfo info;
    info.size = st.stx_size;
    // Only the owner's write bit decides: a writable file ends up with attributes 0x81800020, a
    // read-only one with 0x81000021.
    const bool readOnly = (st.stx_mode & S_IWUSR) == 0;
    // Low half: DOS attributes (read-only, archive); high half: a regular file's owner rights.
    info.externalAttributes =
        (readOnly ? 0x01u : 0u) | 0x20u | 0x80000000u | 0x01000000u | (readOnly ? 0u : 0x00800000u);
    info.accessTime = static_cast<std::uint32_t>(st.stx_atime.tv_sec);
    info.modificationTime = static_cast<std::uint32_t>(st.stx_mtime.tv_sec);
    // Not every file system records a birth time; stx_mask tells whether it was filled in, and the
    // modification time stands in otherwise.
    info.creationTime = static_cast<std::uint32_t>(
        (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec);
    SetDosTime(info, static_cast<time_t>(st.stx_mtime.tv_sec));
    return info;
}

// What the central directory needs to know about an entry, kept in memory until Close. The local
// header is made from the same record, so the two agree on the shared fields once the final values
// are in.
struct EntryRecord {
    std::uint16_t flags = 0, method = 0, dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint32_t externalAttributes = 0, localHeaderOffset = 0;
    std::uint32_t accessTime = 0, modificationTime = 0, creationTime = 0;
    std::string name;
};

// The fields the local and the central header share, in the same order, up to the name length.
void WriteSharedHeaderFields(ByteWriter& w, const EntryRecord& e) {
    w.U16(e.flags);
    w.U16(e.method);
    w.U16(e.dosTime);
    w.U16(e.dosDate);
    w.U32(e.crc);
    w.U32(e.compressedSize);
    w.U32(e.uncompressedSize);
    w.U16(static_cast<std::uint16_t>(e.name.size()));
}

std::vector<std::uint8_t> LocalHeader(const EntryRecord& e) {
    ByteWriter w;
    w.U32(0x04034B50);
    w.U16(kVersionNeeded);
    WriteSharedHeaderFields(w, e);
    // Length of the extra field: 4 bytes of id and size, then 13 of content (one flag byte and
    // three 4-byte times).
    w.U16(17);
    w.Text(e.name);
    w.U16(kExtendedTimestampId);
    w.U16(13);
    w.U8(kTimestampFlags);
    w.U32(e.modificationTime);
    w.U32(e.accessTime);
    w.U32(e.creationTime);
    return w.bytes;
}

std::vector<std::uint8_t> CentralHeader(const EntryRecord& e) {
    ByteWriter w;
    w.U32(0x02014B50);
    w.U16(kVersionMadeBy);
    w.U16(kVersionNeeded);
    WriteSharedHeaderFields(w, e);
    // The central copy of the extra field is shorter: 4 bytes of id and size, one flag byte and
    // the modification time. The flag byte still names all three times because it describes the
    // local copy.
    w.U16(9);
    w.U16(0);  // comment length
    w.U16(0);  // disk number start
    w.U16(0);  // internal attributes
    w.U32(e.externalAttributes);
    w.U32(e.localHeaderOffset);
    w.Text(e.name);
    w.U16(kExtendedTimestampId);
    w.U16(5);
    w.U8(kTimestampFlags);
    w.U32(e.modificationTime);
    return w.bytes;
}

class SourceFile {
  public:
    explicit SourceFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~SourceFile() {
        if (fd_ >= 0) close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    int Descriptor() const { return fd_; }
    // Bytes read (0 at the end), or -1 on a read error.
    ssize_t Read(std::uint8_t* buffer, std::size_t size) {
        for (;;) {
            ssize_t n = read(fd_, buffer, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

  private:
    int fd_;
};

}  // namespace

// Everything that lasts across entries. bytesWritten doubles as the offset of the next local
// header, so output must go through WriteRaw, and a seek has to be matched by setting it.
struct ZipWriter::State {
    ReplacementFile output;
    std::uint64_t bytesWritten = 0;
    ZipResult outputError = ZipResult::Ok;
    bool closed = false;
    std::optional<std::string> password;
    std::optional<std::uint32_t> fixedTime;
    std::optional<PkwareCipher> cipher;  // keys of the entry being written
    std::array<std::uint8_t, kBlockSize> input{};
    std::array<std::uint8_t, kBlockSize> encoded{};
    // zlib's internal state points back to this struct, so it must not move once initialised;
    // State stays at one heap address for the writer's whole life.
    z_stream deflater{};
    bool deflaterReady = false;
    std::vector<EntryRecord> entries;

    ~State() {
        if (deflaterReady) deflateEnd(&deflater);
    }

    // Carries on after short writes and interrupted calls. A write of 0 bytes for a non-empty
    // request counts as failure, which keeps the loop from spinning.
    bool WriteRaw(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = write(output.Descriptor(), data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
            bytesWritten += static_cast<std::uint64_t>(n);
        }
        return true;
    }
    bool Write(const std::vector<std::uint8_t>& bytes) {
        return WriteRaw(bytes.data(), bytes.size());
    }
    // Entry data: encrypted in place when a password is set.
    bool WriteData(std::uint8_t* data, std::size_t size) {
        // The caller's buffer holds ciphertext afterwards, so anything computed from the plain
        // bytes must be done before this call.
        if (cipher) cipher->Encrypt(data, size);
        return WriteRaw(data, size);
    }
    // The encoder is made at the first deflated entry and reset for every later one.
    bool EnsureDeflater() {
        if (deflaterReady) return deflateReset(&deflater) == Z_OK;
        // Negative window bits select raw deflate without zlib's own header and checksum, which is
        // the form ZIP entries hold.
        deflaterReady = deflateInit2(&deflater, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8,
                                     Z_DEFAULT_STRATEGY) == Z_OK;
        return deflaterReady;
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here rather than in the header because destroying the unique_ptr needs the complete
// State. If nothing was committed, the output member then removes the temporary file.
ZipWriter::~ZipWriter() = default;

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::wstring& archivePath,
                                             const char* password) {
    auto state = std::make_unique<State>();
    const std::string path = WideToNarrow(archivePath);
    if (path.empty() || !state->output.Open(path)) {
        LogText("can't create the archive " + path);
        return nullptr;
    }
    if (password != nullptr && *password != '\0') state->password = password;
    return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(state)));
}

void ZipWriter::UseFixedTime(std::uint32_t unixTime) { state_->fixedTime = unixTime; }

ZipResult ZipWriter::AddFile(const std::wstring& entryName, const std::wstring& sourcePath) {
    lastResult_ = AddFileUnchecked(entryName, sourcePath);
    // Runs on every outcome. A cipher left over would encrypt the next entry's data with advanced
    // keys, and its presence alone switches WriteData to encryption.
    state_->cipher.reset();
    return lastResult_;
}

ZipResult ZipWriter::AddFileUnchecked(const std::wstring& entryName,
                                      const std::wstring& sourcePath) {
    // Failures come in two kinds. Those returned directly, such as a missing source, leave the
    // writer usable for further files; those passed through outputFailure are recorded and end the
    // archive.
    State& s = *state_;
    if (s.closed) return ZipResult::AlreadyClosed;
    if (s.outputError != ZipResult::Ok) return ZipResult::PreviousError;

    std::wstring wideName = entryName.substr(0, kMaxNameLength);
    std::replace(wideName.begin(), wideName.end(), L'\\', L'/');
    if (wideName.empty() || sourcePath.empty()) return ZipResult::BadArguments;
    // The limit applies first to characters and here to UTF-8 bytes: 200 two-byte characters pass
    // the first cut, make 400 bytes, and are cut to 258, since byte 259 would split a character.
    const std::string name = CutUtf8(WideToNarrow(wideName), kMaxNameLength);
    if (name.empty()) return ZipResult::BadArguments;
    const bool stored = IsAlreadyCompressed(wideName);

    SourceFile source(WideToNarrow(sourcePath));
    if (source.Descriptor() < 0) return ZipResult::NoFile;
    std::optional<SourceInfo> info = ReadSourceInfo(source.Descriptor());
    if (!info) return ZipResult::NoFile;
    // Must come before the record is filled: the header times and the encryption check byte are
    // all taken from info.
    if (s.fixedTime) UseTime(*info, *s.fixedTime);

    const bool encrypted = s.password.has_value();
    const std::uint64_t headerBytes = encrypted ? PkwareCipher::kHeaderSize : 0;
    // Checked before anything is written, so a refused file leaves the output unchanged. The tests
    // also make the later casts to 32-bit offset and size and to the 16-bit entry count lossless.
    if (s.entries.size() >= kMaxEntries || s.bytesWritten > kFormatLimit ||
        info->size + headerBytes > kFormatLimit) {
        LogText("archive limits reached, leaving out " + name);
        return ZipResult::BadArguments;
    }

    EntryRecord e;
    e.flags = encrypted ? (kFlagDataDescriptor | kFlagEncrypted) : kFlagDataDescriptor;
    e.method = stored ? kMethodStored : kMethodDeflated;
    e.dosTime = info->dosTime;
    e.dosDate = info->dosDate;
    // A stored entry's final size is known in advance: the source plus the encryption header, if
    // there is one. A deflated entry announces 0, and its real size comes later from the
    // descriptor or the rewritten header.
    e.compressedSize = stored ? static_cast<std::uint32_t>(info->size + headerBytes) : 0;
    e.uncompressedSize = static_cast<std::uint32_t>(info->size);
    e.externalAttributes = info->externalAttributes;
    e.localHeaderOffset = static_cast<std::uint32_t>(s.bytesWritten);
    e.accessTime = info->accessTime;
    e.modificationTime = info->modificationTime;
    e.creationTime = info->creationTime;
    e.name = name;
    const std::uint64_t offset = s.bytesWritten;

    // Once set, outputError turns further AddFile calls into PreviousError and makes Close discard
    // the file.
    auto outputFailure = [&s](ZipResult code) {
        s.outputError = code;
        return code;
    };
    if (!s.Write(LocalHeader(e))) return outputFailure(ZipResult::WriteFailed);
    // Taken after the local header and before the encryption header, because the compressed size
    // includes the latter but not the former.
    const std::uint64_t dataStart = s.bytesWritten;

    if (encrypted) {
        // Random bytes, then the check byte a reader compares after decrypting: with a data
        // descriptor it is the high byte of the DOS time.
        std::array<std::uint8_t, PkwareCipher::kHeaderSize> header{};
        if (s.fixedTime) {
            DerivedHeaderBytes(name, info->size, header.data(), header.size() - 1);
        } else if (getrandom(header.data(), header.size() - 1, 0) !=
                   static_cast<ssize_t>(header.size() - 1)) {
            return outputFailure(ZipResult::WriteFailed);
        }
        // For 13:45:30 the DOS time is 0x6DAF, so the check byte is 0x6D.
        header.back() = static_cast<std::uint8_t>(e.dosTime >> 8);
        // Starts fresh keys for this entry. The header has to be the first data encrypted, since
        // the keys change with each byte and a reader decrypts in the same order.
        s.cipher.emplace(*s.password);
        if (!s.WriteData(header.data(), header.size())) {
            return outputFailure(ZipResult::WriteFailed);
        }
    }

    std::uint32_t crc = crc32(0, nullptr, 0);
    std::uint64_t bytesRead = 0;
    if (!stored && !s.EnsureDeflater()) return outputFailure(ZipResult::WriteFailed);
    // The pass that reads 0 bytes is still needed: it is the one that finishes the deflate stream.
    // An empty source makes just that pass and still yields a valid final block.
    for (bool atEnd = false; !atEnd;) {
        const ssize_t n = source.Read(s.input.data(), s.input.size());
        // No output error is recorded: the bytes already written stay in the file without a
        // directory record, and the next entry starts after them.
        if (n < 0) {
            LogText("can't read " + WideToNarrow(sourcePath));
            return ZipResult::NoFile;
        }
        atEnd = n == 0;
        bytesRead += static_cast<std::uint64_t>(n);
        // Repeats the size limit on the bytes really read, because the source can grow after its
        // size was taken.
        if (bytesRead + headerBytes > kFormatLimit) return outputFailure(ZipResult::WriteFailed);
        // Must precede WriteData, which encrypts a stored block in this same buffer; the CRC is
        // that of the plain content.
        crc = crc32(crc, s.input.data(), static_cast<uInt>(n));
        if (stored) {
            if (!s.WriteData(s.input.data(), static_cast<std::size_t>(n))) {
                return outputFailure(ZipResult::WriteFailed);
            }
            continue;
        }
        s.deflater.next_in = s.input.data();
        s.deflater.avail_in = static_cast<uInt>(n);
        int status = Z_OK;
        do {  // drain the encoder; at the end until it has written the final block
            s.deflater.next_out = s.encoded.data();
            s.deflater.avail_out = static_cast<uInt>(s.encoded.size());
            // Without Z_FINISH, a full output buffer means more may be waiting, so the loop goes
            // round again. If nothing was waiting, zlib returns Z_BUF_ERROR and leaves the buffer
            // empty, which ends the loop; hence Z_STREAM_ERROR alone is treated as failure.
            status = deflate(&s.deflater, atEnd ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) return outputFailure(ZipResult::WriteFailed);
            const std::size_t produced = s.encoded.size() - s.deflater.avail_out;
            if (!s.WriteData(s.encoded.data(), produced)) {
                return outputFailure(ZipResult::WriteFailed);
            }
        } while (atEnd ? status != Z_STREAM_END : s.deflater.avail_out == 0);
    }

    // Covers the encryption header and the data. For a stored, encrypted source of 100 bytes it is
    // 100 + kHeaderSize, the figure the local header announced.
    const std::uint64_t compressed = s.bytesWritten - dataStart;
    if (compressed > kFormatLimit || s.bytesWritten > kFormatLimit) {
        return outputFailure(ZipResult::WriteFailed);
    }
    // Matters just for stored entries with a password, whose announced size can no longer be
    // corrected. Such an entry gets neither descriptor nor directory record, but later files can
    // still be added.
    const bool sizeChanged = bytesRead != info->size;
    e.crc = crc;
    e.uncompressedSize = static_cast<std::uint32_t>(bytesRead);
    if (encrypted) {
        // The local header stays as announced; a stored entry's size is fixed by it.
        if (stored && sizeChanged) return ZipResult::HeaderMismatch;
        e.compressedSize = static_cast<std::uint32_t>(compressed);
        ByteWriter descriptor;
        descriptor.U32(0x08074B50);
        descriptor.U32(e.crc);
        descriptor.U32(e.compressedSize);
        descriptor.U32(e.uncompressedSize);
        if (!s.Write(descriptor.bytes)) return outputFailure(ZipResult::WriteFailed);
    } else {
        e.compressedSize = static_cast<std::uint32_t>(compressed);
        // The descriptor flag has to go, since the rewritten header carries the final values and
        // no descriptor follows the data.
        e.flags = stored ? 0 : kFlagMaximumCompression;
        const int fd = s.output.Descriptor();
        // The new header has the same length as the first, as name and extra field are unchanged,
        // so it covers exactly the old one and stops at the data.
        const std::uint64_t end = s.bytesWritten;
        if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
            return outputFailure(ZipResult::SeekFailed);
        }
        // WriteRaw adds to the counter, so it follows the seek back here and is set to the end
        // again after the second seek.
        s.bytesWritten = offset;
        if (!s.Write(LocalHeader(e))) return outputFailure(ZipResult::WriteFailed);
        if (lseek(fd, static_cast<off_t>(end), SEEK_SET) < 0) {
            return outputFailure(ZipResult::SeekFailed);
        }
        s.bytesWritten = end;
    }
    // Reached by complete entries alone, so the directory never lists an abandoned one.
    s.entries.push_back(std::move(e));
    return ZipResult::Ok;
}

ZipResult ZipWriter::Close() {
    State& s = *state_;
    if (s.closed) return lastResult_ = ZipResult::AlreadyClosed;
    // Set before any work, so a failed Close is final too: a second call returns AlreadyClosed
    // instead of writing another directory.
    s.closed = true;
    if (s.outputError != ZipResult::Ok) {
        s.output.Discard();
        LogText("archive not written: an earlier write failed");
        return lastResult_ = ZipResult::PreviousError;
    }
    const std::uint64_t directoryOffset = s.bytesWritten;
    for (const EntryRecord& e : s.entries) {
        if (!s.Write(CentralHeader(e))) {
            s.output.Discard();
            LogText("archive not written: the central directory failed");
            return lastResult_ = ZipResult::WriteFailed;
        }
    }
    const std::uint64_t directorySize = s.bytesWritten - directoryOffset;
    ByteWriter end;
    end.U32(0x06054B50);
    end.U16(0);
    end.U16(0);
    // Entries on this disk, then entries in total; they are equal because the archive is a single
    // file.
    end.U16(static_cast<std::uint16_t>(s.entries.size()));
    end.U16(static_cast<std::uint16_t>(s.entries.size()));
    end.U32(static_cast<std::uint32_t>(directorySize));
    end.U32(static_cast<std::uint32_t>(directoryOffset));
    end.U16(0);
    // The limit test comes first and covers directory offset and size together, as neither exceeds
    // bytesWritten. After a failed Commit the Discard finds no open descriptor and does nothing.
    if (s.bytesWritten > kFormatLimit || !s.Write(end.bytes) || !s.output.Commit(true)) {
        s.output.Discard();
        LogText("archive not written: the end record or the rename failed");
        return lastResult_ = ZipResult::WriteFailed;
    }
    return lastResult_ = ZipResult::Ok;
}
