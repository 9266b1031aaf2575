// Crafted packs through the game's own install, rebuild, apply and remove paths under Xvfb:
// nothing outside the data folder and the cache is written or read (the tree outside is
// compared, and a canary file outside must never reach a re-packed archive), the pack that
// was there before stays as it was, every refusal leaves its log line, and a good pack still
// installs afterwards.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "interface/GdiWindow.h"
#include "interface/PackInstall.h"
#include "interface/ZipArchive.h"
#include "interface/ZipWriter.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/InterfaceTestSupport.h"
#include "tests/support/MessageBoxActions.h"
#include "tests/support/TestChild.h"
#include "tests/support/ZipTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;
using ziptest::ReadBytes;
using ziptest::WriteBytes;

// Later checks search the re-packed bytes for the word "CANARY" only, in capitals, so the text
// must keep that word and no crafted entry may carry it in its own data.
constexpr char kCanary[] = "CANARY-3f9c2e outside the game's folders";
// Names rock.png as its picture, so a pack that uses this text brings an entry of that name along.
constexpr char kCluster[] =
    "<clusters><cluster image=\"rock.png\"><region type=\"box\" width=\"9\" height=\"9\"/>"
    "</cluster></clusters>";

// Changes every occurrence of from (same length) in the archive's bytes, headers included.
void Replace(std::string& archive, const std::string& from, const std::string& to) {
    // Each search starts again at byte 0, so the loop ends only when to does not itself contain
    // from. The equal length keeps all offsets and name lengths in the archive valid, and a name
    // is changed both in its local header and in its central record.
    for (std::size_t at; (at = archive.find(from)) != std::string::npos;)
        archive.replace(at, from.size(), to);
}

// Applies change to the central record of every entry named name.
void ForEntry(std::string& archive, const std::string& name,
              const std::function<void(std::string&, const ziptest::CentralRecord&)>& change) {
    // The directory is read once, before the first change, so change may only overwrite bytes in
    // place: inserting or removing some would make the positions of the later records wrong. A
    // name that is not there changes nothing and reports nothing.
    for (const ziptest::CentralRecord& entry : ziptest::ReadCentralDirectory(archive)) {
        if (entry.name == name) change(archive, entry);
    }
}

// Makes an entry claim a size its data does not have, so limits on declared sizes can be tested
// with a tiny file. Declaring 1u << 30 makes a one-byte skin claim 1 GiB.
void DeclareSize(std::string& archive, const std::string& name, std::uint32_t size) {
    ForEntry(archive, name, [size](std::string& bytes, const ziptest::CentralRecord& entry) {
        // Offset 24 of a central record is the uncompressed size. The compressed size at offset 20
        // and the local header keep their true values, so only the directory tells the false size.
        ziptest::PutLe32(bytes, entry.position + 24, size);
    });
}

// A plain archive of stored entries, a skin and "info" last, whose end record counts 0xFFFF
// of them, as writers do that know no 64-bit records.
std::string ManyEntries(std::size_t count) {
    // bytes collects the local headers and their data while directory collects the central
    // records, since the directory has to follow the last entry but needs the offset of each one.
    std::string bytes, directory;
    // Zip numbers are little-endian, so the low byte goes first. The value must fit 16 bits.
    const auto u16 = [](std::string& to, unsigned v) { to += {char(v & 0xFF), char(v >> 8)}; };
    // Low half first: 0x04034B50 is written as 50 4B 03 04, the "PK" signature of a local header.
    const auto u32 = [&u16](std::string& to, std::uint32_t v) {
        u16(to, v & 0xFFFF), u16(to, v >> 16);
    };
    for (std::size_t i = 0; i < count; ++i) {
        // With a count of 65540 the entries 0 to 65537 are the empty f0 to f65537, 65538 is the
        // skin and 65539 is "info". A reader that stops at 65535 entries would therefore meet
        // neither the skin nor "info".
        const bool last = i + 1 == count, skin = i + 2 == count;
        const std::string name = last ? "info" : skin ? "Skins/a.dds" : "f" + std::to_string(i);
        const std::string data = last ? "Pip" : skin ? "a" : "";
        // Taken before the local header is appended, because the central record has to point at
        // the start of that header.
        const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
        // Local header: signature, version 1.0, no flags (so not encrypted), method 0 for stored,
        // and a zero time and date.
        u32(bytes, 0x04034B50), u16(bytes, 10), u16(bytes, 0), u16(bytes, 0), u32(bytes, 0);
        // Stored data is not compressed, so the compressed and the uncompressed size are the same
        // number.
        u32(bytes, ziptest::Crc32(data)), u32(bytes, data.size()), u32(bytes, data.size());
        u16(bytes, name.size()), u16(bytes, 0);
        bytes += name + data;
        // The central record repeats the flags, method, time, CRC and sizes of the local header;
        // the two have to agree for the entry to be a plain, valid one.
        u32(directory, 0x02014B50), u16(directory, 10), u16(directory, 10), u16(directory, 0);
        u16(directory, 0), u32(directory, 0), u32(directory, ziptest::Crc32(data));
        u32(directory, data.size()), u32(directory, data.size()), u16(directory, name.size());
        // Extra field length, comment length, disk number and internal attributes, all zero; the
        // external attributes and the header offset follow.
        u16(directory, 0), u16(directory, 0), u16(directory, 0), u16(directory, 0);
        u32(directory, 0), u32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, as it is the offset at which the directory
    // starts.
    const std::uint32_t start = static_cast<std::uint32_t>(bytes.size());
    bytes += directory;
    // The two count fields have 16 bits and cannot hold 65540, which would wrap to 4. The
    // directory's size and start are true, so a reader can still walk all the records and find
    // more than the count says.
    u32(bytes, 0x06054B50), u16(bytes, 0), u16(bytes, 0), u16(bytes, 0xFFFF), u16(bytes, 0xFFFF);
    u32(bytes, directory.size()), u32(bytes, start), u16(bytes, 0);
    return bytes;
}

constexpr std::uint32_t kPackTime = 1767268800;  // 2026-01-01 12:00 UTC

// One row of the table: entries are packed with password, craft may then edit the finished file,
// and the result goes to the install. logLine is searched for as part of the log and must not be
// null. password stands last so that rows can leave it out.
struct HostileCase {
    const char* what;
    Entries entries;                          // packed with the archive password
    std::function<void(std::string&)> craft;  // then changed at the byte level
    bool installs;                            // whether the install takes it
    const char* logLine;                      // the line that explains a refusal ("": none)
    const char* password = BuildSettings::kArchivePassword;
};

// Gives each test its own folder tree with a good pack, Suits.zcp, already in the catalogue, and
// canary files in "outside/" where the climbing, absolute and link names point. Tests add packs to
// Clusters() and drive the catalogue through Rebuild().
class HostilePacks : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs and so has to cope
        // with engine and components not yet made.
        ASSERT_TRUE(display.ok()) << "Xvfb or xcompmgr did not start";
        folder.CatalogueInterface();
        // These are the very files the hostile entries aim at, so a write that gets through
        // changes a canary and shows up in Outside().
        for (const char* name : {"outside/canary.txt", "outside/canary.dds", "outside/abs.txt"})
            WriteBytes(folder.path() + name, kCanary);
        engine = std::make_unique<DesktopEngine>(nullptr);
        engine->dataFolderPath = NarrowToWide(folder.path() + "data/");
        // The same name stands in the "info" entry of the packs and in the path that Clusters()
        // returns; the three have to agree.
        engine->selectedName = "Pip";
        fs::create_directories(Clusters());
        installFolders.dataFolder = NarrowToWide(folder.path() + "data/");
        installFolders.cacheFolder = NarrowToWide(Cache());
        installFolders.markerFolder = NarrowToWide(folder.path() + "exe/");
        fs::create_directories(folder.path() + "exe");
        fs::create_directories(folder.path() + "log");
        rock = ReadBytes(folder.path() + "rock.png");
        ASSERT_TRUE(Pack(Clusters() + "Suits.zcp", {{"info", "Pip"},
                                                    {"Skins/Red.dds", "r"},
                                                    {"Cluster.xml", kCluster},
                                                    {"rock.png", rock}}));
        // Kept as the reference for the check that no hostile pack changes this one, down to the
        // byte.
        suits = ReadBytes(Clusters() + "Suits.zcp");
        components = std::make_unique<GdiComponents>(folder.path());
        components->catalogue = GdiCatalogue(NarrowToWide(Cache()));
        {
            // The inner scope releases the engine lock before the test body, which takes it again
            // in Rebuild().
            EngineLockGuard hold(EngineLock());
            components->CreateUi(components->PlanCatalogue());
        }
    }
    void TearDown() override {
        // Closes a log that a failed assertion left open in the middle of a test. The resets do
        // nothing on null pointers, so this also works after SetUp stopped early.
        CloseDebugLog();
        components.reset();
        engine.reset();
        platform::ShutdownWindowThread();
    }

    std::string Clusters() const { return folder.path() + "data/Pip/Clusters/"; }
    std::string Cache() const { return folder.path() + "cache/"; }
    std::string Downloads() const { return folder.path() + "downloads/"; }
    std::string LogPath() const { return folder.path() + "log/debugLog.txt"; }

    // Writes a pack with the given entries in their order and returns false at the first step that
    // fails. Names are not checked here, so hostile and repeated names pass straight into the
    // archive.
    bool Pack(const std::string& path, const Entries& entries,
              const char* password = BuildSettings::kArchivePassword) {
        const std::string source = folder.path() + "src/";
        // Emptied each time, so no source file of an earlier pack is left over.
        fs::remove_all(source);
        fs::create_directories(source);
        auto writer = ZipWriter::Create(NarrowToWide(path), password);
        if (!writer) return false;
        // Encryption headers derived from the entries instead of random bytes: a wrong
        // password then fails the one-byte check every time, not 255 times in 256.
        writer->UseFixedTime(kPackTime);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The source file is named by its index and not by the entry:
            // "../../outside/canary.txt" as the second entry is read from "src/1". The test itself
            // thus never writes along a hostile name, and two entries of one name do not share a
            // file.
            const std::string file = source + std::to_string(i);
            WriteBytes(file, entries[i].second);
            if (writer->AddFile(NarrowToWide(entries[i].first), NarrowToWide(file)) !=
                ZipResult::Ok)
                return false;
        }
        // The result of closing counts too: only after it is the archive complete.
        return writer->Close() == ZipResult::Ok;
    }

    // Every file and folder outside the data folder, the cache and the test's own scratch
    // folders, with the files' bytes.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> tree;
        for (const std::string& name : ziptest::ListTree(folder.path())) {
            // What remains includes "outside/", the marker folder "exe/" and the fixture's own
            // files, so a new, changed or missing file in any of these makes two trees differ.
            if (name.starts_with("data/") || name.starts_with("cache/") ||
                name.starts_with("log/") || name.starts_with("src/") ||
                name.starts_with("downloads/"))
                continue;
            // Folders end in '/' and map to an empty text, so even a stray empty folder adds a key
            // and is noticed.
            tree[name] = name.back() == '/' ? "" : ReadBytes(folder.path() + name);
        }
        return tree;
    }

    // The bytes of every entry of every pack in "Clusters/", whatever its name, as an
    // independent tool prints them.
    std::string AllPackedBytes() const {
        // A pack or entry that the tool cannot read adds nothing here rather than failing the
        // test; its messages are dropped.
        std::string all;
        for (const auto& pack : fs::directory_iterator(Clusters())) {
            // The single quotes keep the shell from splitting or expanding the path, which holds
            // as long as neither the path nor the password contains such a quote.
            const std::string command = std::string("/usr/bin/unzip -p -P '") +
                                        BuildSettings::kArchivePassword + "' '" +
                                        pack.path().string() + "' 2>/dev/null";
            std::FILE* out = popen(command.c_str(), "r");
            if (out == nullptr) continue;
            char buffer[4096];
            // Appends by the count read, since packed pictures contain zero bytes that would end a
            // C string early.
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
                all.append(buffer, n);
            pclose(out);
        }
        return all;
    }

    // The catalogue rebuilt from a plan of the packs, applied under the engine lock.
    void Rebuild() {
        // The plan is made as an argument inside the guarded scope, so planning and applying
        // happen under one hold of the lock.
        EngineLockGuard hold(EngineLock());
        components->RescanCatalogue(components->PlanCatalogue());
    }

    // Rebuild, apply every item, then remove every item of the hostile pack.
    void RebuildApplyRemove(const std::string& packName) {
        // Brings the pack just put in the folder into the catalogue; without it there would be no
        // items of it to apply or remove.
        Rebuild();
        GdiCatalogue& catalogue = components->catalogue;
        // Selects the items of all packs, Suits.zcp included, so that good and hostile items are
        // applied in turn in the same session.
        for (std::size_t i = 0; i < catalogue.gearRecords.size(); ++i)
            components->SelectGear(static_cast<int>(i));
        for (std::size_t i = 0; i < catalogue.colliderSets.size(); ++i)
            components->ActivateColliderSet(static_cast<int>(i));
        // Counting down keeps the indices still to be visited unchanged when an item is taken out
        // at i. The signed index also lets an empty list start at -1 and skip the loop.
        for (int i = static_cast<int>(catalogue.gearRecords.size()) - 1; i >= 0; --i) {
            // Items of other packs are left alone, which is why the caller can demand that
            // Suits.zcp keeps its exact bytes.
            if (WideToNarrow(catalogue.gearRecords[i].archive) == packName)
                catalogue.RemoveGear(i, true);
        }
        for (int i = static_cast<int>(catalogue.colliderSets.size()) - 1; i >= 0; --i) {
            if (WideToNarrow(catalogue.colliderSets[i].archive) == packName)
                catalogue.RemoveColliderSet(i, true);
        }
        // Reads the packs again as the removals left them, so a damaged re-packed archive would be
        // met here.
        Rebuild();
    }

    // Declared first, so it is destroyed last, after the engine and the components that use the
    // display.
    CompositedDisplay display;
    FixtureFolder folder;
    std::unique_ptr<DesktopEngine> engine;
    std::unique_ptr<GdiComponents> components;
    PackInstallFolders installFolders;
    // rock is the fixture's picture, reused as a pack entry; suits holds the bytes of Suits.zcp as
    // SetUp wrote them.
    std::string rock, suits;
};

// All cases run in one fixture, one after the other, so damage done by one case also fails the
// comparisons of those after it.
TEST_F(HostilePacks, StayInsideTheirFoldersAndLeaveOtherPacksAlone) {
    // Begins with '/', which is why the log line expected for this name ends in "skipped: /".
    const std::string absolute = folder.path() + "outside/abs.txt";
    const Entries skinAndColliders = {
        {"Skins/Ok.dds", "ok"}, {"Cluster.xml", kCluster}, {"rock.png", rock}};
    // Puts a good skin and a collider set behind the hostile entries, so that a pack which
    // installs has something to apply and remove. In the "duplicate entries" case the crafted
    // Skins/Ok.dds therefore comes before the ordinary one.
    const auto with = [&skinAndColliders](Entries entries) {
        entries.insert(entries.end(), skinAndColliders.begin(), skinAndColliders.end());
        return entries;
    };
    const std::vector<HostileCase> cases = {
        {"climbing names",
         with({{"info", "Pip"},
               {"../../outside/canary.txt", "x"},
               {"Skins/../../outside/canary.dds", "x"}}),
         nullptr, true, "archive entry with an unsafe name skipped: ../../outside/canary.txt"},
        {"gear name climbing out of the cache",
         with({{"info", "Pip"}, {"Skins/../../outside/canary.dds", "x"}}), nullptr, true,
         "Skin with a name leading out of its pack left out"},
        {"absolute name", with({{"info", "Pip"}, {absolute, "x"}}), nullptr, true,
         "archive entry with an unsafe name skipped: /"},
        {"backslash name", with({{"info", "Pip"}, {"..|..|outside|canary.txt", "x"}}),
         [](std::string& a) {
             // The pack is first written with '|' in place of each backslash; both names are 24
             // bytes long, so the swap moves nothing in the archive.
             Replace(a, "..|..|outside|canary.txt", "..\\..\\outside\\canary.txt");
         },
         true, "archive entry with an unsafe name skipped: ..\\..\\outside"},
        {"symbolic link entry",
         with({{"info", "Pip"}, {"Skins/link.dds", "../../outside/canary.dds"}}),
         [](std::string& a) {
             ForEntry(a, "Skins/link.dds", [](std::string& bytes, const ziptest::CentralRecord& e) {
                 // Offset 38 is the external attributes, whose upper 16 bits hold the Unix mode.
                 // 0xA1FF is octal 120777, a symbolic link with full permissions, and the entry's
                 // data is then the link's target.
                 ziptest::PutLe32(bytes, e.position + 38, 0xA1FF0000u);
             });
         },
         true, ""},
        {"duplicate entries", with({{"info", "Pip"}, {"Skins/Ok.dds", "again"}}), nullptr, true,
         ""},
        {"two infos", with({{"info", "Nova"}, {"info", "Pip"}}), nullptr, false,
         "Pack with more than one info entry not used"},
        {"bad CRC", with({{"info", "Pip"}}),
         [](std::string& a) {
             ForEntry(a, "Skins/Ok.dds", [](std::string& bytes, const ziptest::CentralRecord& e) {
                 // Offset 16 is the CRC in the central record. Flipping its lowest bit is enough
                 // for a mismatch, while the data itself stays intact.
                 ziptest::PutLe32(bytes, e.position + 16, e.crc ^ 1);
             });
         },
         true, "archive entry not extracted (CRC mismatch): Skins/Ok.dds"},
        {"wrong password", with({{"info", "Pip"}}), nullptr, false,
         "archive entry not extracted (wrong password): info", "Not.The.Password"},
        {"truncated archive", with({{"info", "Pip"}}),
         [](std::string& a) { a.resize(a.size() / 2); }, false, "can't open archive"},
        {"info made a folder", with({{"info/x", "Pip"}, {"info", "Pip"}}), nullptr, true,
         "can't put archive entry in place: info"},
        {"1 GiB info", with({{"info", "Pip"}}),
         [](std::string& a) { DeclareSize(a, "info", 1u << 30); }, false,
         "archive entry larger than 64 MiB skipped: info"},
        {"1 GiB skin", with({{"info", "Pip"}}),
         [](std::string& a) { DeclareSize(a, "Skins/Ok.dds", 1u << 30); }, true,
         "archive entry larger than 64 MiB skipped: Skins/Ok.dds"},
        {"pack beyond the extraction bound",
         with({{"info", "Pip"}, {"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"e", "e"}}),
         [](std::string& a) {
             // Five times 60 MiB declares 300 MiB, yet each entry stays under the 64 MiB limit for
             // a single one, so it is the bound on the whole pack that has to act.
             for (const char* name : {"a", "b", "c", "d", "e"}) DeclareSize(a, name, 60u << 20);
         },
         true, "MiB to extract"},
        {"entry name that is not UTF-8", with({{"info", "Pip"}, {"Skins/cafX.dds", "x"}}),
         [](std::string& a) { Replace(a, "Skins/cafX.dds", "Skins/caf\xe9.dds"); }, true,
         "Skin left out, its name is not UTF-8: Skins/caf\\xE9.dds"},
        {"skin display name that is not UTF-8",
         with({{"info", "Pip"},
               {"Skin.xml", "<skins><skin fileName=\"Ok.dds\" name=\"caf\xe9\"/></skins>"}}),
         nullptr, true, "Skin name left out, it is not UTF-8: caf\\xE9 for Ok.dds"},
        {"entry name of 255 bytes",
         with({{"info", "Pip"}, {"Skins/" + std::string(251, 'a') + ".dds", "long"}}), nullptr,
         true, ""},
        {"entry name too long for the disk", with({{"info", "Pip"}, {std::string(256, 'c'), "x"}}),
         nullptr, true, "archive entry skipped, its name is too long for the disk: ccc"},
        {"more than 65535 entries",
         {},
         [](std::string& a) { a = ManyEntries(65540); },
         false,
         "Pack refused, it holds more than 65535 entries"},
    };

    // Taken once before the first case, so changes that build up over several cases are found as
    // well.
    const std::map<std::string, std::string> outsideBefore = Outside();
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, Hostile.zcp and Good.zcp. The copy by hand further
        // down needs this, as copy_file throws when its target exists.
        for (const auto& pack : fs::directory_iterator(Clusters())) {
            if (pack.path().filename() != "Suits.zcp") fs::remove(pack.path());
        }
        OpenDebugLogAt(LogPath());
        const std::string download = Downloads() + "Hostile.zcp";
        fs::create_directories(Downloads());
        // For the case with no entries this writes an empty archive, which craft then replaces as
        // a whole.
        ASSERT_TRUE(Pack(download, c.entries, c.password));
        // A row with nullptr holds an empty function, which must not be called.
        if (c.craft) {
            std::string bytes = ReadBytes(download);
            c.craft(bytes);
            WriteBytes(download, bytes);
        }
        EXPECT_EQ(InstallPackFile(NarrowToWide(download), installFolders, true), c.installs);
        // What the install refused may still be copied in by hand.
        if (!c.installs) fs::copy_file(download, Clusters() + "Hostile.zcp");
        // Read after the install or the copy, so it is the state the pack has in the folder before
        // the catalogue touches it.
        const std::string hostileBefore = ReadBytes(Clusters() + "Hostile.zcp");

        RebuildApplyRemove("Hostile.zcp");

        // Closed before it is read, so the whole log of the install, the rebuilds and the removals
        // is in the file.
        CloseDebugLog();
        EXPECT_NE(ReadBytes(LogPath()).find(c.logLine), std::string::npos) << ReadBytes(LogPath());
        // An empty logLine is found in any text, so the check above proves nothing for those rows;
        // here they must show that nothing was refused.
        if (*c.logLine == '\0') {
            EXPECT_EQ(ReadBytes(LogPath()).find("refused"), std::string::npos);
        }
        // Every name that is kept can be extracted.
        EXPECT_EQ(ReadBytes(LogPath()).find("can't create the output of archive entry"),
                  std::string::npos)
            << ReadBytes(LogPath());
        EXPECT_EQ(Outside(), outsideBefore);
        EXPECT_EQ(ReadBytes(Clusters() + "Suits.zcp"), suits);
        // Would find the canary's text if a link or a climbing name had been followed while a pack
        // was written again.
        EXPECT_EQ(AllPackedBytes().find("CANARY"), std::string::npos);
        // The iterator does not descend into linked folders, and is_symlink looks at the link
        // itself, so links are reported even when their target is missing.
        for (const auto& file : fs::recursive_directory_iterator(folder.path() + "data/"))
            EXPECT_FALSE(file.is_symlink()) << file.path();
        for (const auto& file : fs::recursive_directory_iterator(Cache()))
            EXPECT_FALSE(file.is_symlink()) << file.path();
        // A pack that cannot be re-packed whole stays as it was rather than shrink or vanish.
        if (!c.installs) {
            EXPECT_EQ(ReadBytes(Clusters() + "Hostile.zcp"), hostileBefore);
        }

        // Later installs still work.
        const std::string good = Downloads() + "Good.zcp";
        ASSERT_TRUE(Pack(good, {{"info", "Pip"}, {"Skins/Fine.dds", "fine"}}));
        EXPECT_TRUE(InstallPackFile(NarrowToWide(good), installFolders, true));
        // An install only counts as working when the new skin also reaches the catalogue, under
        // the name taken from its entry, "Fine".
        Rebuild();
        const GdiCatalogue& catalogue = components->catalogue;
        EXPECT_TRUE(std::any_of(catalogue.gearRecords.begin(), catalogue.gearRecords.end(),
                                [](const GdiGearRecord& r) { return r.name == L"Fine"; }));
    }
}

// A skin and a collider set of one pack each fit the character's total, but not both: the one
// chosen second is refused with a log line (the set's cluster is placed without its picture),
// and the skin in use stays.
TEST_F(HostilePacks, ASkinAndAColliderSetTogetherOverTheCharactersTotal) {
    // Headers of 4096 x 2048 pictures, 32 MiB each once decoded.
    const std::string png =
        "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR\0\0\x10\0\0\0\x08\0", 16);
    // At four bytes a pixel, 4096 x 2048 is 32 MiB. One picture fits the 48 MiB budget, while skin
    // and collider picture together would need 64 MiB.
    ASSERT_TRUE(Pack(Clusters() + "Big.zcp",
                     {{"info", "Pip"},
                      {"Skins/Big.png", png},
                      {"Cluster.xml",
                       "<clusters><cluster image=\"big.png\"><region type=\"box\" width=\"9\" "
                       "height=\"9\"/></cluster></clusters>"},
                      {"big.png", png}}));
    Rebuild();
    GdiCatalogue& catalogue = components->catalogue;
    // Search keys rather than full records: they carry just the archive and, for skins, the entry
    // name.
    GdiGearRecord bigSkin, redSkin;
    bigSkin.archive = L"Big.zcp", bigSkin.nameInArchive = L"Skins/Big.png";
    redSkin.archive = L"Suits.zcp", redSkin.nameInArchive = L"Skins/Red.dds";
    GdiColliderSetRecord bigSet, suitsSet;
    bigSet.archive = L"Big.zcp", suitsSet.archive = L"Suits.zcp";
    const std::string over = "Over the character's pack memory budget of 48 MiB, left out: ";

    OpenDebugLogAt(LogPath());
    // First order: the skin takes 32 of the 48 MiB, so the set's picture no longer fits. The
    // memory count stays 0, while the one extra element shows that the cluster was placed all the
    // same.
    components->SelectGear(catalogue.FindGear(bigSkin));
    EXPECT_EQ(catalogue.currentSkin.archive, L"Big.zcp");
    components->ActivateColliderSet(catalogue.FindColliderSet(bigSet));
    EXPECT_EQ(catalogue.colliderMemory, 0u);
    EXPECT_EQ(components->ExtraElementCount(), 1u);
    CloseDebugLog();
    EXPECT_NE(ReadBytes(LogPath()).find(over + Cache() + "colliders/big.png"), std::string::npos)
        << ReadBytes(LogPath());

    // Second order: the small skin replaces the big one and frees its share, so the same set now
    // gets its full 32 MiB.
    components->SelectGear(catalogue.FindGear(redSkin));
    components->ActivateColliderSet(catalogue.FindColliderSet(bigSet));
    EXPECT_EQ(catalogue.colliderMemory, 32u << 20);
    // Opened only around this one choice, so the line found below must come from the refused skin.
    OpenDebugLogAt(LogPath());
    components->SelectGear(catalogue.FindGear(bigSkin));
    CloseDebugLog();
    EXPECT_EQ(catalogue.currentSkin.archive, L"Suits.zcp");
    EXPECT_NE(ReadBytes(LogPath()).find(over + Cache() + "skin/Skins/Big.png"), std::string::npos)
        << ReadBytes(LogPath());
}

// A catalogue file that puts items in folders that do not exist, or in a folder of another
// kind: they are kept in the Default folder, where the lists show them.
TEST_F(HostilePacks, ItemsOfAFolderThatDoesNotExistGoToDefault) {
    // Folder 77 is not declared at all, and folder 5 exists but is of type "gear", so the collider
    // set may not stay in it. The file is written after SetUp built the catalogue and takes effect
    // with the next Rebuild().
    WriteBytes(folder.path() + "data/Pip/Categories.xml",
               "<categories><category id=\"5\" name=\"Mine\" type=\"gear\"/></categories>"
               "<skins><skin nameInArchive=\"Skins/Red.dds\" archive=\"Suits.zcp\" name=\"Lost\" "
               "category=\"77\"/></skins>"
               "<colliders><collider archive=\"Suits.zcp\" name=\"Shelf\" category=\"5\"/>"
               "</colliders>");
    OpenDebugLogAt(LogPath());
    Rebuild();
    CloseDebugLog();
    const GdiCatalogue& catalogue = components->catalogue;
    // Suits.zcp is the only pack, so there is one item of each kind. The assertion stops the test
    // before [0] is used on an empty list.
    ASSERT_EQ(catalogue.gearRecords.size(), 1u);
    EXPECT_EQ(catalogue.gearRecords[0].name, L"Lost");
    // -1 is the Default folder. The name "Lost" from the file is kept, so only the folder is
    // corrected and not the whole entry dropped.
    EXPECT_EQ(catalogue.gearRecords[0].category, -1);
    ASSERT_EQ(catalogue.colliderSets.size(), 1u);
    EXPECT_EQ(catalogue.colliderSets[0].category, -1);
    const std::string log = ReadBytes(LogPath());
    EXPECT_NE(log.find("Catalogue item of a folder that does not exist put in Default: Lost "
                       "(folder 77)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("put in Default: Shelf (folder 5)"), std::string::npos) << log;
}

// Deleting from the in-game tab: only a default item is refused as one; a pack that cannot be
// rewritten says so instead. The box is closed as a user would; its text is in the log.
TEST_F(HostilePacks, AFailedDeleteInTheTabsSaysWhy) {
    // The five extra entries are raised to 60 MiB each below, 300 MiB in all, so the pack still
    // lists its skin but is too large to be unpacked and rewritten.
    Entries beyondBound = {{"info", "Pip"}, {"Skins/Big.dds", "b"}};
    for (const char* name : {"a", "b", "c", "d", "e"}) beyondBound.push_back({name, name});
    ASSERT_TRUE(Pack(Clusters() + "Big.zcp", beyondBound));
    // This copy is edited, written back and kept, as the last check compares the pack with it.
    std::string big = ReadBytes(Clusters() + "Big.zcp");
    for (const char* name : {"a", "b", "c", "d", "e"}) DeclareSize(big, name, 60u << 20);
    WriteBytes(Clusters() + "Big.zcp", big);
    ASSERT_TRUE(Pack(Clusters() + "Given.zcp",
                     {{"info", "Pip"}, {"default", "1"}, {"Skins/Given.dds", "g"}}));
    WriteBytes(folder.path() + "data/Pip/ShippedPacks.txt", "Given.zcp\n");
    Rebuild();
    // never holds wording from the other row's message, so a box that gives the wrong reason fails
    // even if the right text is logged too.
    const struct {
        const char* skin;
        const char* says;
        const char* never;
    } cases[] = {
        {"Big", "The skin could not be removed: its pack could not be rewritten.",
         "You can't remove default"},
        {"Given", "You can't remove default character skin.", "could not be removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        const std::vector<GdiGearRecord>& gear = components->catalogue.gearRecords;
        const auto record = std::find_if(gear.begin(), gear.end(), [&c](const GdiGearRecord& r) {
            return WideToNarrow(r.name) == c.skin;
        });
        // The position of the record is used as the row index below, which makes sense only when
        // it was found.
        ASSERT_NE(record, gear.end());
        OpenDebugLogAt(LogPath());
        // Started before the removal, because a box shown within that call could hold this thread
        // until something else closes it.
        ChildProcess closer(CloseBoxCommand("Zelmo"), {"DISPLAY=" + display.name()});
        // Captured by reference, so it has to outlive the main loop turns below, in which the
        // callback could still arrive.
        bool removed = false;
        components->RemoveCatalogueRow("clusters", static_cast<int>(record - gear.begin()),
                                       components->MainWindow()->Window(),
                                       [&removed] { removed = true; });
        // The pack is found unwritable on the catalogue worker: that refusal comes back through
        // the main loop, which runs here until the box has been closed.
        while (closer.Running()) {
            // FALSE keeps the call from blocking when no event is pending, so the loop notices the
            // end of the child; the short sleep keeps it from spinning.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        // The loop also ends if the child gave up, so its exit code must confirm that it did its
        // work.
        EXPECT_EQ(closer.Wait(30000), 0);
        EXPECT_FALSE(removed);
        CloseDebugLog();
        const std::string log = ReadBytes(LogPath());
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(log.find(c.never), std::string::npos) << log;
    }
    // After both refusals the pack that could not be rewritten is still there, byte for byte.
    EXPECT_EQ(ReadBytes(Clusters() + "Big.zcp"), big);
}

}  // namespace
