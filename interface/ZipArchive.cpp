/*
 * Lists, measures and extracts the entries of ZIP archives through minizip, and builds new
 * archives through ZipWriter. Both extraction calls go through ExtractMatching, which walks the
 * directory twice: first to total what the wanted entries would write, then to hand them to
 * ExtractCurrentEntry. That feeds an entry's raw blocks to EntryDecoder, whose plain output goes
 * to a ReplacementFile that is committed only after the final checks. The walk and the reading
 * share the handle's current entry, so a visitor must not move it.
 */
#include "interface/ZipArchive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/PkwareCipher.h"
#include "interface/ZipArchiveEntryPath.h"
#include "interface/ZipArchiveReplacementFile.h"
#include "interface/ZipWriter.h"

namespace {

// Names of up to 16383 bytes fit, as ForEachEntry refuses a length equal to the buffer.
constexpr std::size_t kNameBufferSize = 16384;
constexpr std::size_t kBlockSize = 16384;
constexpr unsigned long kFlagEncrypted = 0x1;
constexpr unsigned long kFlagDataDescriptor = 0x8;

// Owns the minizip handle. An empty path or an archive that can't be opened leaves it null, so
// callers test Handle() before they walk the entries.
class Archive {
  public:
    explicit Archive(const std::string& path)
        : zip_(path.empty() ? nullptr : unzOpen(path.c_str())) {
        // The file's size later bounds where an entry's data may end. If stat fails it stays 0,
        // and the size check in ExtractCurrentEntry then refuses the entry.
        struct stat st {};
        if (zip_ != nullptr && stat(path.c_str(), &st) == 0)
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~Archive() {
        if (zip_ != nullptr) unzClose(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    unzFile Handle() const { return zip_; }
    std::uint64_t Size() const { return size_; }

    // Calls visit(name, info) for every entry from the first to the last. Entries whose
    // directory record cannot be read or whose name does not fit the name buffer are left out.
    void ForEachEntry(const std::function<void(const std::string&, const unz_file_info&)>& visit) {
        std::array<char, kNameBufferSize> name{};
        for (int r = unzGoToFirstFile(zip_); r == UNZ_OK; r = unzGoToNextFile(zip_)) {
            unz_file_info info{};
            if (unzGetCurrentFileInfo(zip_, &info, name.data(), name.size(), nullptr, 0, nullptr,
                                      0) != UNZ_OK) {
                LogText("unreadable archive entry record");
                // An unreadable record ends the walk here, while a name that is too long costs
                // only its own entry.
                return;
            }
            if (info.size_filename >= name.size()) {
                LogText("archive entry name too long, entry left out");
                continue;
            }
            // Built from the recorded length rather than up to a terminator, so a zero byte inside
            // a name survives and IsSafeEntryName can refuse it.
            visit(std::string(name.data(), info.size_filename), info);
        }
    }

  private:
    unzFile zip_;
    std::uint64_t size_ = 0;
};

// Closes the current entry on whichever path ExtractCurrentEntry returns. Create it only after the
// entry was opened.
class OpenEntry {
  public:
    explicit OpenEntry(unzFile zip) : zip_(zip) {}
    ~OpenEntry() { unzCloseCurrentFile(zip_); }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

  private:
    unzFile zip_;
};

// Turns an entry's raw bytes into its plain data: decrypts, checks the encryption header's
// check byte, inflates, and keeps the CRC and size of what came out.
class EntryDecoder {
  public:
    // Keeps a reference to info, which must outlive the decoder. The password goes to the cipher
    // unchecked: ExtractCurrentEntry has already refused an encrypted entry with a null or empty
    // one.
    EntryDecoder(const unz_file_info& info, int method, const char* password)
        : info_(info), stored_(method == 0) {
        if ((info.flag & kFlagEncrypted) != 0) cipher_.emplace(password);
        // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer, so
        // the checksum has to be kept by Emit.
        if (!stored_) inflaterReady_ = inflateInit2(&inflater_, -MAX_WBITS) == Z_OK;
    }
    ~EntryDecoder() {
        if (inflaterReady_) inflateEnd(&inflater_);
    }
    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;

    // Feeds raw bytes; write receives plain data. False when the entry proves bad.
    bool Feed(std::uint8_t* data, std::size_t size,
              const std::function<bool(const std::uint8_t*, std::size_t)>& write) {
        if (!stored_ && !inflaterReady_) {
            problem_ = "no decoder";
            return false;
        }
        // Decrypts in place, so the caller's buffer is overwritten. The cipher's state runs on
        // from block to block, so the blocks must arrive in file order, each once.
        if (cipher_) cipher_->Decrypt(data, size);
        // The encryption header precedes the data and is not output. headerRead_ lives across
        // calls, so a header split over two blocks is still put together.
        while (headerRead_ < header_.size() && cipher_ && size > 0) {
            header_[headerRead_++] = *data++;
            --size;
            // Only one byte is compared, so about 1 wrong password in 256 gets past here; the
            // inflating or the checks in FinalProblem are left to catch it.
            if (headerRead_ == header_.size() && header_.back() != ExpectedCheckByte()) {
                problem_ = "wrong password";
                return false;
            }
        }
        if (stored_) return Emit(data, size, write);
        inflater_.next_in = data;
        inflater_.avail_in = static_cast<uInt>(size);
        // Until the input is used up and the decoder holds no more output for us.
        do {
            // Data that inflates to 40000 bytes in one call takes rounds of 16384, 16384 and 7232
            // bytes.
            std::array<std::uint8_t, kBlockSize> plain;
            inflater_.next_out = plain.data();
            inflater_.avail_out = plain.size();
            const int status = inflate(&inflater_, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible, as when the block held nothing
            // but the encryption header or the round before filled plain exactly. More input may
            // follow, and FinalProblem catches a stream that never ended.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                problem_ = "damaged compressed data";
                return false;
            }
            streamEnded_ = status == Z_STREAM_END;
            if (!Emit(plain.data(), plain.size() - inflater_.avail_out, write)) return false;
        } while (!streamEnded_ && (inflater_.avail_in > 0 || inflater_.avail_out == 0));
        return true;
    }

    // After the last raw byte: whether the data is complete and matches its record.
    bool Finish() {
        // Call this only when each Feed has succeeded: it overwrites problem_ and would lose the
        // reason of an earlier failure.
        problem_ = FinalProblem();
        return problem_ == nullptr;
    }
    const char* Problem() const { return problem_; }

  private:
    const char* FinalProblem() const {
        // Ordered from cause to effect: a stream cut short usually has a wrong size and CRC as
        // well, and the first failing test names the reason.
        if (cipher_ && headerRead_ < header_.size()) return "encryption header cut short";
        if (!stored_ && !streamEnded_) return "compressed data cut short";
        if (produced_ != info_.uncompressed_size) return "size differs from the record";
        if (crc_ != info_.crc) return "CRC mismatch";
        return nullptr;
    }
    // dosDate holds the date in its upper 16 bits and the time in its lower 16, so the shift and
    // the cast leave the high byte of the time: 0x5A2B6C40 gives 0x6C. Without a descriptor it is
    // the top byte of the CRC: 0x12345678 gives 0x12.
    std::uint8_t ExpectedCheckByte() const {
        // With a data descriptor the writer knew no CRC yet and used its DOS time instead.
        return static_cast<std::uint8_t>((info_.flag & kFlagDataDescriptor) ? info_.dosDate >> 8
                                                                            : info_.crc >> 24);
    }
    bool Emit(const std::uint8_t* data, std::size_t size,
              const std::function<bool(const std::uint8_t*, std::size_t)>& write) {
        // Counted and tested before the write, so the file can't grow past its recorded size: with
        // a record of 100 bytes, a block that brings the total to 101 is refused whole.
        produced_ += size;
        if (produced_ > info_.uncompressed_size) {
            problem_ = "more data than the record says";
            return false;
        }
        crc_ = crc32(crc_, data, static_cast<uInt>(size));
        if (!write(data, size)) {
            problem_ = "output not written";
            return false;
        }
        return true;
    }

    const unz_file_info& info_;
    const bool stored_;
    std::optional<PkwareCipher> cipher_;
    std::array<std::uint8_t, PkwareCipher::kHeaderSize> header_{};
    std::size_t headerRead_ = 0;
    z_stream inflater_{};
    // Tells the destructor whether there is an inflate state to free; it stays false for stored
    // entries.
    bool inflaterReady_ = false;
    bool streamEnded_ = false;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = crc32(0, nullptr, 0);
    // Null while nothing has gone wrong, otherwise a string literal, so nobody has to free it.
    const char* problem_ = nullptr;
};

// write may take fewer bytes than asked, so the rest is offered again, and a call interrupted by a
// signal is repeated. A result of 0 counts as failure, as the loop might otherwise never end.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A null flag means that the work can't be stopped.
bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// True when the entry is in place, or needs no file (an empty entry or folder, an unsafe name
// that is never written). A set stop flag ends it at its next block, leaving no file.
bool ExtractCurrentEntry(Archive& archive, const std::string& name, const unz_file_info& info,
                         const std::string& destination, const char* password,
                         const std::atomic<bool>* stop) {
    // The name checks come before anything touches the disk. Both return true, so these entries do
    // not appear in notExtracted.
    if (!IsSafeEntryName(name)) {
        LogText("archive entry with an unsafe name skipped: " + name);
        return true;
    }
    if (const std::string problem = EntryNameProblem(name); !problem.empty()) {
        LogText("archive entry skipped, its name is " + problem + ": " + PrintableEntryName(name));
        return true;
    }
    // The recorded size can serve as the limit because Emit refuses any output beyond it.
    if (info.uncompressed_size > kMaxZipEntryBytes) {
        LogText("archive entry larger than " + std::to_string(kMaxZipEntryBytes >> 20) +
                " MiB skipped: " + name);
        return false;
    }
    // Done before the test for size 0, so that an empty folder entry such as "a/b/" still gets its
    // folders.
    if (!MakeEntryFolders(destination, name)) {
        LogText("can't make the folders of archive entry " + name);
        return false;
    }
    if (info.uncompressed_size == 0) return true;
    if (name.back() == '/') {
        LogText("archive folder entry holding data skipped: " + name);
        return false;
    }
    int method = 0;
    int level = 0;
    // The last argument asks for raw bytes: minizip then neither decrypts nor inflates, which is
    // left to EntryDecoder.
    if (unzOpenCurrentFile2(archive.Handle(), &method, &level, 1) != UNZ_OK) {
        LogText("can't open archive entry " + name);
        return false;
    }
    OpenEntry entry(archive.Handle());
    const bool encrypted = (info.flag & kFlagEncrypted) != 0;
    const std::uint64_t dataStart = unzGetCurrentFileZStreamPos64(archive.Handle());
    if (method != 0 && method != Z_DEFLATED) {
        LogText("archive entry with an unknown method skipped: " + name);
        return false;
    }
    if (encrypted && (password == nullptr || *password == '\0')) {
        LogText("encrypted archive entry skipped, no password: " + name);
        return false;
    }
    // compressed_size includes the encryption header. With data starting at byte 100 and 50 bytes
    // recorded, the archive must be at least 150 bytes long.
    if (dataStart + info.compressed_size > archive.Size() ||
        (encrypted && info.compressed_size < PkwareCipher::kHeaderSize)) {
        LogText("archive entry sizes do not fit the archive: " + name);
        return false;
    }
    // Opened only after the checks that need no data, so an entry they refuse never starts a file.
    ReplacementFile output;
    if (!output.Open(destination + name)) {
        LogText("can't create the output of archive entry " + name);
        return false;
    }
    EntryDecoder decoder(info, method, password);
    auto write = [&output](const std::uint8_t* data, std::size_t size) {
        return WriteAll(output.Descriptor(), data, size);
    };
    std::array<std::uint8_t, kBlockSize> raw;
    for (;;) {
        // Tested once for each raw block of at most 16384 bytes, which bounds how much is read
        // after a stop.
        if (Stopped(stop)) return false;
        const int n = unzReadCurrentFile(archive.Handle(), raw.data(), raw.size());
        if (n < 0) {
            LogText("read error in archive entry " + name);
            return false;
        }
        if (n == 0) break;
        if (!decoder.Feed(raw.data(), static_cast<std::size_t>(n), write)) {
            LogText(std::string("archive entry not extracted (") + decoder.Problem() +
                    "): " + name);
            return false;
        }
    }
    // Commit has to wait for this: the blocks are already written, but the size and CRC can be
    // judged only at the end.
    if (!decoder.Finish()) {
        LogText(std::string("archive entry not extracted (") + decoder.Problem() + "): " + name);
        return false;
    }
    if (output.Commit(false)) return true;
    LogText("can't put archive entry in place: " + name);
    return false;
}

// The two callers differ in wanted. It is asked in both passes and must answer the same each time,
// or the bounds would be checked for a different set of entries than the one extracted.
bool ExtractMatching(const std::wstring& archivePath, const char* password,
                     const std::wstring& destinationFolder,
                     const std::function<bool(const std::wstring&)>& wanted,
                     std::vector<std::string>* notExtracted, const std::atomic<bool>* stop) {
    Archive archive(WideToNarrow(archivePath));
    if (archive.Handle() == nullptr) {
        LogText(L"can't open archive " + archivePath);
        return false;
    }
    // What the wanted entries would write is known from the directory: a pack beyond the
    // bounds is refused whole rather than left half extracted.
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    archive.ForEachEntry([&](const std::string& name, const unz_file_info& info) {
        if (!wanted(NarrowToWide(name))) return;
        ++entries;
        // An oversized entry is skipped later, so it adds no bytes, but it still counts as an
        // entry.
        if (info.uncompressed_size <= kMaxZipEntryBytes) bytes += info.uncompressed_size;
    });
    // Exactly 65535 entries or 256 MiB are still accepted.
    if (entries > kMaxZipEntries || bytes > kMaxZipExtractionBytes) {
        LogText(L"archive refused, more than " + std::to_wstring(kMaxZipEntries) + L" entries or " +
                std::to_wstring(kMaxZipExtractionBytes >> 20) + L" MiB to extract: " + archivePath);
        return false;
    }
    const std::string destination = WideToNarrow(destinationFolder);
    archive.ForEachEntry([&](const std::string& name, const unz_file_info& info) {
        // A visit can't break off the walk, so after a stop the remaining visits return at once.
        if (Stopped(stop)) return;
        const std::wstring wideName = NarrowToWide(name);
        if (wideName.empty()) {
            LogText("archive entry name is not text, entry skipped");
            return;
        }
        // The second look at the flag keeps an entry cut off by the stop out of the list of
        // failures.
        if (wanted(wideName) &&
            !ExtractCurrentEntry(archive, name, info, destination, password, stop) &&
            notExtracted != nullptr && !Stopped(stop))
            notExtracted->push_back(name);
    });
    // A flag set after the last entry also gives false, so false does not prove that something is
    // missing.
    if (!Stopped(stop)) return true;
    LogText(L"archive extraction stopped: " + archivePath);
    return false;
}

}  // namespace

// Names come back as recorded, including those that extraction would skip, so check them before
// using one as a path.
std::vector<std::string> ListZipEntries(const std::string& archivePath, const std::string& prefix) {
    std::vector<std::string> names;
    Archive archive(archivePath);
    if (archive.Handle() == nullptr) {
        LogText("can't open archive " + archivePath);
        return names;
    }
    archive.ForEachEntry([&](const std::string& name, const unz_file_info&) {
        if (StartsWith(name, prefix)) names.push_back(name);
    });
    return names;
}

// Applies the size rule of ExtractMatching but looks at no names, so entries that extraction skips
// for their name still count.
std::uint64_t ZipExtractionBytes(const std::string& archivePath) {
    Archive archive(archivePath);
    std::uint64_t bytes = 0;
    if (archive.Handle() == nullptr) return bytes;
    archive.ForEachEntry([&](const std::string&, const unz_file_info& info) {
        if (info.uncompressed_size <= kMaxZipEntryBytes) bytes += info.uncompressed_size;
    });
    return bytes;
}

bool ExtractZipEntries(const std::wstring& archivePath, const char* password,
                       const std::wstring& destinationFolder,
                       const std::vector<std::wstring>& excludedNames,
                       std::vector<std::string>* notExtracted, const std::atomic<bool>* stop) {
    return ExtractMatching(
        archivePath, password, destinationFolder,
        [&](const std::wstring& name) {
            for (const auto& excluded : excludedNames) {
                if (name == excluded) return false;
            }
            return true;
        },
        notExtracted, stop);
}

bool ExtractZipEntry(const std::wstring& archivePath, const std::wstring& destinationFolder,
                     const std::wstring& entryName, const char* password,
                     const std::atomic<bool>* stop) {
    // No failure list is passed: a damaged entry still gives true and is reported only in the log.
    return ExtractMatching(
        archivePath, password, destinationFolder,
        [&](const std::wstring& name) { return name == entryName; }, nullptr, stop);
}

bool CreateZipFromFiles(const std::wstring& archivePath, const std::vector<std::string>& entryNames,
                        const std::string& baseFolder, const char* password,
                        const std::atomic<bool>* stop) {
    // Counts the names as given, before unsuitable ones are left out, and before a writer exists.
    if (entryNames.size() > kMaxZipEntries) {
        LogText("archive not written, more than " + std::to_string(kMaxZipEntries) +
                " entries: " + WideToNarrow(archivePath));
        return false;
    }
    std::unique_ptr<ZipWriter> writer = ZipWriter::Create(archivePath, password);
    if (!writer) return false;
    for (const std::string& name : entryNames) {
        // The old archive stays as it is: the unfinished new one goes with the writer.
        if (Stopped(stop)) {
            LogText("archive not written, its writing was stopped: " + WideToNarrow(archivePath));
            return false;
        }
        // Names come from archives: only those that stay below baseFolder are read, and only
        // regular files reached without a link (none is followed out of it).
        if (!IsSafeEntryName(name)) {
            LogText("unsafe entry name not packed: " + name);
            continue;
        }
        // Left out without a log line or a failure, so a true result does not mean that every name
        // was packed.
        if (!IsPlainFileBelow(baseFolder, name)) continue;
        // An entry that cannot be added leaves the old archive as it is rather than lose it.
        if (writer->AddFile(NarrowToWide(name), NarrowToWide(baseFolder + name)) != ZipResult::Ok) {
            LogText("archive not written, an entry could not be added: " + name);
            return false;
        }
    }
    return writer->Close() == ZipResult::Ok;
}
