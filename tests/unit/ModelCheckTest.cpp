// The checking process stands between a pack's model and the game: a file that crashes the
// model library or asks it for unbounded memory is refused with a reason, a good one passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/model/ModelCheck.h"
#include "platform/model/XFileLoader.h"
#include "tests/support/RenderFixtures.h"

namespace {

std::string HostileModel(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "support" / "models" /
            name)
        .string();
}

TEST(ModelCheck, PassesGoodModelsAndRefusesHostileOnesWithAReason) {
    const std::string folder = MakeTempFolder("ModelCheck");
    WriteFile(folder + "Good.x", FixtureModelText());
    WriteFile(folder + "Huge.x", std::string(platform::kMaxModelFileBytes + 1, ' '));
    struct Case {
        std::string path;
        bool passes;
        std::string reason;
    };
    const Case cases[] = {
        {folder + "Good.x", true, ""},
        // Fuzzer input: the model library dereferences a bad pointer while importing it.
        {HostileModel("ImportCrash.x"), false, "ended the checking process (signal"},
        // A mesh declaring 2^31 vertices: the memory limit stops it.
        {HostileModel("HugeVertexCount.x"), false, ""},
        {folder + "Huge.x", false, "larger than 16 MiB"},
        {folder + "Missing.x", false, "cannot open the file"},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {  // the second verdict is the remembered one
            std::string reason;
            EXPECT_EQ(platform::ModelPassesCheck(c.path, &reason), c.passes) << c.path;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
        }
    }
    // The loader refuses an oversized file by itself too, before the importer reads it.
    std::string error;
    platform::Frame* root = nullptr;
    struct NoFrames : platform::FrameAllocator {
        platform::Frame* CreateFrame(const std::string&) override { return nullptr; }
        platform::MeshContainerBase* CreateMeshContainer(platform::MeshDescription) override {
            return nullptr;
        }
        void DestroyFrame(platform::Frame*) override {}
        void DestroyMeshContainer(platform::MeshContainerBase*) override {}
    } allocator;
    EXPECT_FALSE(
        platform::LoadHierarchyFromX(folder + "Huge.x", allocator, &root, nullptr, &error));
    EXPECT_NE(error.find("larger than 16 MiB"), std::string::npos) << error;
}

}  // namespace
