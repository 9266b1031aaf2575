#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/render/DeviceProbe.h"
#include "platform/render/Effect.h"
#include "tests/support/RenderFixtures.h"

namespace {

struct Pixel {
    int b, g, r;
};

// Draws the fixture model headless in a data folder of its own; the renderer finds its
// resources from the working directory, which the fixture sets and restores.
class RendererRender : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = MakeTempFolder("render");
        WriteRendererResources(folder);
        WriteFile(folder + "Model/Fixture.x", FixtureModelText());
        WriteFile(folder + "Skin.dds", MakeDds(8, 8, 1, 0xFF00C000));
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        renderer = std::make_unique<Renderer>();
        renderer->SetRenderScale(16.0f);  // 320 x 320
        renderer->SetScreenSize(1024, 768);
        ASSERT_TRUE(renderer->InitDirect3D());
        ASSERT_TRUE(renderer->effect) << "effect file not loaded";
        ASSERT_TRUE(renderer->environmentMap);
        character =
            std::make_unique<Character>(NarrowToWide(folder + "Model/Fixture.x"), L"",
                                        NarrowToWide(folder + "Ragdoll.xml"), 0.0f, 0.0f, 0.0f);
        character->taskbarHeight = 0.0f;
        renderer->UpdateView();
    }
    void TearDown() override {
        if (renderer) renderer->BindToCurrentThread();
        character.reset();
        renderer.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    void Render() {
        character->Update(0.0, renderer->world);
        renderer->UpdateCamera();
        renderer->RenderFrame();
    }
    Pixel At(int x, int y) const {
        const std::uint8_t* p = renderer->Picture().data() + (y * renderer->renderWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool IsWhite(Pixel p) { return p.r == 255 && p.g == 255 && p.b == 255; }
    // Window pixel of a point given relative to the character's root.
    Pixel AtModelPoint(float x, float y) const {
        const platform::Vector3 p =
            renderer->Project(character->position + platform::Vector3(x, y, 0));
        return At(static_cast<int>(p.x) - renderer->windowX,
                  static_cast<int>(p.y) - renderer->windowY);
    }
    float PixelsPerUnit() const {
        return renderer->Project(character->position + platform::Vector3(1, 0, 0)).x -
               renderer->Project(character->position).x;
    }

    std::string folder;
    std::filesystem::path previous;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Character> character;
};

TEST_F(RendererRender, DrawsTheLitModelOnWhite) {
    Render();
    ASSERT_EQ(renderer->Picture().size(), 320u * 320u * 4u);
    // The quad spans x -8..8 and y 0..12 around the root: red face upper left, blue lower right.
    const Pixel red = AtModelPoint(-5, 9);
    EXPECT_GT(red.r, 100);
    EXPECT_LT(red.g, 60);
    EXPECT_LT(red.b, 60);
    const Pixel blue = AtModelPoint(5, 3);
    EXPECT_GT(blue.b, 100);
    EXPECT_LT(blue.r, 60);
    int white = 0;
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 320; ++x) white += IsWhite(At(x, y));
    }
    // Everything but the quad is the white colour key.
    const float unit = PixelsPerUnit();
    EXPECT_NEAR(white, 320 * 320 - 16 * unit * 12 * unit, 400);
    for (auto [x, y] : {std::pair{0, 0}, {319, 319}, {160, 200}, {30, 100}, {290, 100}}) {
        EXPECT_TRUE(IsWhite(At(x, y))) << x << "," << y;
    }
    EXPECT_TRUE(IsWhite(AtModelPoint(0, -2)));
    EXPECT_TRUE(IsWhite(AtModelPoint(-10, 6)));
    // The window sits centred on the character's floor point, 120 pixels above the bottom.
    EXPECT_NEAR(character->screenPosition.x, 1024 - 100, 1e-2f);
    EXPECT_NEAR(character->screenPosition.y, 768 - 120, 1e-2f);
    EXPECT_EQ(renderer->windowX, static_cast<int>(character->screenPosition.x - 160));
    EXPECT_EQ(renderer->windowY, static_cast<int>(character->screenPosition.y - 160));
}

TEST_F(RendererRender, SkinTextureAndFixedFunctionPathChangeTheColours) {
    ASSERT_TRUE(renderer->LoadCharacterColorTexture(NarrowToWide(folder + "Skin.dds")));
    Render();
    const Pixel skinned = AtModelPoint(-5, 9);
    EXPECT_GT(skinned.g, 80);
    EXPECT_LT(skinned.r, 60);
    EXPECT_EQ(renderer->effect->Technique(), "RenderScene");

    EXPECT_FALSE(renderer->LoadCharacterColorTexture(NarrowToWide(folder + "Missing.png")));
    EXPECT_TRUE(renderer->LoadCharacterColorTexture(L""));
    Render();
    EXPECT_EQ(renderer->effect->Technique(), "RenderSceneCharColor");

    renderer->effectsEnabled = false;
    Render();
    const Pixel flat = AtModelPoint(-5, 9);
    EXPECT_GT(flat.r, 60);
    EXPECT_LT(flat.b, 30);
    EXPECT_TRUE(IsWhite(At(0, 0)));
}

// A model without a skeleton gets no ragdoll; the frame then draws nothing, and the
// physics switches leave it alone.
TEST_F(RendererRender, AModelWithoutASkeletonHasNoRagdollAndIsNotDrawn) {
    ASSERT_NE(character->ragdoll, nullptr);
    character.reset();
    WriteFile(folder + "Model/Plain.x", FixtureModelWithoutSkin());
    character =
        std::make_unique<Character>(NarrowToWide(folder + "Model/Plain.x"), L"",
                                    NarrowToWide(folder + "PlainRagdoll.xml"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(character->mesh->RootFrame(), nullptr);
    EXPECT_EQ(character->ragdoll, nullptr);
    character->ToggleGravity();
    const std::vector<std::uint8_t> before = renderer->Picture();
    Render();
    EXPECT_EQ(renderer->Picture(), before);
}

// The device is made on one thread and draws on another, as an engine run does.
TEST_F(RendererRender, DrawsOnAnotherThreadAndFollowsARenderScaleChange) {
    renderer->ReleaseFromCurrentThread();
    bool bound = false;
    std::thread engine([&] {
        bound = renderer->BindToCurrentThread();
        if (bound) Render();
        renderer->ReleaseFromCurrentThread();
    });
    engine.join();
    ASSERT_TRUE(bound);
    EXPECT_FALSE(IsWhite(AtModelPoint(-5, 9)));

    ASSERT_TRUE(renderer->BindToCurrentThread());
    renderer->SetRenderScale(20.0f);
    renderer->SetScreenSize(1024, 768);
    renderer->UpdateView();
    Render();
    EXPECT_EQ(renderer->Picture().size(), 400u * 400u * 4u);
    EXPECT_FALSE(IsWhite(AtModelPoint(-5, 9)));
    EXPECT_TRUE(IsWhite(At(399, 399)));
}

TEST(DeviceProbe, ReportsTheDeviceAvailable) {
    std::string missing = "untouched";
    EXPECT_TRUE(platform::ProbeRenderDevice(&missing)) << missing;
    EXPECT_EQ(missing, "untouched");
}

}  // namespace
