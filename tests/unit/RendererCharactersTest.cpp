#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace {

struct Entry {
    const char* name;
    float yawDegrees;
    float size;
};

// The game's three characters from the data folder beside the executable, each drawn at its
// render size: the whole figure inside its window, lit (many shades), on the white key.
TEST(RendererCharacters, EachCharacterIsDrawnWholeAndLitInItsWindow) {
    Renderer renderer;
    ASSERT_TRUE(renderer.InitDirect3D());
    ASSERT_TRUE(renderer.effect) << "Resources/EffectParam.fx missing beside the executable";
    ASSERT_TRUE(renderer.environmentMap) << "Resources/LobbyCube.dds missing";
    for (const Entry& entry :
         {Entry{"Pip", 180.0f, 20.0f}, Entry{"Bramble", 0.0f, 28.0f}, Entry{"Nova", 0.0f, 23.5f}}) {
        SCOPED_TRACE(entry.name);
        const std::string model =
            GetExeDirectoryA() + "Glimmerons/" + entry.name + "/Model/" + entry.name + ".x";
        ASSERT_TRUE(std::filesystem::exists(model)) << model;
        renderer.SetRenderScale(entry.size);
        renderer.SetScreenSize(1280, 1024);
        const std::string ragdoll =
            GetExeDirectoryA() + "Glimmerons/" + entry.name + "/XML/Ragdoll.xml";
        Character character(NarrowToWide(model), L"", NarrowToWide(ragdoll), entry.yawDegrees,
                            40.0f, 50.0f);
        character.taskbarHeight = 0.0f;
        ASSERT_NE(character.mesh->FirstContainer(), nullptr);
        ASSERT_TRUE(character.mesh->FirstContainer()->skinInfo);
        renderer.UpdateView();
        character.Update(0.0, renderer.world);
        renderer.UpdateCamera();
        renderer.RenderFrame();

        const int size = renderer.renderWidth;
        ASSERT_EQ(size, static_cast<int>(entry.size * 20.0f));
        const std::vector<std::uint8_t>& picture = renderer.Picture();
        auto pixel = [&](int x, int y) {
            const std::uint8_t* p = picture.data() + (y * size + x) * 4;
            return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
        };
        int covered = 0;
        std::set<std::uint32_t> shades;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t c = pixel(x, y);
                if (c == 0xFFFFFF) continue;
                ++covered;
                shades.insert(c);
                const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
                EXPECT_FALSE(border) << "figure cut at " << x << "," << y;
                if (border) return;
            }
        }
        EXPECT_GT(covered, size * size / 20);
        EXPECT_GT(shades.size(), 100u);
        // The root stands at the window centre, which covers part of the figure.
        EXPECT_NE(pixel(size / 2, size / 2), 0xFFFFFFu);
    }
}

}  // namespace
