// The catalogue worker: pieces of work end in the order they were given, each told on the
// thread that iterates the default GLib context (the engine thread in the game), and a worker
// ended with work in flight tells nothing.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueWorker.h"
#include "interface/PackCache.h"
#include "interface/ZipArchive.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

class CatalogueWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(Clusters());
        WriteBytes(scratch.path() + "src/info", "Pip");
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(scratch.path() + "Hats.zcp"), {"info"},
                                       scratch.path() + "src/", BuildSettings::kArchivePassword));
    }

    std::string Clusters() const { return scratch.path() + "data/Pip/Clusters/"; }

    CataloguePackWork Work(const std::string& pack) const {
        CataloguePackWork work;
        work.packPath = NarrowToWide(pack);
        work.installFolders.dataFolder = NarrowToWide(scratch.path() + "data/");
        work.installFolders.cacheFolder = NarrowToWide(scratch.path() + "cache/");
        work.installFolders.markerFolder = NarrowToWide(scratch.path());
        work.clustersFolder = NarrowToWide(Clusters());
        work.cacheFolder = work.installFolders.cacheFolder;
        return work;
    }

    ScratchFolder scratch;
};

struct Told {
    std::wstring packPath;
    bool installed = false;
    std::thread::id thread;
};

TEST_F(CatalogueWorkerTest, WorkEndsInOrderOnTheContextsThreadAndAnEndedWorkerTellsNothing) {
    std::vector<Told> told;
    {
        CatalogueWorker worker([&told](CataloguePackOutcome& outcome) {
            told.push_back({outcome.work.packPath, outcome.installed, std::this_thread::get_id()});
        });
        worker.Add(Work(scratch.path() + "Hats.zcp"));
        worker.Add(Work(scratch.path() + "Missing.zcp"));
        while (told.size() < 2) g_main_context_iteration(nullptr, TRUE);
        EXPECT_FALSE(worker.Busy());
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(WideToNarrow(told[0].packPath), scratch.path() + "Hats.zcp");
    EXPECT_TRUE(told[0].installed);
    EXPECT_FALSE(told[1].installed);
    for (const Told& each : told) EXPECT_EQ(each.thread, std::this_thread::get_id());
    EXPECT_EQ(ReadBytes(Clusters() + "Hats.zcp"), ReadBytes(scratch.path() + "Hats.zcp"));

    // Ended at once: whatever its thread handed back is dropped.
    bool toldAfterEnd = false;
    {
        CatalogueWorker worker([&](CataloguePackOutcome&) { toldAfterEnd = true; });
        worker.Add(Work(scratch.path() + "Hats.zcp"));
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(toldAfterEnd);
}

// The engine thread (the catalogue, the run's plan) and the worker (an install, its plan) read
// packs' info at once, through one cache folder: each read gets its own pack's info, whole.
TEST_F(CatalogueWorkerTest, PackInfoReadOnTwoThreadsAtOnceIsEachPacksOwn) {
    WriteBytes(scratch.path() + "other/info", "Bramble");
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(scratch.path() + "Leaves.zcp"), {"info"},
                                   scratch.path() + "other/", BuildSettings::kArchivePassword));
    const std::wstring cache = NarrowToWide(scratch.path() + "cache/");
    struct Reader {
        std::string pack, info;
        int failed = 0, wrong = 0;
    };
    std::vector<Reader> readers = {{"Hats.zcp", "Pip"}, {"Leaves.zcp", "Bramble"}};
    constexpr int kReads = 300;
    std::vector<std::thread> threads;
    for (Reader& reader : readers) {
        threads.emplace_back([&reader, &cache, this] {
            const std::wstring pack = NarrowToWide(scratch.path() + reader.pack);
            for (int i = 0; i < kReads; ++i) {
                std::string text;
                if (!ReadPackInfo(pack, cache, &text))
                    ++reader.failed;
                else if (text != reader.info)
                    ++reader.wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Reader& reader : readers) {
        EXPECT_EQ(reader.failed, 0) << reader.pack << ": reads that found no info";
        EXPECT_EQ(reader.wrong, 0) << reader.pack << ": reads that found another info";
    }
    EXPECT_EQ(ListTree(scratch.path() + "cache/"), std::vector<std::string>{"pack-info/"});
}

}  // namespace
