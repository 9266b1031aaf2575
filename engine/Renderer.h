#pragma once
// The renderer: owns the OpenGL device (made on the main thread, current on the engine thread
// while a run lasts), draws the one desktop character into an off-screen target of the render
// size, reads it back every frame and copies it into the desktop window at its paint. It also
// holds the camera and the conversions between world points and screen pixels.
//
// Coordinate model (W = screen width): one square full-screen picture W x W pixels, seen by a
// camera at (0, 0, -(250 * 0.5 * W / 128)) looking at the origin with +y up; the world origin
// is the pixel (W/2, W/2). The window's projection is the render-size square of that picture
// around the character.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineLock.h"
#include "engine/ReplayedFrames.h"
#include "engine/Singleton.h"
#include "platform/render/Matrix.h"
#include "platform/render/RenderTarget.h"

namespace platform {
class RenderDevice;
class Effect;
struct MeshData;
class CubeTexture;
class Texture;
class FixedFunctionProgram;
struct MeshData;
}  // namespace platform
struct MeshFrame;
struct MeshContainer;

// What the renderer needs of the desktop window. The desktop window adapts itself to it.
class RendererWindow {
  public:
    virtual ~RendererWindow() = default;
    // Give the window the render size, shown at the top of the stacking order, without moving
    // or redrawing it.
    virtual void ShowAtSize(int width, int height) = 0;
    // Move the window without resizing, restacking or redrawing it, and without letting the
    // move take the keyboard focus from whichever window has it.
    virtual void MoveTo(int x, int y) = 0;
    // Copy a BGRA picture (top row first, stride in bytes) into the window; pure white is its
    // colour key. Only the pixels inside `changed` differ from the previous picture of the
    // same size.
    virtual void Present(const std::uint8_t* bgra, int width, int height, int stride,
                         const platform::PixelBox& changed) = 0;
    // Present, with the window moved to (x, y): where the window can, the two reach the screen
    // at once, so the new picture is never seen at the old place.
    virtual void PresentAt(int x, int y, const std::uint8_t* bgra, int width, int height,
                           int stride, const platform::PixelBox& changed) {
        Present(bgra, width, height, stride, changed);
        MoveTo(x, y);
    }
    // Keeps the picture the window shows now, all of whose drawing lies inside `box`, to be
    // shown again under `key`, once `fits` agrees to the bytes it would hold; false when the
    // window cannot keep pictures or `fits` said no.
    virtual bool Keep(std::uint64_t /*key*/, const platform::PixelBox& /*box*/,
                      const std::function<bool(std::size_t bytes)>& /*fits*/) {
        return false;
    }
    // Shows a kept picture in place of the drawing inside `clear`; false (nothing changes)
    // when the window no longer keeps it or cannot show it now.
    virtual bool ShowKept(std::uint64_t /*key*/, const platform::PixelBox& /*clear*/) {
        return false;
    }
    virtual void DropKept(std::uint64_t /*key*/) {}
};

class Renderer : public Singleton<Renderer> {
  public:
    // The screen size comes from the primary screen (1024 x 768 when none can be read).
    Renderer();
    ~Renderer();

    // Creates the device on the calling thread and leaves it current there, then the device
    // objects (effect, environment map) and the render targets. False when no device could
    // be made; the renderer then draws nothing.
    bool InitDirect3D();
    // The device follows the thread that draws: the engine thread binds it at the start of a
    // run and releases it at the end, the main thread binds it again for a character switch
    // and for shutdown.
    bool BindToCurrentThread();
    void ReleaseFromCurrentThread();

    void SetWindow(RendererWindow* window);
    void SetRenderScale(float scale);
    void SetScreenSize(int width, int height);
    void SetScreenSizeFromSystem();
    // Centres the window's projection on a point given in normalised screen units.
    void SetProjection(float x, float y);
    // The screen pixels the character's drawing covered in the last frame drawn; false when
    // nothing was drawn or the drawing had no bound.
    bool DrawnScreenArea(float* left, float* top, float* right, float* bottom) const;
    // View matrix, then the current character's screen position.
    void UpdateView();
    void ComputeViewMatrix();
    // View, window projection, window place: once per frame before RenderFrame (the window
    // moves there at BlitToWindow, with the picture drawn for that place). A character
    // standing in place may stray a few pixels from the window's centre before the window
    // moves: the projection then puts its root that far from the picture's centre.
    void UpdateCamera();
    // Draws the frame into the target and reads it back (DrawFrame, then ReadBack). Only
    // the pixels the character covers now or covered in the previous frame are cleared,
    // read back and presented; the rest of the picture stays white. A frame that would look
    // exactly like one the window keeps is not drawn: the window shows the kept one again.
    void RenderFrame() REQUIRES(EngineLock());
    void DrawFrame();
    void ReadBack();
    // At the desktop window's paint: the read-back picture into the window.
    void BlitToWindow();

    void DrawCharacterMesh(MeshContainer* container);
    void DrawFrames(MeshFrame* frame);
    void DrawMeshContainer(MeshFrame* frame, MeshContainer* container);
    // An untextured grey shape at a world placement (the ragdoll's debug shapes).
    void DrawShape(platform::MeshData* mesh, const platform::Matrix4& placement);
    // An attachment's frames: opaque materials first, then the translucent ones (diffuse
    // alpha below 1) blended over them. Without effects every material is drawn blended in
    // both passes.
    void DrawAttachment(MeshFrame* root);

    // World point -> screen pixel (x, y) and depth z in [0, 1], on the W x W picture.
    platform::Vector3 Project(const platform::Vector3& point) const;
    platform::Vector3 Unproject(const platform::Vector3& screenPoint) const;
    // Unit direction from the camera through the cursor pixel, in view space.
    platform::Vector3 CursorToViewPoint(int cursorX, int cursorY) const;
    // False when the last frame drew nothing at the screen pixel, so no ray through it can
    // hit what it drew (true before the first frame).
    bool MayHaveDrawnAt(int screenX, int screenY) const;

    // Empty name: only drops the current skin texture.
    bool LoadCharacterColorTexture(const std::wstring& fileName);

    bool CreateRenderTargets();
    void ReleaseRenderTargets();
    bool CreateDeviceObjects();
    void ReleaseDeviceObjects();
    void SelectTechnique(bool textured);
    // The placement matrices for an effect of a model's own, which the frame's setting of the
    // renderer's effect does not reach.
    void SetPlacement(platform::Effect& materialEffect, const platform::Matrix4& world);

    // The last read-back picture: render width x render height BGRA pixels, top row first.
    const std::vector<std::uint8_t>& Picture() const { return picture; }
    bool HasDevice() const { return device != nullptr; }
    // The effect of a model's material from the cache that every effect of the run shares
    // (the device must be current); null with *error when the file is not a usable effect.
    std::shared_ptr<platform::Effect> LoadEffect(const std::string& path, std::string* error);

    // Read by the mesh code and the rest of the engine.
    std::shared_ptr<platform::Effect> effect;
    std::shared_ptr<platform::CubeTexture> environmentMap;
    std::string techniqueRenderScene = "RenderScene";
    std::string techniqueNoTexture = "RenderSceneNoTex";
    std::string techniqueCharacterColor = "RenderSceneCharColor";
    RendererWindow* window = nullptr;
    bool effectsEnabled = true;
    std::uint32_t effectFlags = 0x1800;
    int screenWidth = 1024;
    int screenHeight = 768;
    int renderWidth = 320;
    int renderHeight = 320;
    int windowX = -10000;
    int windowY = -10000;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float nearPlane = 20.0f;
    float farPlane = 999999.0f;
    platform::Vector3 cameraPosition{0.0f, 0.0f, -1000.0f};
    platform::Matrix4 world;
    platform::Matrix4 view;
    platform::Matrix4 projection;
    platform::Matrix4 viewProjection;
    std::shared_ptr<platform::Texture> characterColorTexture;

  private:
    void SetFixedRenderStates();
    void DrawAttachmentFrames(MeshFrame* frame, int pass);
    void DrawAttachmentContainer(MeshContainer* container, const platform::Matrix4& combined,
                                 int pass);
    void DrawSubsets(MeshContainer* container, const platform::Matrix4& worldMatrix,
                     bool useEffect);
    // Drawn pixels of the key colour inside `box` of the read-back picture take the nearest
    // other colour.
    void KeepOffColourKey(const platform::PixelBox& box);
    // Grows drawnBox_ to hold the target pixels the mesh can cover.
    void AddToDrawnBox(const platform::MeshData& mesh, const platform::Matrix4& worldMatrix);
    // Whether the last drawing, with its root moved to this offset from the window's centre,
    // stays clear of the window's edges (or moves away from them).
    bool DrawingStaysInside(int offsetX, int offsetY) const;
    // The digest of everything this frame's picture depends on, when the window could keep
    // or show it: full alpha, no fade, the normal drawing.
    bool FrameKeyOf(std::uint64_t* key) const REQUIRES(EngineLock());
    // Shows the frame kept under `key` instead of drawing; false when there is none.
    bool ShowKeptFrame(std::uint64_t key);
    void DropKeptFrames();

    std::unique_ptr<platform::RenderDevice> device;
    std::unique_ptr<platform::RenderTarget> target;
    // The program for drawing without the effect (a missing effect file, debug shapes),
    // compiled when first needed: null when it cannot be.
    platform::FixedFunctionProgram* FixedFunction();
    std::unique_ptr<platform::FixedFunctionProgram> fixedFunction;
    bool fixedFunctionTried = false;
    std::vector<std::uint8_t> picture;
    // Target pixels drawn in this frame and in the previous one (all else is the clear
    // colour), and the picture's pixels changed since the window was last given it.
    platform::PixelBox drawnBox_;
    platform::PixelBox previousDrawnBox_;
    platform::PixelBox unpresentedBox_;
    // Where the drawn vertices fell: this frame's so far and the last shown frame's.
    DrawnArea drawingArea_;
    DrawnArea drawnArea_;
    // Frames drawn while the character stood still, kept by the window to be shown again
    // (a looping animation comes back to the same poses): at most 24 MiB of the X server's
    // memory, which holds most idle loops whole, packed; a frame not shown for 20 s (at the
    // usual pace) may give its place to a new one.
    ReplayedFrames keptFrames_{24u << 20, 640};
    // Set when the frame just drawn may be kept once it is presented.
    bool keepPresented_ = false;
    std::uint64_t presentedKey_ = 0;
    // What the window may show drawing in (the last presented or kept frame's box), and
    // whether it has been given a picture since it was set.
    platform::PixelBox windowBox_;
    bool windowHasPicture_ = false;
    // Where the drawing's root lies from the window's centre while the window stays in place
    // (pixels).
    int drawingOffsetX_ = 0;
    int drawingOffsetY_ = 0;
    // The window is to move to (windowX, windowY) with the next picture it is given.
    bool moveWindow_ = false;
    // Where the character stood in the previous frame (screen pixels).
    float previousScreenX_ = -1e9f;
    float previousScreenY_ = -1e9f;
    // Changes with the skin texture, which the digest cannot see.
    std::uint64_t skinGeneration_ = 0;
};
