#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

#include "characters/AnimatedMesh.h"
#include "characters/Attachment.h"
#include "characters/Character.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/render/DeviceProbe.h"
#include "platform/render/Effect.h"
#include "platform/render/GlApi.h"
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
        WriteFile(folder + "Model/Own.dds", MakeDds(8, 8, 1, 0xFFFFFFFF));
        WriteFile(folder + "Skin.dds", MakeDds(8, 8, 1, 0xFF303030));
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
        EngineLockGuard hold(EngineLock());  // the frame's hold
        character->Update(0.0, renderer->world);
        renderer->UpdateCamera();
        renderer->RenderFrame();
    }
    Pixel At(int x, int y) const {
        const std::uint8_t* p = renderer->Picture().data() + (y * renderer->renderWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool IsWhite(Pixel p) { return p.r == 255 && p.g == 255 && p.b == 255; }
    // Draws and reads back a frame with the picture shifted from `centred` by (dx, dy, dz) in
    // normalised device units; returns the whole target as it is (rows bottom-up) to compare.
    std::vector<std::uint8_t> DrawShifted(const platform::Matrix4& centred,
                                          std::tuple<float, float, float> shift) {
        const auto [dx, dy, dz] = shift;
        renderer->projection = centred * platform::Matrix4::Translation(dx, dy, dz);
        renderer->DrawFrame();
        renderer->ReadBack();
        std::vector<std::uint8_t> whole(std::size_t(renderer->renderWidth) *
                                        std::size_t(renderer->renderHeight) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, renderer->renderWidth, renderer->renderHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                     whole.data());
        return whole;
    }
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

// The skin replaces the model's own texture and nothing else: the untextured material keeps
// its colour, and dropping the skin brings the own texture back exactly.
TEST_F(RendererRender, SkinReplacesTheOwnTextureOnlyAndFixedFunctionPathDrawsToo) {
    Render();
    const std::vector<std::uint8_t> own = renderer->Picture();
    const Pixel ownTextured = AtModelPoint(-5, 9), ownPlain = AtModelPoint(5, 3);
    EXPECT_GT(ownTextured.r, 80);
    EXPECT_GT(ownTextured.r, 2 * ownTextured.g);
    EXPECT_GT(ownPlain.b, 80);

    ASSERT_TRUE(renderer->LoadCharacterColorTexture(NarrowToWide(folder + "Skin.dds")));
    Render();
    const Pixel skinned = AtModelPoint(-5, 9), plain = AtModelPoint(5, 3);
    EXPECT_LT(skinned.r, ownTextured.r / 2);
    EXPECT_EQ(plain.b, ownPlain.b);
    EXPECT_EQ(plain.r, ownPlain.r);
    EXPECT_EQ(renderer->effect->Technique(), "RenderScene");

    // A skin painted exactly like the own texture draws the same picture.
    ASSERT_TRUE(renderer->LoadCharacterColorTexture(NarrowToWide(folder + "Model/Own.dds")));
    Render();
    EXPECT_EQ(renderer->Picture(), own);

    EXPECT_FALSE(renderer->LoadCharacterColorTexture(NarrowToWide(folder + "Missing.png")));
    EXPECT_TRUE(renderer->LoadCharacterColorTexture(L""));
    Render();
    EXPECT_EQ(renderer->effect->Technique(), "RenderSceneCharColor");
    EXPECT_EQ(renderer->Picture(), own);

    renderer->effectsEnabled = false;
    Render();
    const Pixel flat = AtModelPoint(-5, 9);
    EXPECT_GT(flat.r, 60);
    EXPECT_LT(flat.b, 30);
    EXPECT_TRUE(IsWhite(At(0, 0)));
}

// An attachment of two quads: a translucent red pane in front (listed first) and an opaque
// green one behind its right half, both in front of the character. Opaque parts are drawn
// first, so the pane blends with the green behind it instead of hiding it.
TEST_F(RendererRender, AnAttachmentsTranslucentPartBlendsWithWhatLiesBehindIt) {
    const char* quad = "%.1f;%.1f;%.1f;,\n";
    std::string vertices;
    char line[64];
    for (auto [x0, x1, z] : {std::tuple{-4.0, 4.0, -2.0}, std::tuple{0.0, 4.0, -1.0}}) {
        for (auto [x, y] : {std::pair{x0, 4.0}, {x1, 4.0}, {x1, 8.0}, {x0, 8.0}}) {
            std::snprintf(line, sizeof line, quad, x, y, z);
            vertices += line;
        }
    }
    vertices.replace(vertices.size() - 2, 2, ";\n");
    WriteFile(folder + "Glass.x",
              "xof 0303txt 0032\nFrame Glass {\nFrameTransformMatrix {\n"
              "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n}\n"
              "Mesh Panes {\n8;\n" +
                  vertices +
                  "4;\n3;0,3,2;,\n3;0,2,1;,\n3;4,7,6;,\n3;4,6,5;;\n"
                  "MeshNormals {\n1;\n0.0;0.0;-1.0;;\n4;\n3;0,0,0;,\n3;0,0,0;,\n3;0,0,0;,\n"
                  "3;0,0,0;;\n}\n"
                  "MeshMaterialList {\n2;\n4;\n0,\n0,\n1,\n1;;\n"
                  "Material Pane {\n1.0;0.0;0.0;0.5;;\n10.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n"
                  "Material Leaf {\n0.0;1.0;0.0;1.0;;\n10.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n"
                  "}\n}\n}\n");
    Attachment* glass = character->mesh->AddAttachment("Body", "Glass", folder + "Glass.x",
                                                       {0, 0, 0}, {0, 0, 0}, 1.0f, true);
    ASSERT_NE(glass, nullptr);
    ASSERT_NE(glass->rootFrame, nullptr);
    glass->visible = true;
    Render();
    const Pixel overLeaf = AtModelPoint(2, 6);
    const Pixel overCharacter = AtModelPoint(-2, 6);
    // Between the pane's red and the leaf's green: both show.
    EXPECT_GT(overLeaf.r, 60) << int(overLeaf.r) << "," << int(overLeaf.g);
    EXPECT_GT(overLeaf.g, 60) << int(overLeaf.r) << "," << int(overLeaf.g);
    EXPECT_LT(overLeaf.b, 30);
    // Over the character's red half the pane keeps it red; it tints, it does not hide.
    EXPECT_GT(overCharacter.r, 100);
}

// Each frame clears and reads back only what the character covers now and covered in the
// previous frame. Moving the picture around must leave it equal to a read-back of the whole
// target: nothing left behind where the character was, nothing missed where it is; and back
// home, the picture is the first one again: neither colour nor depth of the other places stays.
TEST_F(RendererRender, PartialReadBackEqualsTheWholeTarget) {
    Render();
    const std::vector<std::uint8_t> first = renderer->Picture();
    const platform::Matrix4 centred = renderer->projection;
    // Shifts in normalised device units: apart, overlapping, off the edge, nearer the eye
    // over home, back home.
    const std::tuple<float, float, float> shifts[] = {{0.6f, 0.4f, 0.0f},
                                                      {0.5f, 0.3f, 0.0f},
                                                      {-0.95f, -0.2f, 0.0f},
                                                      {0.05f, 0.05f, -0.3f},
                                                      {0.0f, 0.0f, 0.0f}};
    for (auto [dx, dy, dz] : shifts) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy) + "," + std::to_string(dz));
        const std::vector<std::uint8_t> whole = DrawShifted(centred, {dx, dy, dz});
        ASSERT_EQ(whole.size(), renderer->Picture().size());
        int differing = 0, drawn = 0;
        for (int y = 0; y < 320; ++y) {
            const std::uint8_t* expected = whole.data() + (319 - y) * 320 * 4;
            const std::uint8_t* got = renderer->Picture().data() + y * 320 * 4;
            differing += std::memcmp(expected, got, 320 * 4) != 0;
            for (int x = 0; x < 320; ++x) drawn += !IsWhite(At(x, y));
        }
        EXPECT_EQ(differing, 0) << "rows differing from the target";
        EXPECT_GT(drawn, 1000) << "the quad is in the picture";
    }
    EXPECT_TRUE(renderer->Picture() == first) << "back home, the first picture again";
}

// Between frames only the last drawing's box is cleared: the target made again at another
// size must start clear, and no frame may leave anything outside where the next one draws.
TEST_F(RendererRender, NothingStaysOutsideTheDrawingAfterTheTargetIsMadeAgain) {
    Render();
    // Something drawn low in the old target, where the new one draws nothing at first.
    renderer->projection = renderer->projection * platform::Matrix4::Translation(0.5f, -0.6f, 0.0f);
    renderer->DrawFrame();
    renderer->ReadBack();
    renderer->SetRenderScale(20.0f);  // 400 x 400
    renderer->SetScreenSize(1024, 768);
    renderer->UpdateView();
    constexpr int kSize = 400;
    const platform::Matrix4 centred = renderer->projection;
    // Home, then low and right, off the left edge, nearer the eye, home again.
    const std::tuple<float, float, float> shifts[] = {{0.0f, 0.0f, 0.0f},
                                                      {0.5f, -0.6f, 0.0f},
                                                      {-0.95f, -0.2f, 0.0f},
                                                      {0.05f, 0.05f, -0.3f},
                                                      {0.0f, 0.0f, 0.0f}};
    for (auto [dx, dy, dz] : shifts) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy) + "," + std::to_string(dz));
        const std::vector<std::uint8_t> whole = DrawShifted(centred, {dx, dy, dz});
        ASSERT_EQ(renderer->Picture().size(), std::size_t(kSize) * kSize * 4);
        ASSERT_EQ(whole.size(), renderer->Picture().size());
        int outside = 0, leftInTarget = 0, leftInPicture = 0, drawn = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (renderer->MayHaveDrawnAt(renderer->windowX + x, renderer->windowY + y)) {
                    drawn += !IsWhite(At(x, y));
                    continue;
                }
                ++outside;
                const std::uint8_t* target = whole.data() + ((kSize - 1 - y) * kSize + x) * 4;
                leftInTarget +=
                    target[0] != 0xFF || target[1] != 0xFF || target[2] != 0xFF || target[3] != 0;
                leftInPicture += !IsWhite(At(x, y));
            }
        }
        EXPECT_GT(drawn, 1000) << "the quad is in the picture";
        EXPECT_GT(outside, kSize * kSize / 4) << "the frame says where it drew";
        EXPECT_EQ(leftInTarget, 0) << "target pixels outside the drawing that are not clear";
        EXPECT_EQ(leftInPicture, 0) << "picture pixels outside the drawing that are not white";
    }
}

// Picking skips the mesh where the last frame drew nothing; everywhere else it must still try.
TEST_F(RendererRender, KnowsWhereTheLastFrameMayHaveDrawn) {
    EXPECT_TRUE(renderer->MayHaveDrawnAt(0, 0)) << "before any frame: anywhere";
    Render();
    auto screen = [&](float x, float y) {
        return renderer->Project(character->position + platform::Vector3(x, y, 0));
    };
    for (auto [x, y] : {std::pair{-7.9f, 11.9f}, {7.9f, 0.1f}, {0.0f, 6.0f}}) {
        const platform::Vector3 p = screen(x, y);
        EXPECT_TRUE(renderer->MayHaveDrawnAt(int(p.x), int(p.y))) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{-12.0f, 6.0f}, {12.0f, 6.0f}, {0.0f, 16.0f}, {0.0f, -4.0f}}) {
        const platform::Vector3 p = screen(x, y);
        EXPECT_FALSE(renderer->MayHaveDrawnAt(int(p.x), int(p.y))) << x << "," << y;
    }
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
