#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/BuildSettings.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/RenderFixtures.h"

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
        EngineLockGuard hold(EngineLock());  // the frame's hold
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

// The skins of each character's default gear pack, drawn at one pose: the first is the own
// look (the same picture as no skin), every other one repaints the body while every dark
// pixel of the face (eyes, pupils, mouth, nose) stays dark.
TEST(RendererCharacters, DefaultSkinsRepaintTheBodyAndKeepTheFace) {
    Renderer renderer;
    ASSERT_TRUE(renderer.InitDirect3D());
    const std::string cache = MakeTempFolder("skins");
    WriteFile(cache + "white.dds", MakeDds(4, 4, 1, 0xFFFFFFFF));
    for (const Entry& entry :
         {Entry{"Pip", 180.0f, 20.0f}, Entry{"Bramble", 0.0f, 28.0f}, Entry{"Nova", 0.0f, 23.5f}}) {
        SCOPED_TRACE(entry.name);
        const std::string folder = GetExeDirectoryA() + "Glimmerons/" + entry.name + "/";
        const std::string pack = folder + "Clusters/" + entry.name + " Skins.zcp";
        ASSERT_TRUE(ExtractZipEntries(NarrowToWide(pack), BuildSettings::kArchivePassword,
                                      NarrowToWide(cache), {}));
        renderer.SetRenderScale(entry.size);
        renderer.SetScreenSize(1280, 1024);
        Character character(NarrowToWide(folder + "Model/" + entry.name + ".x"), L"",
                            NarrowToWide(folder + "XML/Ragdoll.xml"), entry.yawDegrees, 40.0f,
                            50.0f);
        character.taskbarHeight = 0.0f;
        renderer.UpdateView();
        {
            EngineLockGuard hold(EngineLock());  // the frame's hold
            character.Update(0.0, renderer.world);
            renderer.UpdateCamera();
        }
        auto draw = [&](const std::string& skin) {
            EngineLockGuard hold(EngineLock());  // the frame's hold
            renderer.LoadCharacterColorTexture(skin.empty() ? L"" : NarrowToWide(cache + skin));
            renderer.RenderFrame();
            return renderer.Picture();
        };
        const std::vector<std::uint8_t> own = draw("");
        // The face's dark pixels (eyes, pupils, mouth, nose): dark in the own look and still
        // dark under a plain white skin, which lights up every body part.
        const std::vector<std::uint8_t> white = draw("white.dds");
        auto isDark = [](const std::uint8_t* p) { return p[0] + p[1] + p[2] < 3 * 70; };
        std::size_t covered = 0;
        std::vector<std::size_t> dark;
        for (std::size_t i = 0; i < own.size(); i += 4) {
            covered += own[i] != 0xFF || own[i + 1] != 0xFF || own[i + 2] != 0xFF;
            if (isDark(&own[i]) && isDark(&white[i])) dark.push_back(i);
        }
        EXPECT_GT(dark.size(), 100u);

        const std::vector<std::string> skins = ListZipEntries(pack, "Skins/");
        ASSERT_GE(skins.size(), 4u);
        EXPECT_EQ(draw(skins[0]), own) << skins[0];
        for (std::size_t s = 1; s < skins.size(); ++s) {
            SCOPED_TRACE(skins[s]);
            const std::vector<std::uint8_t> skinned = draw(skins[s]);
            ASSERT_EQ(skinned.size(), own.size());
            std::size_t changed = 0, stillDark = 0;
            for (std::size_t i = 0; i < own.size(); i += 4)
                changed += own[i] != skinned[i] || own[i + 1] != skinned[i + 1] ||
                           own[i + 2] != skinned[i + 2];
            for (std::size_t i : dark) stillDark += isDark(&skinned[i]);
            EXPECT_GT(changed, covered / 4);
            EXPECT_EQ(stillDark, dark.size());
        }
        renderer.LoadCharacterColorTexture(L"");
    }
}

}  // namespace

namespace {

// With its debug flag the character's ragdoll shapes are drawn where its bodies are; without
// the flags nothing is drawn.
TEST(RendererCharacters, RagdollShapesAreDrawnOnlyWithTheirFlag) {
    Renderer renderer;
    ASSERT_TRUE(renderer.InitDirect3D());
    DesktopEngine engine(nullptr);
    engine.physicsSkinning = true;
    renderer.SetRenderScale(20.0f);
    renderer.SetScreenSize(1280, 1024);
    const std::string folder = GetExeDirectoryA() + "Glimmerons/Pip/";
    Character character(NarrowToWide(folder + "Model/Pip.x"), L"",
                        NarrowToWide(folder + "XML/Ragdoll.xml"), 0.0f, 40.0f, 50.0f);
    character.taskbarHeight = 0.0f;
    renderer.UpdateView();
    auto covered = [&] {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        character.Update(0.0, renderer.world);
        renderer.UpdateCamera();
        renderer.RenderFrame();
        const std::vector<std::uint8_t>& picture = renderer.Picture();
        int count = 0;
        for (std::size_t i = 0; i + 3 < picture.size(); i += 4) {
            if (picture[i] != 0xFF || picture[i + 1] != 0xFF || picture[i + 2] != 0xFF) ++count;
        }
        return count;
    };
    character.drawMesh = false;
    EXPECT_EQ(covered(), 0);
    character.drawRagdollDebug = true;
    const int shapes = covered();
    EXPECT_GT(shapes, renderer.renderWidth * renderer.renderHeight / 40)
        << "the shapes are not where the character stands";
}

}  // namespace
