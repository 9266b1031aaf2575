/*
 * Writes archives with ZipWriter into a scratch folder, then reads the bytes back and checks them
 * field by field. The usual path is to create source files, add them, call Close and parse the
 * central directory, whose records tell ReadLocalEntry where an entry lies and how long its data
 * is. The remaining tests cover refused input, the 32-bit size limit and the rule that an existing
 * archive survives until Close succeeds. FileSizeLimit forces write errors by lowering a limit of
 * the whole process, so it has to stay in a narrow scope.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "engine/StringHelpers.h"
#include "interface/PkwareCipher.h"
#include "interface/ZipArchive.h"
#include "interface/ZipWriter.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

constexpr char kPassword[] = "Writer.Test.Password-0123";

// Sets a file's modification (and access) time to a UTC calendar time.
void SetModified(const std::string& path, int year, int month, int day, int hour, int minute,
                 int second) {
    struct tm utc {};
    // struct tm counts years from 1900 and months from 0, so May 2024 becomes 124 and 4.
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, which keeps the result independent of the machine's time
    // zone. The first element is the access time, the second the modification time.
    const timespec times[2] = {{timegm(&utc), 0}, {timegm(&utc), 0}};
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::wstring W(const std::string& s) { return NarrowToWide(s); }

// The entry's local header, its encryption header and data, and what follows the data.
struct LocalEntry {
    // The sizes and CRC are kept exactly as the local header states them, zeros included, so tests
    // can compare them with the central record. For an encrypted entry, data begins with the
    // 12-byte encryption header. dataEnd is an offset into the whole archive, not into data.
    std::uint16_t versionNeeded, flags, method, extraLength;
    std::uint32_t crc, compressedSize, uncompressedSize;
    std::string name, extra, data;
    std::size_t dataEnd;
};

// Takes the data length from the central record, because the local header may hold 0 there when a
// data descriptor follows. The archive must therefore be closed and its central directory parsed
// first.
LocalEntry ReadLocalEntry(const std::string& archive, const CentralRecord& central) {
    const std::size_t at = central.localHeaderOffset;
    EXPECT_EQ(Le32(archive, at), 0x04034B50u);
    LocalEntry e{};
    e.versionNeeded = Le16(archive, at + 4);
    e.flags = Le16(archive, at + 6);
    e.method = Le16(archive, at + 8);
    e.crc = Le32(archive, at + 14);
    e.compressedSize = Le32(archive, at + 18);
    e.uncompressedSize = Le32(archive, at + 22);
    const std::uint16_t nameLength = Le16(archive, at + 26);
    e.extraLength = Le16(archive, at + 28);
    e.name = archive.substr(at + 30, nameLength);
    e.extra = archive.substr(at + 30 + nameLength, e.extraLength);
    // The fixed part is 30 bytes, followed by name and extra field. For Skins/text.txt at offset 0
    // that gives 30 + 14 + 17 = 61.
    const std::size_t dataStart = at + 30 + nameLength + e.extraLength;
    e.data = archive.substr(dataStart, central.compressedSize);
    e.dataEnd = dataStart + central.compressedSize;
    return e;
}

class ZipWriterTest : public ::testing::Test {
  protected:
    // Returns the full path for passing to AddFile. The name is appended directly, so
    // folder.path() has to end in a separator.
    std::string Source(const std::string& name, const std::string& bytes) {
        WriteBytes(folder.path() + name, bytes);
        return folder.path() + name;
    }
    std::wstring ArchivePath() const { return W(folder.path() + "out.zcp"); }
    std::string ArchiveBytes() const { return ReadBytes(folder.path() + "out.zcp"); }

    ScratchFolder folder;
};

TEST_F(ZipWriterTest, EncryptedEntriesCarryHeaderDescriptorAndTimes) {
    const std::string text = RepeatedText(50000), packed = RandomBytes(20000, 1);
    const std::string textPath = Source("text.txt", text);
    // The odd second is deliberate: DOS time halves it to 29, while the Unix time in the extra
    // field keeps 59.
    SetModified(textPath, 2024, 5, 6, 10, 30, 59);
    auto writer = ZipWriter::Create(ArchivePath(), kPassword);
    ASSERT_NE(writer, nullptr);
    // The backslash is expected to come back as a forward slash in the stored name.
    EXPECT_EQ(writer->AddFile(L"Skins\\text.txt", W(textPath)), ZipResult::Ok);
    EXPECT_EQ(writer->AddFile(L"pack.GZ", W(Source("pack.GZ", packed))), ZipResult::Ok);
    EXPECT_EQ(writer->AddFile(L"empty.dat", W(Source("empty.dat", ""))), ZipResult::Ok);
    EXPECT_EQ(writer->Close(), ZipResult::Ok);

    const std::string archive = ArchiveBytes();
    const auto records = ReadCentralDirectory(archive);
    ASSERT_EQ(records.size(), 3u);
    struct Expected {
        std::string name, content;
        std::uint16_t method;
    };
    const Expected expected[] = {
        {"Skins/text.txt", text, 8}, {"pack.GZ", packed, 0}, {"empty.dat", "", 8}};
    std::string plainHeaders[3];
    // Offset at which the next local header must start; it proves that entries lie back to back
    // without gaps.
    std::size_t nextLocal = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const CentralRecord& c = records[i];
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.versionMadeBy, 0x0B17);
        EXPECT_EQ(c.versionNeeded, 20);
        // 9 is bit 0 (encrypted) plus bit 3 (CRC and sizes follow in a data descriptor).
        EXPECT_EQ(c.flags, 9);
        EXPECT_EQ(c.method, expected[i].method);
        EXPECT_EQ(c.crc, Crc32(expected[i].content));
        EXPECT_EQ(c.uncompressedSize, expected[i].content.size());
        // The central extra field is a 4-byte header plus 5 bytes: one flag byte and the
        // modification time. The local one has room for three times, hence 4 + 13 = 17.
        EXPECT_EQ(c.extraLength, 9);
        EXPECT_EQ(Le16(c.extra, 0), 0x5455);
        EXPECT_EQ(Le16(c.extra, 2), 5);
        EXPECT_EQ(static_cast<unsigned char>(c.extra[4]), 7);
        // The high half is the Unix mode, here a regular file with 0600; the low byte 0x20 is the
        // DOS archive attribute.
        EXPECT_EQ(c.externalAttributes, 0x81800020u);
        EXPECT_EQ(c.localHeaderOffset, nextLocal);

        const LocalEntry local = ReadLocalEntry(archive, c);
        EXPECT_EQ(local.versionNeeded, 20);
        EXPECT_EQ(local.flags, 9);
        EXPECT_EQ(local.method, c.method);
        EXPECT_EQ(local.crc, 0u);
        // A stored entry's size is known beforehand: content plus the 12-byte encryption header,
        // so 20012 for pack.GZ. A deflated size is not, and stays 0 until the descriptor.
        EXPECT_EQ(local.compressedSize, c.method == 0 ? expected[i].content.size() + 12 : 0u);
        EXPECT_EQ(local.uncompressedSize, expected[i].content.size());
        EXPECT_EQ(local.name, c.name);
        ASSERT_EQ(local.extraLength, 17);
        EXPECT_EQ(Le16(local.extra, 0), 0x5455);
        EXPECT_EQ(Le16(local.extra, 2), 13);
        EXPECT_EQ(Le32(local.extra, 5), Le32(c.extra, 5));  // modification time

        // Data descriptor right after the data.
        EXPECT_EQ(Le32(archive, local.dataEnd), 0x08074B50u);
        EXPECT_EQ(Le32(archive, local.dataEnd + 4), c.crc);
        EXPECT_EQ(Le32(archive, local.dataEnd + 8), c.compressedSize);
        EXPECT_EQ(Le32(archive, local.dataEnd + 12), c.uncompressedSize);
        // The descriptor takes 16 bytes: signature, CRC and two sizes.
        nextLocal = local.dataEnd + 16;

        // Decrypts with the password: check byte = high byte of the DOS time, then the data.
        std::string data = local.data;
        PkwareCipher cipher(kPassword);
        // The cipher's state depends on the bytes already processed, so header and data are
        // decrypted in one run from the start.
        cipher.Decrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
        // For text.txt, 10:30:59 packs to 0x53DD, so the check byte must be 0x53.
        EXPECT_EQ(static_cast<unsigned char>(data[11]), c.dosTime >> 8);
        plainHeaders[i] = data.substr(0, 11);
        const std::string body = data.substr(12);
        EXPECT_EQ(c.method == 0 ? body : InflateRaw(body), expected[i].content);
    }
    EXPECT_EQ(records[0].dosTime & 0x1F, 29);         // 59 seconds in two-second units
    EXPECT_EQ((records[0].dosTime >> 5) & 0x3F, 30);  // minutes
    EXPECT_EQ(records[0].dosTime >> 11, 10);          // hours
    EXPECT_EQ(records[0].dosDate, (2024 - 1980) << 9 | 5 << 5 | 6);
    EXPECT_EQ(Le32(records[0].extra, 5), 1714991459u);
    EXPECT_EQ(records[2].compressedSize, 12u + 2u);  // an empty deflate stream is 2 bytes
    // Entries share one password and thus one starting cipher state; differing header bytes are
    // what make their key streams diverge.
    EXPECT_NE(plainHeaders[0], plainHeaders[1]);
    EXPECT_NE(plainHeaders[1], plainHeaders[2]);
    // The last central record (46 fixed bytes, name, 9 extra) must end exactly where the 22-byte
    // end record begins.
    EXPECT_EQ(records.back().position + 46 + records.back().name.size() + 9, archive.size() - 22);
    EXPECT_EQ(Le16(archive, archive.size() - 12), 3);  // total entries in the end record
}

TEST_F(ZipWriterTest, WithoutPasswordLocalHeadersHoldFinalValues) {
    const std::string text = RepeatedText(30000), packed = RandomBytes(5000, 2);
    // The cast gives both list elements one type; a bare nullptr beside a string literal would not
    // compile here.
    for (const char* password : {static_cast<const char*>(nullptr), ""}) {
        auto writer = ZipWriter::Create(ArchivePath(), password);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->AddFile(L"text.txt", W(Source("text.txt", text))), ZipResult::Ok);
        EXPECT_EQ(writer->AddFile(L"a.zip", W(Source("a.zip", packed))), ZipResult::Ok);
        EXPECT_EQ(writer->Close(), ZipResult::Ok);

        const std::string archive = ArchiveBytes();
        const auto records = ReadCentralDirectory(archive);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].flags, 2);
        EXPECT_EQ(records[1].flags, 0);
        for (const CentralRecord& c : records) {
            const LocalEntry local = ReadLocalEntry(archive, c);
            EXPECT_EQ(local.flags, c.flags);
            // With flag bit 3 clear no descriptor supplies these values later, so the local header
            // itself has to be right.
            EXPECT_EQ(local.crc, c.crc);
            EXPECT_EQ(local.compressedSize, c.compressedSize);
            EXPECT_EQ(local.uncompressedSize, c.uncompressedSize);
        }
        // No data descriptor: the second entry starts where the first one's data ends.
        EXPECT_EQ(ReadLocalEntry(archive, records[0]).dataEnd, records[1].localHeaderOffset);
        EXPECT_EQ(InflateRaw(ReadLocalEntry(archive, records[0]).data), text);
        EXPECT_EQ(ReadLocalEntry(archive, records[1]).data, packed);
        EXPECT_EQ(records[1].compressedSize, packed.size());
    }
}

TEST_F(ZipWriterTest, AlreadyCompressedExtensionsAreStored) {
    // The method follows the entry name, not the source, which is the same file throughout. Case
    // is ignored, the extension must match in full (zipx is deflated), and a dot in a folder part
    // does not count.
    const struct {
        const wchar_t* name;
        std::uint16_t method;
    } cases[] = {{L"a.GZ", 0}, {L"b.Zip", 0},       {L"c.tgz", 0},  {L"d.lzh", 0},
                 {L"e.", 8},   {L"noextension", 8}, {L"f.zipx", 8}, {L"g.gz/inside", 8}};
    const std::string source = Source("data.bin", RepeatedText(1000));
    auto writer = ZipWriter::Create(ArchivePath(), kPassword);
    ASSERT_NE(writer, nullptr);
    for (const auto& c : cases) EXPECT_EQ(writer->AddFile(c.name, W(source)), ZipResult::Ok);
    EXPECT_EQ(writer->Close(), ZipResult::Ok);
    const auto records = ReadCentralDirectory(ArchiveBytes());
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].method, cases[i].method) << records[i].name;
    }
}

TEST_F(ZipWriterTest, RefusedFilesLeaveTheArchiveConsistent) {
    const std::string good = Source("good.txt", "good");
    const std::wstring longName(300, L'n');
    std::string readOnlyPath = Source("readonly.txt", "ro");
    ASSERT_EQ(chmod(readOnlyPath.c_str(), 0444), 0);
    auto writer = ZipWriter::Create(ArchivePath(), kPassword);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->AddFile(L"missing.txt", W(folder.path() + "missing.txt")), ZipResult::NoFile);
    EXPECT_EQ(writer->AddFile(L"folder/", W(folder.path())), ZipResult::NoFile);
    EXPECT_EQ(writer->AddFile(L"", W(good)), ZipResult::BadArguments);
    EXPECT_EQ(writer->AddFile(L"x", L""), ZipResult::BadArguments);
    EXPECT_EQ(writer->LastResult(), ZipResult::BadArguments);
    // The refusals above are not sticky: the writer still accepts files. The 300-character name is
    // cut to 259 rather than refused.
    EXPECT_EQ(writer->AddFile(longName, W(good)), ZipResult::Ok);
    EXPECT_EQ(writer->AddFile(L"readonly.txt", W(readOnlyPath)), ZipResult::Ok);
    EXPECT_EQ(writer->Close(), ZipResult::Ok);
    EXPECT_EQ(writer->AddFile(L"late.txt", W(good)), ZipResult::AlreadyClosed);
    EXPECT_EQ(writer->Close(), ZipResult::AlreadyClosed);

    const auto records = ReadCentralDirectory(ArchiveBytes());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, std::string(259, 'n'));
    // Offset 0 shows that the refused files left no bytes ahead of the first entry.
    EXPECT_EQ(records[0].localHeaderOffset, 0u);
    // Mode 0400 in the high half, and the DOS read-only bit 0x01 added to 0x20.
    EXPECT_EQ(records[1].externalAttributes, 0x81000021u);  // read-only: no owner write
}

TEST_F(ZipWriterTest, SourceBeyondTheFormatLimitIsRefused) {
    const std::string huge = folder.path() + "huge.bin";
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 1 << 32 is one more than a 32-bit size field can hold. The off_t operand keeps the shift
    // from overflowing int, and a sparse file needs hardly any disk space.
    const bool sparse = ftruncate(fd, off_t{1} << 32) == 0;
    close(fd);
    if (!sparse) GTEST_SKIP() << "no sparse 4 GiB file possible here";
    auto writer = ZipWriter::Create(ArchivePath(), kPassword);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->AddFile(L"huge.bin", W(huge)), ZipResult::BadArguments);
    EXPECT_EQ(writer->Close(), ZipResult::Ok);
    EXPECT_EQ(ArchiveBytes().size(), 22u);
}

TEST_F(ZipWriterTest, ArchiveIsReplacedOnlyByACompleteClose) {
    WriteBytes(folder.path() + "out.zcp", "old archive");
    const std::string source = Source("a.txt", "new content");
    {
        auto writer = ZipWriter::Create(ArchivePath(), kPassword);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->AddFile(L"a.txt", W(source)), ZipResult::Ok);
        // Added data must not reach the target path before Close.
        EXPECT_EQ(ArchiveBytes(), "old archive");
    }  // destroyed without Close
    EXPECT_EQ(ArchiveBytes(), "old archive");
    // The listing also proves that an abandoned writer leaves no temporary file behind.
    EXPECT_EQ(ListTree(folder.path()), (std::vector<std::string>{"a.txt", "out.zcp"}));

    auto writer = ZipWriter::Create(ArchivePath(), kPassword);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->Close(), ZipResult::Ok);
    const std::string empty = ArchiveBytes();
    ASSERT_EQ(empty.size(), 22u);  // an archive without entries is the end record alone
    EXPECT_EQ(Le32(empty, 0), 0x06054B50u);
    EXPECT_EQ(ListTree(folder.path()), (std::vector<std::string>{"a.txt", "out.zcp"}));

    EXPECT_EQ(ZipWriter::Create(W(folder.path() + "no/such/folder.zcp"), kPassword), nullptr);
}

// Files may grow to at most limit bytes while it lives (writes beyond fail with EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process; ignoring it turns an oversized write
        // into an ordinary error.
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Lowers just the soft limit. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the signal handler returns, so no write in between can
        // raise a fatal signal.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t previousHandler_;
};

TEST_F(ZipWriterTest, OutputFailureKeepsTheOldArchive) {
    WriteBytes(folder.path() + "out.zcp", "old archive");
    const std::string big = Source("big.bin", RandomBytes(100000, 12));
    const std::string small = Source("small.txt", "small");
    {
        // Comes after the 100000-byte source is written, which would itself exceed the limit.
        // Declared before the writer, it is destroyed after it, so the writer's cleanup also runs
        // under the limit.
        FileSizeLimit limit(20000);
        auto writer = ZipWriter::Create(ArchivePath(), kPassword);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->AddFile(L"big.bin", W(big)), ZipResult::WriteFailed);
        // Unlike a refused file, a write error sticks: later adds and Close report PreviousError,
        // even for a file that would fit.
        EXPECT_EQ(writer->AddFile(L"small.txt", W(small)), ZipResult::PreviousError);
        EXPECT_EQ(writer->Close(), ZipResult::PreviousError);
        EXPECT_FALSE(
            CreateZipFromFiles(ArchivePath(), {"big.bin", "small.txt"}, folder.path(), kPassword));
    }
    EXPECT_EQ(ArchiveBytes(), "old archive");
    EXPECT_EQ(ListTree(folder.path()),
              (std::vector<std::string>{"big.bin", "out.zcp", "small.txt"}));
}

}  // namespace
