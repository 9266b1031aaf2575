#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "characters/Character.h"
#include "engine/Renderer.h"

namespace {

using platform::Matrix4;
using platform::Vector3;

// Records what the renderer asks of the desktop window.
class RecordingWindow : public RendererWindow {
  public:
    int shows = 0;
    std::vector<std::pair<int, int>> moves;
    void ShowAtSize(int, int) override { ++shows; }
    void MoveTo(int x, int y) override { moves.emplace_back(x, y); }
    void Present(const std::uint8_t*, int, int, int, const platform::PixelBox&) override {}
};

std::unique_ptr<Renderer> MakeRenderer(int width, int height, float scale = 16.0f) {
    auto renderer = std::make_unique<Renderer>();
    renderer->SetRenderScale(scale);
    renderer->SetScreenSize(width, height);
    renderer->ComputeViewMatrix();
    return renderer;
}

TEST(RendererCoordinates, CameraAndHalfExtentsFollowTheScreenWidth) {
    struct Case {
        int width, height;
        float scale;
        float cameraZ, halfWidth;
    };
    for (const Case& c :
         {Case{1024, 768, 16, -1000, 320.0f / 1024}, Case{1280, 1024, 16, -1250, 0.25f},
          Case{1280, 720, 20, -1250, 0.3125f}, Case{1920, 1080, 16, -1875, 320.0f / 1920}}) {
        auto renderer = MakeRenderer(c.width, c.height, c.scale);
        SCOPED_TRACE(c.width);
        EXPECT_FLOAT_EQ(renderer->cameraPosition.z, c.cameraZ);
        EXPECT_EQ(renderer->cameraPosition.x, 0.0f);
        EXPECT_FLOAT_EQ(renderer->halfWidth, c.halfWidth);
        EXPECT_FLOAT_EQ(renderer->halfHeight, c.halfWidth);  // width is the unit of both
    }
}

TEST(RendererCoordinates, TheOriginIsPixelHalfWidthOnEitherAxisAtAnyHeight) {
    for (int height : {768, 600, 1024, 200}) {
        auto renderer = MakeRenderer(1024, height);
        const Vector3 p = renderer->Project({0, 0, 0});
        EXPECT_NEAR(p.x, 512.0f, 1e-3f) << height;
        EXPECT_NEAR(p.y, 512.0f, 1e-3f) << height;
        EXPECT_GT(p.z, 0.0f);
        EXPECT_LT(p.z, 1.0f);
    }
}

TEST(RendererCoordinates, UnprojectGivesProjectedPointsBack) {
    auto renderer = MakeRenderer(1280, 1024);
    for (const Vector3 p : {Vector3(0, 0, 0), Vector3(30, -40, 0), Vector3(-55.5f, 12, 300),
                            Vector3(10, 60, -500), Vector3(0, 0, 8000)}) {
        const Vector3 back = renderer->Unproject(renderer->Project(p));
        EXPECT_NEAR(glm::length(back - p), 0.0f, 1e-3f * std::max(1.0f, std::fabs(p.z)))
            << p.x << "," << p.y << "," << p.z;
    }
    // Pixels y grow downward, x to the right; farther points move toward the centre.
    const Vector3 right = renderer->Project({10, 0, 0});
    const Vector3 up = renderer->Project({0, 10, 0});
    EXPECT_GT(right.x, 640.0f);
    EXPECT_LT(up.y, 640.0f);
    EXPECT_NEAR(right.x - 640.0f, 102.4f, 1e-2f);  // 10.24 pixels a unit at z = 0, any W
    EXPECT_LT(renderer->Project({10, 0, 1000}).x, right.x);
}

TEST(RendererCoordinates, CursorRayThroughThePictureCentreLooksStraightAhead) {
    auto renderer = MakeRenderer(1024, 768);
    const Vector3 ahead = renderer->CursorToViewPoint(512, 512);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-6f);
    // The ray through a pixel passes through the world point projected there.
    const Vector3 point{20, -15, 0};
    const Vector3 pixel = renderer->Project(point);
    const Vector3 ray = renderer->CursorToViewPoint(static_cast<int>(std::lround(pixel.x)),
                                                    static_cast<int>(std::lround(pixel.y)));
    const Vector3 expected = glm::normalize(point - renderer->cameraPosition);
    EXPECT_NEAR(glm::length(ray - expected), 0.0f, 2e-3f);
}

// The off-centre projection maps the near-plane rectangle's corners to the corners of the
// clip square at depth 0, and the far plane to depth 1.
TEST(OffCenterProjection, MapsTheFrustumCornersToTheClipSquare) {
    struct Case {
        float l, r, b, t, n, f;
    };
    for (const Case& c : {Case{-1, 1, -1, 1, 20, 999999}, Case{0.3f, 0.8f, -0.9f, -0.2f, 20, 5000},
                          Case{-2, -1.5f, 1, 3, 1, 100}}) {
        const Matrix4 m = Matrix4::PerspectiveOffCenterLH(c.l, c.r, c.b, c.t, c.n, c.f);
        const auto clip = [&](Vector3 p) { return platform::TransformCoord(p, m); };
        const float tol = 1e-4f;
        Vector3 q = clip({c.l, c.b, c.n});
        EXPECT_NEAR(q.x, -1, tol);
        EXPECT_NEAR(q.y, -1, tol);
        EXPECT_NEAR(q.z, 0, tol);
        q = clip({c.r, c.t, c.n});
        EXPECT_NEAR(q.x, 1, tol);
        EXPECT_NEAR(q.y, 1, tol);
        const float s = c.f / c.n;
        q = clip({c.r * s, c.b * s, c.f});
        EXPECT_NEAR(q.x, 1, tol);
        EXPECT_NEAR(q.y, -1, tol);
        EXPECT_NEAR(q.z, 1, 1e-3f);
        q = clip({(c.l + c.r) / 2, (c.b + c.t) / 2, c.n});
        EXPECT_NEAR(q.x, 0, tol);
        EXPECT_NEAR(q.y, 0, tol);
    }
}

// A point seen in the window lies at its full-screen pixel minus the window's corner.
TEST(OffCenterProjection, TheWindowShowsItsSquareOfTheFullScreenPicture) {
    auto renderer = MakeRenderer(1280, 1024, 20);  // 400-pixel window
    const Vector3 character{25, -20, 100};
    const Vector3 centre = renderer->Project(character);
    const float half = 640.0f;
    renderer->SetProjection((centre.x - half) / half, -(centre.y - half) / half);
    const platform::Viewport window{0, 0, 400, 400, 0, 1};
    for (const Vector3 p : {character, Vector3(30, -10, 100), Vector3(18, -35, 50)}) {
        const Vector3 full = renderer->Project(p);
        const Vector3 local =
            platform::Project(p, window, renderer->projection, renderer->view, Matrix4{});
        EXPECT_NEAR(local.x, full.x - (centre.x - 200), 1e-2f);
        EXPECT_NEAR(local.y, full.y - (centre.y - 200), 1e-2f);
    }
}

TEST(RendererCoordinates, RenderScaleSetsTheSquareAndIgnoresNonPositiveScales) {
    auto renderer = MakeRenderer(1024, 768);
    EXPECT_EQ(renderer->renderWidth, 320);
    for (float scale : {0.0f, -3.0f}) {
        renderer->SetRenderScale(scale);
        EXPECT_EQ(renderer->renderWidth, 320);
    }
    renderer->SetRenderScale(20.99f);
    EXPECT_EQ(renderer->renderWidth, 419);
    EXPECT_EQ(renderer->renderHeight, 419);
}

// A character at pixel (800, 600) with a 400-pixel window puts the corner at (600, 400);
// moves that keep both truncated coordinates leave the window where it is. The window moves
// with the picture it is given next, not before.
TEST(RendererCoordinates, WindowMovesOnlyWhenItsIntegerCornerChanges) {
    auto renderer = MakeRenderer(1280, 1024, 20);
    Character character(L"", L"", L"", 0, 0, 0);
    character.needsFloorPlacement = false;
    RecordingWindow window;
    renderer->SetWindow(&window);
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(renderer->windowX, -10000);

    const float depth = renderer->Project({0, 0, 0}).z;
    struct Step {
        float px, py;
        std::size_t movesAfter;
        int x, y;
    };
    // A quarter pixel off the integers keeps the round trip through world space clear of them.
    for (const Step& step :
         {Step{800.25f, 600.25f, 1, 600, 400}, Step{800.75f, 600.6f, 1, 600, 400},
          Step{801.25f, 600.6f, 2, 601, 400}, Step{801.25f, 598.9f, 3, 601, 398}}) {
        character.position = renderer->Unproject({step.px, step.py, depth});
        const std::size_t movesBefore = window.moves.size();
        renderer->UpdateCamera();
        EXPECT_EQ(window.moves.size(), movesBefore) << "moved before its picture";
        renderer->BlitToWindow();
        EXPECT_EQ(window.moves.size(), step.movesAfter) << step.px << "," << step.py;
        EXPECT_EQ(renderer->windowX, step.x);
        EXPECT_EQ(renderer->windowY, step.y);
    }
    EXPECT_EQ(window.moves.back(), std::make_pair(601, 398));
}

TEST(CharacterPlacement, StandsOnTheFloorAboveTheBottomEdge) {
    struct Case {
        float taskbar, marginX, marginY;
        float expectedX, expectedY;
    };
    // Without a bottom taskbar the floor is 120 pixels up and the bottom margin is unused.
    for (const Case& c : {Case{0, 50, 30, 1280 - 50 - 100, 1024 - 120},
                          Case{40, 50, 30, 1280 - 50 - 100, 1024 - 70}}) {
        auto renderer = MakeRenderer(1280, 1024);
        Character character(L"", L"", L"", 0, c.marginX, c.marginY);
        character.taskbarHeight = c.taskbar;
        renderer->UpdateView();
        EXPECT_FALSE(character.needsFloorPlacement);
        EXPECT_NEAR(character.screenPosition.x, c.expectedX, 1e-2f);
        EXPECT_NEAR(character.screenPosition.y, c.expectedY, 1e-2f);
        // The floor depth: the origin's at the bottom of the usable screen, deeper above.
        const float z0 = renderer->Project({0, 0, 0}).z;
        EXPECT_NEAR(character.FloorDepthAt(1024 - c.taskbar), z0, 1e-6f);
        EXPECT_GT(character.FloorDepthAt(500), z0);
        EXPECT_NEAR(character.DepthScale(), c.expectedY, 0.5f);
        // The window projection is centred on the character.
        const float half = 640.0f;
        Matrix4 expected = Matrix4::PerspectiveOffCenterLH(
            (c.expectedX - half) / half - 0.25f, (c.expectedX - half) / half + 0.25f,
            -(c.expectedY - half) / half - 0.25f, -(c.expectedY - half) / half + 0.25f, 20, 999999);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(renderer->projection.m[r][k], expected.m[r][k], 1e-2f);
    }
}

}  // namespace
