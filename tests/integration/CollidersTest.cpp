// Collider sets under Xvfb: activating a set from a pack makes one picture window per
// cluster and one ragdoll obstacle each, with collision ids in reading order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/BuildSettings.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/GdiBase.h"
#include "interface/GdiComponents.h"
#include "interface/ZipArchive.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "tests/support/InterfaceTestSupport.h"

namespace {

// Drives a real Character, Ragdoll and GdiComponents on an X display and checks the two places an
// activated set shows up: the windows held by the components and the bodies in
// `ragdoll->obstacles`. SetUp joins them by handing the ragdoll to the components, and the key of
// an obstacle is the action under which FindByAction returns its window. A test first builds its
// packs, which also enters them in `catalogue.colliderSets`, then activates one by index.
// Activation unpacks the pack into "cache/colliders/", where a test can alter the files and have
// them read again.
class Colliders : public ::testing::Test {
  protected:
    void SetUp() override {
        // On failure this leaves SetUp early with every pointer below still null; the test body is
        // skipped, but TearDown runs all the same.
        ASSERT_TRUE(display.ok()) << "Xvfb or xcompmgr did not start";
        renderer = std::make_unique<Renderer>();
        renderer->SetScreenSize(1024, 768);
        renderer->ComputeViewMatrix();
        engine = std::make_unique<DesktopEngine>(nullptr);
        const std::string data = GetExeDirectoryA() + "Glimmerons/Pip/";
        character =
            std::make_unique<Character>(NarrowToWide(data + "Model/Pip.x"), L"",
                                        NarrowToWide(data + "XML/Ragdoll.xml"), 0.0f, 0.0f, 0.0f);
        std::filesystem::copy_file(data + "XML/Ragdoll.xml", folder.path() + "Ragdoll.xml");
        ragdoll =
            std::make_unique<Ragdoll>(character.get(), NarrowToWide(folder.path() + "Ragdoll.xml"));
        components = std::make_unique<GdiComponents>(folder.path());
        components->catalogue = GdiCatalogue(NarrowToWide(folder.path() + "cache/"));
        // Set after the assignment above, which replaces the whole catalogue. No scan runs here,
        // so the folder and the set records are filled in by hand.
        components->catalogue.clustersFolder = NarrowToWide(folder.path() + "Clusters/");
        components->SetObstacleRagdoll(ragdoll.get());
    }
    void TearDown() override {
        // The components hold a bare pointer to the ragdoll, so it is taken back before either
        // goes. The ragdoll in turn was built on the character's bare pointer and is destroyed
        // before it.
        if (components) components->SetObstacleRagdoll(nullptr);
        components.reset();
        ragdoll.reset();
        character.reset();
        platform::ShutdownWindowThread();
    }

    // A collider-set pack in "Clusters/": three clusters, the second without regions.
    void MakePack(const std::string& name, int firstX) {
        // `firstX` moves only the first cluster, so the x of its window tells which pack is
        // active.
        MakePackWith(name,
                     "<clusters><cluster x=\"" + std::to_string(firstX) +
                         "\" y=\"100\" image=\"Images/rock.png\">"
                         "<region type=\"box\" width=\"40\" height=\"30\"/></cluster>"
                         "<cluster x=\"50\" image=\"Images/rock.png\"/>"
                         "<cluster x=\"-20\" alignx=\"center\" y=\"300\" image=\"Images/rock.png\">"
                         "<region type=\"cylinder\" diameter=\"30\"/></cluster></clusters>");
    }
    // A failed assertion in here returns from this helper only: the test carries on, without the
    // set's record.
    void MakePackWith(const std::string& name, const std::string& clusterXml) {
        const std::string source = folder.path() + "src-" + name + "/";
        std::filesystem::create_directories(source + "Images");
        // The plain colour lets a test recognise the drawn picture from a single pixel.
        folder.Png("src-" + name + "/Images/rock.png", 40, 30, 0xFF3060A0);
        folder.Write("src-" + name + "/info", "Pip");
        folder.Write("src-" + name + "/Cluster.xml", clusterXml);
        std::filesystem::create_directories(folder.path() + "Clusters");
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(folder.path() + "Clusters/" + name),
                                       {"info", "Cluster.xml", "Images/rock.png"}, source,
                                       BuildSettings::kArchivePassword));
        // Appended after the pack exists, so a set's index is the order of the calls: the first
        // pack made is 0, the second 1.
        components->catalogue.colliderSets.push_back({NarrowToWide(name), L"", 0, false, -1});
    }

    std::vector<int> CollisionIds() const {
        std::vector<int> ids;
        // Interface windows can stand among the obstacles too, so they are skipped, as are entries
        // without a body. Sorting frees the comparison from the order of the container; an id
        // given twice would still show up twice.
        for (const auto& [key, entries] : ragdoll->obstacles)
            for (const ObstacleEntry& entry : entries)
                if (!entry.interfaceWindow && entry.body) ids.push_back(entry.body->CollisionId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Members are destroyed in reverse order, so the display outlives everything that draws on it,
    // and the renderer outlives the engine.
    CompositedDisplay display;
    FixtureFolder folder;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<DesktopEngine> engine;
    std::unique_ptr<Character> character;
    std::unique_ptr<Ragdoll> ragdoll;
    std::unique_ptr<GdiComponents> components;
};

TEST_F(Colliders, ActivatingASetMakesPictureWindowsAndObstacles) {
    MakePack("Rocks.zcp", 200);
    MakePack("Stones.zcp", 700);
    components->ActivateColliderSet(0);
    // Three clusters give two windows: the one without regions gets none.
    ASSERT_EQ(components->ExtraElementCount(), 2u);
    EXPECT_TRUE(components->catalogue.collidersLoaded);
    EXPECT_EQ(components->catalogue.colliderFolder, folder.path() + "cache/colliders/");
    EXPECT_EQ(CollisionIds(), (std::vector<int>{7, 8}));
    // Extraction leaves "info" out.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "cache/colliders/info"));

    GdiBase* first = components->FindByAction(ragdoll->obstacles.begin()->first);
    ASSERT_NE(first, nullptr);
    int x = 0, y = 0;
    WindowOrigin(display.display(), platform::NativeWindow(first->Window()), &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    // The top byte is alpha; 0 means the window exists at its place but nothing is drawn in it
    // yet.
    EXPECT_EQ(WindowPixel(display.display(), platform::NativeWindow(first->Window()), 5, 5) >> 24,
              0u);  // shown only by the collider fade
    first->Redraw(255, 0, 0);
    // The redraw travels on the interface's own connection: wait until the server shows it.
    std::uint32_t pixel = 0;
    // Reads every 20 ms for up to 10 s. After a timeout `pixel` keeps the last value read, so the
    // check below fails with the colour actually seen.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        pixel = WindowPixel(display.display(), platform::NativeWindow(first->Window()), 5, 5);
        if (pixel == 0xFF3060A0u) break;
    }
    EXPECT_EQ(pixel, 0xFF3060A0u);

    // Another set replaces windows and obstacles; the ids start again at 7.
    components->ActivateColliderSet(1);
    ASSERT_EQ(components->ExtraElementCount(), 2u);
    EXPECT_EQ(CollisionIds(), (std::vector<int>{7, 8}));
    // Counts the keys, so an emptied entry left over from the first set would be noticed, which
    // the ids alone would not reveal.
    EXPECT_EQ(ragdoll->obstacles.size(), 2u);
    GdiBase* moved = components->FindByAction(ragdoll->obstacles.begin()->first);
    ASSERT_NE(moved, nullptr);
    WindowOrigin(display.display(), platform::NativeWindow(moved->Window()), &x, &y);
    EXPECT_EQ(x, 700);

    // A pack without "Cluster.xml" in the cache: the windows and obstacles go.
    std::filesystem::remove(folder.path() + "cache/colliders/Cluster.xml");
    // Given the folder itself rather than a set index, so the missing file is what the reload
    // finds.
    components->ReloadColliders(folder.path() + "cache/colliders/");
    EXPECT_EQ(components->ExtraElementCount(), 0u);
    EXPECT_TRUE(ragdoll->obstacles.empty());
    EXPECT_FALSE(components->catalogue.collidersLoaded);
}

// A hostile set: a position at the end of the int range, regions whose numbers are none, and
// far more clusters than there are collision ids. No window opens past the limit.
TEST_F(Colliders, AHostileSetOpensNoMoreWindowsThanThereAreObstacles) {
    std::string xml =
        "<clusters><cluster x='2147483647' alignx='center' y='5' image='Images/rock.png'>"
        "<region type='box' width='40' height='30'/><region type='box' width='nan'/>"
        "<region type='cylinder' diameter='inf'/></cluster>";
    // With the cluster above this makes 501, each with one usable region.
    for (int i = 0; i < 500; ++i)
        xml += "<cluster x='" + std::to_string(i) +
               "' image='Images/rock.png'><region type='box' width='9' height='9'/></cluster>";
    MakePackWith("Heap.zcp", xml + "</clusters>");
    components->ActivateColliderSet(0);
    EXPECT_EQ(components->ExtraElementCount(), static_cast<std::size_t>(kMaxColliderObstacles));
    std::vector<int> expected;
    // Every id from the first collider id up to, but not including, the count must be in use
    // exactly once.
    for (int id = kCollisionFirstCollider; id < platform::kCollisionIdCount; ++id)
        expected.push_back(id);
    EXPECT_EQ(CollisionIds(), expected);  // one body each: the broken regions made none

    GdiBase* first = components->FindByAction(ragdoll->obstacles.begin()->first);
    ASSERT_NE(first, nullptr);
    int x = 0, y = 0;
    WindowOrigin(display.display(), platform::NativeWindow(first->Window()), &x, &y);
    EXPECT_EQ(y, 5);
    // X carries window positions as signed 16-bit numbers, at most 2^15 - 1 = 32767. Merely
    // cutting 2147483647 (0x7FFFFFFF) to its low 16 bits would give 0xFFFF, which is -1, so the
    // position has to be clamped.
    EXPECT_EQ(x, 32767);  // as far right as X places a window
}

TEST_F(Colliders, ActivationWhileOnFadesTheNewSetIn) {
    MakePack("Rocks.zcp", 200);
    components->ActivateColliderSet(0);
    components->ForceCollisionMode(kCollisionOn);
    // The same set again still counts as a new activation: its windows are replaced, so the count
    // below stays 2, and the mode goes from on back to fading in.
    components->ActivateColliderSet(0);
    EXPECT_EQ(components->GetCollisionMode(), kCollisionFadingIn);
    EXPECT_EQ(components->ExtraElementCount(), 2u);
    // With collisions off, activation must leave the mode alone, so the new windows stay unseen.
    components->ForceCollisionMode(kCollisionOff);
    components->ActivateColliderSet(0);
    EXPECT_EQ(components->GetCollisionMode(), kCollisionOff);
}

}  // namespace
