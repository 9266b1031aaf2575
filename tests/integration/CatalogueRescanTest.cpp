// The catalogue rebuild of the running interface under Xvfb: packs of the character folder
// fill the "clusters" and "colliders" tabs, the first gear is applied, collider set 0 is
// activated, names given in between survive a rebuild, and the files are written on the way
// out.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"
#include "interface/ZipArchive.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/InterfaceTestSupport.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

class CatalogueRescan : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb or xcompmgr did not start";
        folder.CatalogueInterface();
        engine = std::make_unique<DesktopEngine>(nullptr);
        engine->dataFolderPath = NarrowToWide(folder.path() + "data/");
        engine->selectedName = "Pip";
        std::filesystem::create_directories(Character() + "Clusters");
        MakePack("Suits.zcp", {{"info", "Pip"}, {"Skins/Red.dds", "r"}, {"Skins/Blue.dds", "b"}});
        MakePack("Forest.zcp", {{"info", "Pip"},
                                {"Cluster.xml",
                                 "<clusters><cluster image=\"rock.png\">"
                                 "<region type=\"box\" width=\"9\" height=\"9\"/>"
                                 "</cluster></clusters>"},
                                {"rock.png", ziptest::ReadBytes(folder.path() + "rock.png")}});
    }
    void TearDown() override {
        components.reset();
        engine.reset();
        platform::ShutdownWindowThread();
    }

    std::string Character() const { return folder.path() + "data/Pip/"; }

    void MakePack(const std::string& name, const Entries& entries) {
        const std::string source = folder.path() + "src-" + name + "/";
        std::vector<std::string> names;
        for (const auto& [entry, bytes] : entries) {
            ziptest::WriteBytes(source + entry, bytes);
            names.push_back(entry);
        }
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(Character() + "Clusters/" + name), names,
                                       source, BuildSettings::kArchivePassword));
    }

    void Start() {
        components = std::make_unique<GdiComponents>(folder.path());
        components->catalogue = GdiCatalogue(NarrowToWide(folder.path() + "cache/"));
        {
            EngineLockGuard hold(EngineLock());
            components->CreateUi(components->PlanCatalogue());
        }
        list = components->MainWindow()->TabbedList();
        ASSERT_NE(list, nullptr);
    }

    std::vector<std::string> Rows(const char* tab) const {
        std::vector<std::string> rows;
        for (const GdiListItem& row : list->FindTab(tab)->view.rows)
            rows.push_back(row.text + (row.marked ? "*" : ""));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    CompositedDisplay display;
    FixtureFolder folder;
    std::unique_ptr<DesktopEngine> engine;
    std::unique_ptr<GdiComponents> components;
    GdiTabbedList* list = nullptr;
};

TEST_F(CatalogueRescan, StartFillsTheTabsAppliesGearAndKeepsNamesAcrossRebuilds) {
    Start();
    GdiCatalogue& catalogue = components->catalogue;
    ASSERT_EQ(catalogue.gearRecords.size(), 2u);
    const std::string first = WideToNarrow(catalogue.gearRecords[0].name);
    EXPECT_EQ(catalogue.currentSkin.nameInArchive, catalogue.gearRecords[0].nameInArchive);
    EXPECT_EQ(Rows("clusters"), (first == "Red" ? std::vector<std::string>{"Blue", "Red*"}
                                                : std::vector<std::string>{"Blue*", "Red"}));
    EXPECT_EQ(Rows("colliders"), std::vector<std::string>{"Forest*"});  // activated
    EXPECT_TRUE(ziptest::ReadBytes(folder.path() + "cache/skin/Skins/" + first + ".dds") !=
                "<missing>");
    EXPECT_TRUE(catalogue.collidersLoaded);
    EXPECT_EQ(components->ExtraElementCount(), 1u);

    // The second gear is chosen and renamed; a category makes the rebuild keep the name.
    components->SelectGear(1);
    catalogue.RenameGear(1, L"Favourite");
    catalogue.AddCategory(-1, L"Mine", kCategoryGear);
    {
        EngineLockGuard hold(EngineLock());
        components->RescanCatalogue(components->PlanCatalogue());
    }
    EXPECT_EQ(catalogue.gearRecords[1].name, L"Favourite");
    EXPECT_EQ(catalogue.currentSkin.nameInArchive, catalogue.gearRecords[1].nameInArchive);
    EXPECT_EQ(catalogue.categories.size(), 1u);

    // Deleting the selected gear row takes the texture out of its pack and the row away.
    GdiTab* gearTab = list->FindTab("clusters");
    list->SelectTab(gearTab);
    gearTab->view.selected = 0;
    const std::wstring removed = catalogue.gearRecords[gearTab->view.rows[0].id].nameInArchive;
    list->DeleteSelectedRow();
    // The pack is rewritten on the catalogue worker; its outcome comes back through the main
    // loop, which runs here until the record has gone.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         catalogue.gearRecords.size() != 1 && std::chrono::steady_clock::now() < until;) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    EXPECT_EQ(gearTab->view.rows.size(), 1u);
    EXPECT_EQ(gearTab->view.rows[0].id, 0);
    ASSERT_EQ(catalogue.gearRecords.size(), 1u);
    EXPECT_NE(catalogue.gearRecords[0].nameInArchive, removed);

    // On the way out both files are written; the next start reads them back.
    const std::wstring kept = catalogue.currentSkin.nameInArchive;
    components.reset();
    EXPECT_TRUE(std::filesystem::exists(Character() + "Settings.xml"));
    EXPECT_TRUE(std::filesystem::exists(Character() + "Categories.xml"));
    Start();
    EXPECT_EQ(components->catalogue.categories.size(), 1u);
    EXPECT_EQ(components->catalogue.currentSkin.nameInArchive, kept);

    // Before a switch: files written, categories and skin forgotten.
    components->SaveAll();
    EXPECT_TRUE(components->catalogue.categories.empty());
    EXPECT_TRUE(components->catalogue.currentSkin.archive.empty());
}

TEST_F(CatalogueRescan, NoCharacterChosenWritesNothing) {
    engine->selectedName.clear();
    Start();
    EXPECT_TRUE(components->catalogue.gearRecords.empty());
    components.reset();
    EXPECT_FALSE(std::filesystem::exists(Character() + "Settings.xml"));
    EXPECT_FALSE(std::filesystem::exists(Character() + "Categories.xml"));
}

}  // namespace
