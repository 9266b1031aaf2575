#pragma once
// Writes a ZIP archive from files on disk, every entry optionally encrypted with the
// traditional PKWARE cipher. Create, AddFile for each file, then Close. The archive is
// written to a temporary file beside its final name and renamed over it by a successful
// Close; a writer destroyed without one leaves any existing archive untouched.
//
// Layout of each entry: version made by 0x0B17, version needed 20, an extended timestamp
// extra field, no folder entries. With a password the flags are 9, the local header keeps
// CRC 0 and the entry ends with a data descriptor; without one the local header is
// rewritten with the final values (flags 0 stored, 2 deflated).
#include <cstdint>
#include <memory>
#include <string>

enum class ZipResult : std::uint32_t {
    Ok = 0,
    NoFile = 0x200,             // archive not creatable, or source not openable or readable
    WriteFailed = 0x400,        // output short, or the deflate encoder failed
    BadArguments = 0x10000,     // empty entry name, no source, or beyond the format's limits
    PreviousError = 0x40000,    // an output error was recorded earlier
    AlreadyClosed = 0x50000,    // Close has run
    SeekFailed = 0x2000000,     // the output could not be repositioned
    HeaderMismatch = 0x4000000  // a stored source changed size while it was read
};

class ZipWriter {
  public:
    // Null when the archive's temporary file cannot be created. A null or empty password
    // writes unencrypted entries.
    static std::unique_ptr<ZipWriter> Create(const std::wstring& archivePath, const char* password);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Reproducible archives (for packs made at build time): every entry takes this time
    // (seconds since 1970, UTC) instead of its file's, and the random bytes of each encryption
    // header are derived from the entry's name and size, so the same files always give the
    // same bytes. Applies to the entries added after the call.
    void UseFixedTime(std::uint32_t unixTime);

    ZipResult AddFile(const std::wstring& entryName, const std::wstring& sourcePath);
    // Writes the central directory and the end record and puts the archive in place.
    ZipResult Close();
    ZipResult LastResult() const { return lastResult_; }

  private:
    struct State;
    explicit ZipWriter(std::unique_ptr<State> state);
    ZipResult AddFileUnchecked(const std::wstring& entryName, const std::wstring& sourcePath);

    std::unique_ptr<State> state_;
    ZipResult lastResult_ = ZipResult::Ok;
};
