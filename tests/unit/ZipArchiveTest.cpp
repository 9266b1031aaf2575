/*
 * Tests packing, listing and extracting of zip archives, both encrypted and plain, in a scratch
 * folder that holds sources, archive and destination side by side. Tests add source files, whose
 * bytes the fixture remembers, pack them, sometimes alter the archive's bytes, extract, and
 * compare the resulting tree and contents. Much of the work concerns what must not happen: no
 * half-written file, no leftovers, nothing written or read outside the given folder. A recurring
 * rule is that an entry which cannot be extracted is skipped while the call still returns true;
 * false is kept for a missing archive, a target that cannot be created or a stop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/PkwareCipher.h"
#include "interface/ZipArchive.h"
#include "interface/ZipWriter.h"
#include "tests/support/XvfbSession.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;
using Names = std::vector<std::string>;

const char* const kPassword = BuildSettings::kArchivePassword;

// The zip functions take wide paths, while the tests build theirs as narrow strings.
std::wstring W(const std::string& s) { return NarrowToWide(s); }

// A scratch folder with src/ (files to pack), dest/ (where entries go) and the archive.
class ZipArchiveTest : public ::testing::Test {
  protected:
    std::string Src() const { return root.path() + "src/"; }
    std::string Dest() const { return root.path() + "dest/"; }
    std::string Archive() const { return root.path() + "pack.zcp"; }

    // Remembers the bytes under the source name. Tests that compare all of contents with the
    // destination therefore pack each file under that same name.
    void AddSource(const std::string& name, const std::string& bytes) {
        WriteBytes(Src() + name, bytes);
        contents[name] = bytes;
    }
    // Packs (entry name, source name) pairs; entry names may repeat or be hostile.
    void Pack(const std::vector<std::pair<std::string, std::string>>& entries,
              const char* password) {
        auto writer = ZipWriter::Create(W(Archive()), password);
        // A failing ASSERT in a helper leaves just the helper, not the calling test, which goes on
        // and fails at its next step.
        ASSERT_NE(writer, nullptr);
        for (const auto& [entry, source] : entries) {
            ASSERT_EQ(writer->AddFile(W(entry), W(Src() + source)), ZipResult::Ok) << entry;
        }
        // Close has a result of its own, so an archive that cannot be finished fails here and not
        // later as an extraction error.
        ASSERT_EQ(writer->Close(), ZipResult::Ok);
    }
    bool ExtractAll(const char* password, const std::vector<std::wstring>& excluded = {}) {
        return ExtractZipEntries(W(Archive()), password, W(Dest()), excluded);
    }

    ScratchFolder root;
    std::map<std::string, std::string> contents;
};

TEST_F(ZipArchiveTest, RoundTripRestoresFilesAndFolders) {
    AddSource("Skins/red.dds", RandomBytes(70000, 3));
    AddSource("Sounds/hit/a.wav", RepeatedText(40000));
    AddSource("info", "default pack");
    AddSource("empty.txt", "");
    AddSource("music.zip", RandomBytes(3000, 4));
    // The folder name and the missing file are passed over without an error: neither appears in
    // the listing below, which otherwise keeps this order.
    const Names list = {"Skins/",      "Skins/red.dds", "Sounds/hit/a.wav", "info",
                        "missing.txt", "empty.txt",     "music.zip"};
    // The cast gives both elements the same type, which the braced list needs.
    for (const char* password : {kPassword, static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(password ? "encrypted" : "plain");
        // Starts the second pass with nothing, so that files from the encrypted pass cannot make
        // the plain one succeed.
        std::filesystem::remove_all(Dest());
        ASSERT_TRUE(CreateZipFromFiles(W(Archive()), list, Src(), password));
        EXPECT_EQ(ListZipEntries(Archive(), ""),
                  (Names{"Skins/red.dds", "Sounds/hit/a.wav", "info", "empty.txt", "music.zip"}));
        ASSERT_TRUE(ExtractAll(password));
        // Folders made on the way, the empty entry makes no file, nothing else is left.
        EXPECT_EQ(ListTree(Dest()), (Names{"Skins/", "Skins/red.dds", "Sounds/", "Sounds/hit/",
                                           "Sounds/hit/a.wav", "info", "music.zip"}));
        // Empty sources are left out because their entries make no file to compare.
        for (const auto& [name, bytes] : contents) {
            if (!bytes.empty()) {
                EXPECT_EQ(ReadBytes(Dest() + name), bytes) << name;
            }
        }
    }
    EXPECT_FALSE(CreateZipFromFiles(W(root.path() + "no/folder.zcp"), list, Src(), kPassword));
}

// Output blocks fill at every size, and long runs leave the decoder holding output after
// it has read its last input: every entry must still come back whole.
TEST_F(ZipArchiveTest, DeflatedEntriesOfAnySizeComeBackWhole) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t blocks = 1; blocks <= 8; ++blocks) {
        for (int delta : {-1, 0, 1, 300}) {
            // Sizes lie just below, at, just above and well above a multiple of 16384: 16383,
            // 16384, 16385 and 16684 for one block. The delta of -1 becomes a huge unsigned value,
            // but the sum wraps round to the right size.
            const std::size_t size = blocks * 16384 + delta;
            const std::string name = std::to_string(size);
            // Zeros compress to almost nothing and so give the long runs; the text exercises more
            // ordinary compressed data.
            AddSource("zeros" + name, std::string(size, '\0'));
            AddSource("text" + name, RepeatedText(size));
            entries.push_back({"zeros" + name, "zeros" + name});
            entries.push_back({"text" + name, "text" + name});
        }
    }
    Pack(entries, kPassword);
    ASSERT_TRUE(ExtractAll(kPassword));
    for (const auto& [name, bytes] : contents) EXPECT_EQ(ReadBytes(Dest() + name), bytes) << name;
}

TEST_F(ZipArchiveTest, ListingFiltersByPrefixInDirectoryOrder) {
    AddSource("x", "x");
    AddSource("none", "");
    // The folder entry "Skins/" still needs a source file, for which the empty one serves.
    Pack({{"Images/a.png", "x"}, {"Other/b.txt", "x"}, {"ImagesOld.txt", "x"}, {"Skins/", "none"}},
         kPassword);
    // The prefix is compared as plain text, not as a folder, so "ImagesOld.txt" matches as well.
    EXPECT_EQ(ListZipEntries(Archive(), "Images"), (Names{"Images/a.png", "ImagesOld.txt"}));
    EXPECT_EQ(ListZipEntries(Archive(), ""),
              (Names{"Images/a.png", "Other/b.txt", "ImagesOld.txt", "Skins/"}));
    EXPECT_EQ(ListZipEntries(Archive(), "Nothing"), Names{});
    // A missing archive gives an empty list, the same as one without matches.
    EXPECT_EQ(ListZipEntries(root.path() + "missing.zcp", ""), Names{});
}

TEST_F(ZipArchiveTest, ExclusionsMatchWholeNamesOnly) {
    AddSource("info", "info");
    AddSource("red.dds", "red");
    AddSource("none", "");
    Pack({{"info", "info"}, {"Skins/", "none"}, {"Skins/red.dds", "red.dds"}, {"infoX", "info"}},
         kPassword);
    // "info" does not take "infoX" with it, and "INFOX" fails to match because of its case.
    // Excluding "Skins/" drops that entry alone: the folder is still made for the file inside it.
    ASSERT_TRUE(ExtractAll(kPassword, {L"info", L"Skins/", L"INFOX"}));
    EXPECT_EQ(ListTree(Dest()), (Names{"Skins/", "Skins/red.dds", "infoX"}));
}

TEST_F(ZipArchiveTest, SingleEntryExtractionLastMatchWins) {
    AddSource("first", "first");
    AddSource("second", "second");
    // The name "a.txt" appears twice with different contents, so the bytes found afterwards tell
    // which entry won.
    Pack({{"a.txt", "first"}, {"b.txt", "first"}, {"a.txt", "second"}}, kPassword);
    ASSERT_TRUE(ExtractZipEntry(W(Archive()), W(Dest()), L"a.txt", kPassword));
    EXPECT_EQ(ListTree(Dest()), Names{"a.txt"});
    EXPECT_EQ(ReadBytes(Dest() + "a.txt"), "second");

    std::filesystem::remove_all(Dest());
    // A name that is not in the archive is no error, but an archive that cannot be opened is.
    EXPECT_TRUE(ExtractZipEntry(W(Archive()), W(Dest()), L"c.txt", kPassword));
    EXPECT_FALSE(ExtractZipEntry(W(root.path() + "missing.zcp"), W(Dest()), L"a.txt", kPassword));
    EXPECT_FALSE(std::filesystem::exists(Dest()));  // nothing written, no folder made
}

// Debian's unzip reads our encrypted archives, and we read what its companion zip writes.
TEST_F(ZipArchiveTest, IndependentToolsAgreeOnTheFormat) {
    ASSERT_EQ(access("/usr/bin/unzip", X_OK), 0) << "unzip missing: run tools/install-deps.sh";
    ASSERT_EQ(access("/usr/bin/zip", X_OK), 0) << "zip missing: run tools/install-deps.sh";
    AddSource("Skins/red.dds", RandomBytes(50000, 5));
    AddSource("Sounds/a.wav", RepeatedText(20000));
    AddSource("b.gz", RandomBytes(100, 6));
    const Names names = {"Skins/red.dds", "Sounds/a.wav", "b.gz"};
    ASSERT_TRUE(CreateZipFromFiles(W(Archive()), names, Src(), kPassword));

    // The options make unzip quiet, pass the password and name the destination folder.
    ChildProcess unzip({"/usr/bin/unzip", "-qq", "-P", kPassword, Archive(), "-d", Dest()}, {});
    ASSERT_EQ(unzip.Wait(60000), 0);
    for (const auto& name : names) EXPECT_EQ(ReadBytes(Dest() + name), contents[name]) << name;

    // Clears what unzip wrote, so that the second half is checked on files from our own
    // extraction.
    std::filesystem::remove_all(Dest());
    const std::string theirs = root.path() + "theirs.zip";
    // The folder, password and target reach the shell as $0, $1 and $2, so none of them has to be
    // quoted inside the command. The cd makes the entry names relative to the source folder.
    ChildProcess zip(
        {"/bin/sh", "-c", "cd \"$0\" && /usr/bin/zip -qr -P \"$1\" \"$2\" Skins Sounds b.gz", Src(),
         kPassword, theirs},
        {});
    ASSERT_EQ(zip.Wait(60000), 0);
    ASSERT_TRUE(ExtractZipEntries(W(theirs), kPassword, W(Dest()), {}));
    EXPECT_EQ(ListTree(Dest()),
              (Names{"Skins/", "Skins/red.dds", "Sounds/", "Sounds/a.wav", "b.gz"}));
    for (const auto& name : names) EXPECT_EQ(ReadBytes(Dest() + name), contents[name]) << name;
}

// An encrypted stored entry without a data descriptor, as other writers make them: its
// encryption header ends with the given check byte.
std::string EntryWithoutDescriptor(const std::string& name, const std::string& content,
                                   std::uint8_t checkByte) {
    std::string bytes;
    // Zip numbers are stored low byte first; u32 writes its low half before its high half for the
    // same reason.
    const auto u16 = [&bytes](unsigned v) { bytes += {char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    const auto u32 = [&u16](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const std::uint16_t dosTime = 0x5A3C, dosDate = 0x5926;
    // The local and the central header share a run of fields, so one function writes both and adds
    // the fields that just the central one has.
    const auto header = [&](bool central) {
        u32(central ? 0x02014B50 : 0x04034B50);
        if (central) u16(20);
        // After the version come the flags, where 1 means encrypted and the data descriptor bit is
        // clear, then method 0 for stored, the time and the date.
        u16(20), u16(1), u16(0), u16(dosTime), u16(dosDate);
        // The compressed size is 12 more than the content, for the encryption header in front of
        // it.
        u32(Crc32(content)), u32(content.size() + 12), u32(content.size());
        u16(name.size()), u16(0);
        // The last field is the offset of the local header, 0 because the entry opens the file.
        if (central) u16(0), u16(0), u16(0), u32(0), u32(0);
        bytes += name;
    };
    header(false);
    // Eleven filler bytes and the check byte make up the 12-byte encryption header.
    std::string data = std::string(11, 'r') + char(checkByte) + content;
    // Header and content are encrypted in one call because the cipher's state carries on from one
    // to the other.
    PkwareCipher(kPassword).Encrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
    bytes += data;
    const std::size_t directory = bytes.size();
    header(true);
    const std::size_t directorySize = bytes.size() - directory;
    // The end record counts one entry and gives the directory's size and offset, both measured
    // from the bytes written so far.
    u32(0x06054B50), u16(0), u16(0), u16(1), u16(1), u32(directorySize), u32(directory), u16(0);
    return bytes;
}

// Without a data descriptor the check byte is the CRC's high byte, not the time's.
TEST_F(ZipArchiveTest, CheckByteFollowsTheEntryKind) {
    const std::string content = "written by another tool";
    // 0x5A is the high byte of the time 0x5A3C that EntryWithoutDescriptor writes.
    const std::uint8_t crcHigh = Crc32(content) >> 24, timeHigh = 0x5A;
    // If the two were equal, the first archive would also pass the check and the test could not
    // tell the rules apart.
    ASSERT_NE(crcHigh, timeHigh);
    WriteBytes(Archive(), EntryWithoutDescriptor("other.txt", content, timeHigh));
    ASSERT_TRUE(ExtractAll(kPassword));
    // The entry with the wrong check byte is skipped without a file, though the extraction returns
    // true.
    EXPECT_EQ(ListTree(Dest()), Names{});
    WriteBytes(Archive(), EntryWithoutDescriptor("other.txt", content, crcHigh));
    ASSERT_TRUE(ExtractAll(kPassword));
    EXPECT_EQ(ReadBytes(Dest() + "other.txt"), content);
}

// A wrong password or damaged data never leaves a file: an older copy stays as it was.
TEST_F(ZipArchiveTest, BadDataLeavesNoFileBehind) {
    AddSource("a.txt", RepeatedText(30000));
    AddSource("b.gz", RandomBytes(3000, 7));
    const auto damage = [](std::string& archive, const CentralRecord& entry) {
        // Skips the 30 fixed bytes of the local header and the name, then goes far enough on to
        // flip one bit within the data.
        archive[entry.localHeaderOffset + 30 + entry.name.size() + 17 + 100] ^= 0x10;
    };
    // Each case names the passwords for writing and reading, where null means none, and an
    // optional change made to the finished archive for each directory entry.
    const struct {
        const char* what;
        const char* writePassword;
        const char* readPassword;
        void (*change)(std::string&, const CentralRecord&);
    } cases[] = {
        {"wrong password", kPassword, "Not.The.Password", nullptr},
        {"no password for encrypted entries", kPassword, nullptr, nullptr},
        {"flipped data bit, encrypted", kPassword, kPassword, damage},
        {"flipped data bit, plain", nullptr, nullptr, damage},
        {"CRC in the directory", kPassword, kPassword,
         [](std::string& archive, const CentralRecord& entry) {
             // In a central record the CRC stands at byte 16, the compressed size at 20 and the
             // uncompressed size at 24.
             PutLe32(archive, entry.position + 16, entry.crc ^ 1);
         }},
        {"size recorded smaller than the data", kPassword, kPassword,
         [](std::string& archive, const CentralRecord& entry) {
             PutLe32(archive, entry.position + 24, entry.uncompressedSize - 1);
         }},
        {"compressed size beyond the archive", kPassword, kPassword,
         [](std::string& archive, const CentralRecord& entry) {
             PutLe32(archive, entry.position + 20, 0x7FFFFFF0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Dest());
        // Existing files under the entries' names show whether a failed extraction touches its
        // target before the data has been verified.
        WriteBytes(Dest() + "a.txt", "older copy");
        WriteBytes(Dest() + "b.gz", "older copy");
        Pack({{"a.txt", "a.txt"}, {"b.gz", "b.gz"}}, c.writePassword);
        if (c.change) {
            std::string archive = ReadBytes(Archive());
            for (const CentralRecord& entry : ReadCentralDirectory(archive))
                c.change(archive, entry);
            WriteBytes(Archive(), archive);
        }
        EXPECT_TRUE(ExtractAll(c.readPassword));
        // The listing would also reveal a temporary file left beside the older copies.
        EXPECT_EQ(ListTree(Dest()), (Names{"a.txt", "b.gz"}));
        EXPECT_EQ(ReadBytes(Dest() + "a.txt"), "older copy");
        EXPECT_EQ(ReadBytes(Dest() + "b.gz"), "older copy");
    }
}

// Entry names come from the archive: none of these may write outside the destination.
TEST_F(ZipArchiveTest, HostileEntryNamesWriteNothingOutside) {
    AddSource("x", "payload");
    std::filesystem::create_directories(root.path() + "outside");
    std::filesystem::create_directories(Dest());
    // The link leads to a real folder, so writing through it would succeed if extraction followed
    // it.
    std::filesystem::create_symlink(root.path() + "outside", Dest() + "link");
    const std::string absolute = root.path() + "absolute.txt";
    Pack({{"../escape.txt", "x"},
          {"sub/../../escape.txt", "x"},
          {"..", "x"},
          {"good/..", "x"},
          {absolute, "x"},
          {"a|b.txt", "x"},  // the writer turns "\" into "/": the byte is put back below
          {"C:drive.txt", "x"},
          {"link/through.txt", "x"},
          {"link/", "x"},
          {"good/ok.txt", "x"}},
         kPassword);
    std::string archive = ReadBytes(Archive());
    // The name occurs in both the local and the central header, so the loop runs until none is
    // found. The replacement has the same length, which keeps the archive's offsets right.
    for (std::size_t at; (at = archive.find("a|b.txt")) != std::string::npos;)
        archive[at + 1] = '\\';
    WriteBytes(Archive(), archive);
    // Taken after the archive is rewritten and before extraction, so any difference comes from the
    // extraction.
    const Names before = ListTree(root.path());

    ASSERT_TRUE(ExtractAll(kPassword));
    // Extraction of a single entry must refuse the same kinds of name, and it too returns true
    // when it skips one.
    for (const char* name : {"../escape.txt", "a\\b.txt", "link/through.txt"}) {
        ASSERT_TRUE(ExtractZipEntry(W(Archive()), W(Dest()), W(name), kPassword));
    }
    Names after = before;
    // One harmless name is among the hostile ones: it proves that the extraction ran and did not
    // simply stop at the first bad entry.
    after.insert(after.end(), {"dest/good/", "dest/good/ok.txt"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(ListTree(root.path()), after);
    EXPECT_EQ(ReadBytes(Dest() + "good/ok.txt"), "payload");
}

// Archives cut short, filled with garbage or with bytes changed at random: no crash, and
// whatever is extracted is an intact copy of a packed file inside the destination.
TEST_F(ZipArchiveTest, DamagedArchivesFailQuietly) {
    AddSource("a.txt", RepeatedText(20000));
    AddSource("Skins/b.dds", RandomBytes(5000, 8));
    AddSource("c.zip", RandomBytes(300, 9));
    Pack({{"a.txt", "a.txt"}, {"Skins/b.dds", "Skins/b.dds"}, {"c.zip", "c.zip"}}, kPassword);
    const std::string good = ReadBytes(Archive());

    std::vector<std::string> damaged = {"", RandomBytes(1000, 10), good.substr(0, good.size() - 1)};
    // Cuts the archive at every 97th byte, so the end falls in headers, data and directory alike.
    for (std::size_t length = 0; length < good.size(); length += 97)
        damaged.push_back(good.substr(0, length));
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        std::string changed = good;
        // One to four bytes are overwritten, at places that may coincide.
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
            changed[random() % changed.size()] = static_cast<char>(random());
        }
        damaged.push_back(changed);
    }
    for (const std::string& bytes : damaged) {
        std::filesystem::remove_all(Dest());
        WriteBytes(Archive(), bytes);
        // The results are ignored here, since a damaged archive may succeed or fail; what counts
        // is that the calls return and what they leave on disk.
        ListZipEntries(Archive(), "");
        ExtractAll(kPassword);
        ExtractZipEntry(W(Archive()), W(Dest()), L"a.txt", kPassword);
        for (const std::string& path : ListTree(root.path())) {
            // Passes over folders, the sources and the archive itself, so that what remains was
            // written by extraction.
            if (path.back() == '/' || path.rfind("src/", 0) == 0 || path == "pack.zcp") continue;
            ASSERT_EQ(path.rfind("dest/", 0), 0u) << path;
            const std::string extracted = ReadBytes(root.path() + path);
            // Compares with all packed contents, not with the one of the same name, because damage
            // to a name can make an intact entry come out under another.
            ASSERT_TRUE(std::any_of(contents.begin(), contents.end(), [&](const auto& c) {
                return c.second == extracted;
            })) << path;
        }
    }
}

// Re-packing reads names taken from an archive: none of them may make it read a file outside
// its folder, by climbing or through a link, however the file system is laid out.
TEST_F(ZipArchiveTest, PackingReadsNothingOutsideItsFolder) {
    WriteBytes(root.path() + "outside/secret.txt", "secret");
    AddSource("Skins/ok.dds", "ok");
    // One link replaces a folder on the way and the other the file itself, since the two can be
    // followed at different steps of opening a path.
    std::filesystem::create_symlink(root.path() + "outside", Src() + "linked");
    std::filesystem::create_symlink(root.path() + "outside/secret.txt", Src() + "Skins/link.dds");
    const Names names = {"../outside/secret.txt",
                         "Skins/../../outside/secret.txt",
                         root.path() + "outside/secret.txt",
                         "linked/secret.txt",
                         "Skins/link.dds",
                         "Skins/ok.dds"};
    // Refused names are left out and packing still succeeds, so the listing is what shows that
    // nothing from outside got in.
    ASSERT_TRUE(CreateZipFromFiles(W(Archive()), names, Src(), kPassword));
    EXPECT_EQ(ListZipEntries(Archive(), ""), Names{"Skins/ok.dds"});
}

}  // namespace

namespace {

// A stop flag that is set ends each of them without a trace: no extracted file, no temporary
// file, the archive that was there before unchanged, and false.
TEST_F(ZipArchiveTest, AStopFlagLeavesNothingHalfDone) {
    AddSource("Skins/red.dds", RandomBytes(200000, 5));
    AddSource("info", "pack");
    const Names names = {"Skins/red.dds", "info"};
    ASSERT_TRUE(CreateZipFromFiles(W(Archive()), names, Src(), kPassword));
    const std::string before = ReadBytes(Archive());
    // Set before the calls begin, so each of them meets it at its first check.
    const std::atomic<bool> stop{true};
    const struct {
        const char* name;
        std::function<bool()> run;
    } cases[] = {
        {"every entry",
         [&] { return ExtractZipEntries(W(Archive()), kPassword, W(Dest()), {}, nullptr, &stop); }},
        {"one entry",
         [&] {
             return ExtractZipEntry(W(Archive()), W(Dest()), L"Skins/red.dds", kPassword, &stop);
         }},
        {"a new archive",
         [&] { return CreateZipFromFiles(W(Archive()), {"info"}, Src(), kPassword, &stop); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before each run so that "dest/" is in the listing below whichever case runs.
        std::filesystem::create_directories(Dest());
        EXPECT_FALSE(c.run());
        EXPECT_EQ(ListTree(Dest()), Names{});
        EXPECT_EQ(ReadBytes(Archive()), before);
        // Lists the whole scratch folder, because a temporary archive could lie beside the old one
        // and not in the destination.
        EXPECT_EQ(ListTree(root.path()), (Names{"dest/", "pack.zcp", "src/", "src/Skins/",
                                                "src/Skins/red.dds", "src/info"}));
    }
}

}  // namespace
