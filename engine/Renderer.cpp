#include "engine/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <tuple>
#include <utility>

#include "characters/AnimatedMesh.h"
#include "characters/Attachment.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/StringHelpers.h"
#include "platform/model/MeshData.h"
#include "platform/render/Effect.h"
#include "platform/render/FixedFunctionProgram.h"
#include "platform/render/GlApi.h"
#include "platform/render/MediaSearch.h"
#include "platform/render/MeshBuffers.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Texture.h"
#include "platform/window/Screen.h"

namespace {

constexpr std::uint32_t kClearColor = 0x00FFFFFF;
// A drawn pixel of pure white would be taken for the window's colour key and show the desktop
// through the figure: it is given the nearest grey instead.
constexpr std::uint8_t kNearestToKey = 0xFE;
// How far (pixels) a standing character's root may stray from the window's centre before the
// window follows it.
constexpr int kWindowSlack = 4;
// How near (a share of the picture's width) a walking figure's drawing may come to an edge of
// the window before the window follows it.
constexpr float kWalkingMargin = 0.1f;
// How far (pixels) a character standing in place may move from one frame to the next.
constexpr float kStillMove = 4.0f;
constexpr const char* kEffectFile = "Resources/EffectParam.fx";
constexpr const char* kEnvironmentMapFile = "Resources/LobbyCube.dds";

// One cache for the whole process: an effect file made once per file and flags.
platform::EffectCache& Effects() {
    static platform::EffectCache cache;
    return cache;
}

// 1024 x 768 when no screen can be read.
void PrimaryScreenOrDefault(int* width, int* height) {
    const platform::ScreenSize size = platform::PrimaryScreenSize();
    const bool known = size.width > 0 && size.height > 0;
    *width = known ? size.width : 1024;
    *height = known ? size.height : 768;
}

// The root placement of the current character's mesh; identity when there is none.
platform::Matrix4 CharacterPlacement() {
    const Character* character = Character::instance;
    if (character && character->mesh) {
        if (const platform::Matrix4* root = character->mesh->RootLocalMatrix()) return *root;
    }
    return platform::Matrix4::Identity();
}

// Neither held, thrown nor moved by the physics: the animation alone poses it.
bool PosedByAnimation(const Character& character) {
    return !character.physicsOn && character.ragdoll && !character.ragdoll->dragging &&
           !character.ragdoll->thrown;
}

// What a controller's pose depends on: the set, time within the set and weight of each
// enabled track, in an order of their own (the same loop plays on either track in turn).
template <typename TrackAt>
void AddTrackStates(const platform::AnimationController* controller, TrackAt trackAt,
                    FrameKey* digest) {
    if (!controller) return;
    std::array<std::tuple<int, double, float>, platform::AnimationController::kTrackCount> states;
    int count = 0;
    for (int track = 0; track < platform::AnimationController::kTrackCount; ++track) {
        const platform::TrackDescription state = trackAt(track);
        if (!state.enabled) continue;
        const double period = controller->Period(state.animationSet);
        states[count++] = {state.animationSet,
                           period > 0.0 ? std::fmod(state.position, period) : state.position,
                           state.weight};
    }
    static_assert(platform::AnimationController::kTrackCount == 2);
    if (count == 2 && states[1] < states[0]) std::swap(states[0], states[1]);
    digest->Add(count);
    for (int i = 0; i < count; ++i) {
        digest->Add(std::get<0>(states[i]));
        digest->Add(std::get<1>(states[i]));
        digest->Add(std::get<2>(states[i]));
    }
}

// The material's lighting values, which the file's materials give per subset; its diffuse
// colour is in the material's parameter block.
void SetMaterialLighting(platform::Effect& effect, const platform::Material& material) {
    effect.SetVector("MaterialSpecular", material.specular);
    effect.SetVector("MaterialEmissive", material.emissive);
    effect.SetFloat("MaterialPower", material.power);
}

// Draws one subset with the effect's passes, lit by the material.
void DrawLitSubset(platform::Effect& effect, const platform::Material& material,
                   platform::MeshData* mesh, std::size_t subset) {
    SetMaterialLighting(effect, material);
    const int passes = effect.Begin();
    for (int pass = 0; pass < passes; ++pass) {
        effect.BeginPass(pass);
        platform::DrawSubset(mesh, subset);
        effect.EndPass();
    }
    effect.End();
}

}  // namespace

Renderer::Renderer() {
    int width = 0, height = 0;
    PrimaryScreenOrDefault(&width, &height);
    SetScreenSize(width, height);
}

Renderer::~Renderer() {
    if (device) {
        device->MakeCurrent();
        characterColorTexture.reset();
        ReleaseDeviceObjects();
        fixedFunction.reset();
        Effects().Clear();
        device.reset();
    }
}

bool Renderer::InitDirect3D() {
    std::string error;
    device = platform::RenderDevice::Create(&error);
    if (!device) {
        LogText("Can't create the render device: " + error);
        return false;
    }
    LogText("Render device: " + device->Description());
    SetFixedRenderStates();
    if (!CreateDeviceObjects()) LogText("Can't create the device objects");
    if (!CreateRenderTargets()) LogText("Can't create the render targets");
    return true;
}

platform::FixedFunctionProgram* Renderer::FixedFunction() {
    if (!fixedFunctionTried && device) {
        fixedFunctionTried = true;
        fixedFunction = platform::FixedFunctionProgram::Create();
    }
    return fixedFunction.get();
}

bool Renderer::BindToCurrentThread() { return device && device->MakeCurrent(); }

void Renderer::ReleaseFromCurrentThread() {
    if (device) device->ReleaseCurrent();
}

void Renderer::SetFixedRenderStates() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Clockwise faces face the viewer; counter-clockwise ones are culled.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_DITHER);
}

std::shared_ptr<platform::Effect> Renderer::LoadEffect(const std::string& path,
                                                       std::string* error) {
    return Effects().Get(path, effectFlags, error);
}

bool Renderer::CreateDeviceObjects() {
    const std::string exeFolder = GetExeDirectoryA();
    const std::string effectPath = platform::FindMediaFile(kEffectFile, exeFolder);
    std::string error;
    effect = effectPath.empty() ? nullptr : Effects().Get(effectPath, effectFlags, &error);
    if (!effect) {
        LogText(std::string("Can't load effect ") + kEffectFile + ": " +
                (effectPath.empty() ? "file not found" : error));
        return false;
    }
    const std::string cubePath = platform::FindMediaFile(kEnvironmentMapFile, exeFolder);
    environmentMap = cubePath.empty() ? nullptr : platform::CubeTexture::FromFile(cubePath, &error);
    if (!environmentMap) {
        LogText(std::string("Can't load environment map ") + kEnvironmentMapFile + ": " +
                (cubePath.empty() ? "file not found" : error));
        return false;
    }
    effect->SetCubeTexture("g_txEnvMap", environmentMap);
    effect->SetVector("g_vLight", {0.0f, 0.0f, 0.0f, 1.0f});
    for (const std::string* technique :
         {&techniqueRenderScene, &techniqueNoTexture, &techniqueCharacterColor}) {
        if (!effect->HasTechnique(*technique)) {
            LogText("Effect without technique " + *technique);
            return false;
        }
    }
    return effect->SetVector("g_vLightColor", {1.5f, 1.5f, 1.5f, 1.5f});
}

void Renderer::ReleaseDeviceObjects() {
    effect.reset();
    environmentMap.reset();
    target.reset();
    picture.clear();
}

bool Renderer::CreateRenderTargets() {
    target.reset();
    target = platform::RenderTarget::Create(renderWidth, renderHeight);
    if (!target) return false;
    // The picture starts as the read-back of the cleared target.
    picture.resize(static_cast<std::size_t>(renderWidth) * renderHeight * 4);
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        for (int c = 0; c < 4; ++c) picture[i + c] = std::uint8_t(kClearColor >> (8 * c));
    }
    target->Bind();
    target->Clear(kClearColor, 1.0f);
    drawnBox_ = previousDrawnBox_ = {};
    unpresentedBox_ = {0, 0, renderWidth, renderHeight};
    drawnArea_ = {};
    DropKeptFrames();
    return true;
}

void Renderer::ReleaseRenderTargets() { target.reset(); }

void Renderer::SetWindow(RendererWindow* newWindow) {
    // The kept pictures belong to the window that goes.
    DropKeptFrames();
    window = newWindow;
    moveWindow_ = false;
    windowBox_ = {};
    windowHasPicture_ = false;
    windowX = -10000;
    windowY = -10000;
    if (window) window->ShowAtSize(renderWidth, renderHeight);
}

void Renderer::SetRenderScale(float scale) {
    if (!(scale > 0.0f)) return;
    renderWidth = renderHeight = static_cast<int>(scale * 20.0f);
    if (device) CreateRenderTargets();
    SetScreenSizeFromSystem();
}

void Renderer::SetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    cameraPosition = {0.0f, 0.0f, -(250.0f * 0.5f * static_cast<float>(width) / 128.0f)};
    halfWidth = static_cast<float>(renderWidth) / static_cast<float>(width);
    halfHeight = static_cast<float>(renderHeight) / static_cast<float>(width);
}

void Renderer::SetScreenSizeFromSystem() {
    int width = 0, height = 0;
    PrimaryScreenOrDefault(&width, &height);
    SetScreenSize(width, height);
}

void Renderer::SetProjection(float x, float y) {
    projection = platform::Matrix4::PerspectiveOffCenterLH(
        x - halfWidth, x + halfWidth, y - halfHeight, y + halfHeight, nearPlane, farPlane);
}

bool Renderer::DrawnScreenArea(float* left, float* top, float* right, float* bottom) const {
    if (!drawnArea_.known || drawnArea_.left > drawnArea_.right ||
        drawnArea_.top > drawnArea_.bottom || windowX == -10000)
        return false;
    // The picture is the window's, pixel for pixel.
    *left = float(windowX) + drawnArea_.left;
    *right = float(windowX) + drawnArea_.right;
    *top = float(windowY) + drawnArea_.top;
    *bottom = float(windowY) + drawnArea_.bottom;
    return true;
}

void Renderer::ComputeViewMatrix() {
    view = platform::Matrix4::LookAtLH(cameraPosition, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
}

void Renderer::UpdateView() {
    ComputeViewMatrix();
    if (Character::instance) Character::instance->UpdateScreenPosition();
}

void Renderer::UpdateCamera() {
    UpdateView();
    const Character* character = Character::instance;
    if (!character) return;
    const int x = static_cast<int>(character->screenPosition.x - renderWidth * 0.5f);
    const int y = static_cast<int>(character->screenPosition.y - renderHeight * 0.5f);
    // Standing in place the root bobs a pixel or two with the animation: the window stays and
    // the drawing moves inside it, so the compositor repaints what the drawing changed rather
    // than the whole window where it was and where it went. Walking, the drawing crosses the
    // window the same way and the window follows only when the drawing nears its edge.
    const bool stays =
        std::abs(x - windowX) <= kWindowSlack && std::abs(y - windowY) <= kWindowSlack;
    if (PosedByAnimation(*character) &&
        (stays || (character->steppedLastUpdate && DrawingStaysInside(x - windowX, y - windowY)))) {
        drawingOffsetX_ = x - windowX;
        drawingOffsetY_ = y - windowY;
        const float half = static_cast<float>(screenWidth) * 0.5f;
        SetProjection((character->screenPosition.x - float(drawingOffsetX_) - half) / half,
                      -(character->screenPosition.y - float(drawingOffsetY_) - half) / half);
        return;
    }
    drawingOffsetX_ = drawingOffsetY_ = 0;
    if (x == windowX && y == windowY) return;
    windowX = x;
    windowY = y;
    // The window moves when the picture drawn for its new place goes to it: moved before, it
    // would show the last picture there, the figure as far off as the window jumped.
    moveWindow_ = true;
}

bool Renderer::DrawingStaysInside(int offsetX, int offsetY) const {
    if (!drawnArea_.known || drawnArea_.left > drawnArea_.right ||
        drawnArea_.top > drawnArea_.bottom || windowX == -10000)
        return false;
    // The last drawing, moved by the change of offset, comes no nearer an edge than this
    // unless it moves away from that edge.
    const float margin = float(renderWidth) * kWalkingMargin;
    const float shiftX = float(offsetX - drawingOffsetX_),
                shiftY = float(offsetY - drawingOffsetY_);
    const auto roomy = [margin](float room, float toward) {
        return toward <= 0.0f || room - toward >= margin;
    };
    return roomy(drawnArea_.left, -shiftX) &&
           roomy(float(renderWidth) - drawnArea_.right, shiftX) && roomy(drawnArea_.top, -shiftY) &&
           roomy(float(renderHeight) - drawnArea_.bottom, shiftY);
}

void Renderer::RenderFrame() {
    // A character without a ragdoll failed to load or has no skeleton: nothing to show.
    if (!Character::instance || !Character::instance->ragdoll) return;
    keptFrames_.NextFrame();
    // Only a frame of a character standing in place is kept: one walking, falling or
    // dragged would fill the budget with pictures that never come back.
    const Character& character = *Character::instance;
    const bool standing = PosedByAnimation(character) && !character.steppedLastUpdate &&
                          std::fabs(character.screenPosition.x - previousScreenX_) < kStillMove &&
                          std::fabs(character.screenPosition.y - previousScreenY_) < kStillMove;
    previousScreenX_ = character.screenPosition.x;
    previousScreenY_ = character.screenPosition.y;
    std::uint64_t key = 0;
    keepPresented_ = standing && FrameKeyOf(&key);
    // A drawn picture not yet presented must reach the window before a kept one is shown.
    if (keepPresented_ && unpresentedBox_.Empty() && windowHasPicture_ && ShowKeptFrame(key)) {
        keepPresented_ = false;
        return;
    }
    DrawFrame();
    ReadBack();
    presentedKey_ = key;
    windowBox_ = drawnBox_;
}

// The picture of a character standing in place is a function of its animation's state: the
// skin follows the animated pose, placed at its root, and the projection puts the root at the
// picture's centre or a whole-pixel offset from it (taken into the digest). So the digest takes
// the state of the animation's tracks, not the pose: sums of whole ticks come back exactly each
// time round a loop, where the placement of the root carries rounding from frame to frame.
bool Renderer::FrameKeyOf(std::uint64_t* key) const {
    const Character* character = Character::instance;
    const DesktopEngine* engine = DesktopEngine::instance;
    if (!window || !character || !character->mesh || !engine) return false;
    if (engine->windowAlpha < 255.0f || engine->appliedAlpha < 255.0f || character->fadingIn ||
        !character->drawMesh || character->drawFrames || character->drawRagdollDebug) {
        return false;
    }
    const AnimatedMesh& mesh = *character->mesh;
    FrameKey digest;
    digest.Add(character);
    digest.Add(mesh.FirstContainer());
    digest.Add(mesh.animationGeneration);
    digest.Add(mesh.yaw);
    digest.Add(renderWidth);
    digest.Add(renderHeight);
    digest.Add(effectsEnabled);
    digest.Add(effectFlags);
    digest.Add(skinGeneration_);
    digest.Add(view);
    // Across the screen the view of the figure changes; within a pixel it does not.
    digest.Add(std::lround(character->screenPosition.x));
    digest.Add(std::lround(character->screenPosition.y));
    // The depth sets the figure's size: a kick may leave it deeper at the same pixel.
    digest.Add(character->position.z);
    digest.Add(drawingOffsetX_);
    digest.Add(drawingOffsetY_);
    // The skin shows the pose of the tracks as they were at the animated pass.
    AddTrackStates(
        mesh.controller.get(), [&](int track) { return mesh.posedTracks[track]; }, &digest);
    for (const auto& attachment : mesh.attachments) {
        if (!attachment->visible || !attachment->rootFrame) continue;
        digest.AddBytes(attachment->meshPath.data(), attachment->meshPath.size());
        // An attachment's own animation moves the same amount every frame, so its tracks now
        // name the pose it is drawn in as well.
        const platform::AnimationController* own = attachment->controller.get();
        AddTrackStates(
            own, [own](int track) { return own->GetTrackDescription(track); }, &digest);
    }
    *key = digest.Value();
    return true;
}

bool Renderer::ShowKeptFrame(std::uint64_t key) {
    const ReplayedFrames::Frame* frame = keptFrames_.Find(key);
    if (!frame) return false;
    if (!window->ShowKept(key, platform::Union(windowBox_, frame->box))) {
        keptFrames_.Remove(key);
        return false;
    }
    windowBox_ = frame->box;
    drawnArea_ = frame->area;
    return true;
}

void Renderer::DropKeptFrames() {
    for (const std::uint64_t key : keptFrames_.Clear()) {
        if (window) window->DropKept(key);
    }
}

void Renderer::DrawFrame() {
    if (!device || !target || !Character::instance) return;
    target->Bind();
    // Everything outside the previous frame's drawing is still clear.
    target->ClearBox(previousDrawnBox_, kClearColor, 1.0f);
    drawnBox_ = {};
    drawingArea_ = {true, float(renderWidth), float(renderHeight), 0.0f, 0.0f};
    viewProjection = view * projection;
    if (effect) {
        platform::Matrix4 viewInverse;
        if (platform::Inverse(view, &viewInverse)) effect->SetMatrix("g_mViewInv", viewInverse);
        const platform::Matrix4 placement = CharacterPlacement();
        effect->SetMatrix("g_mWorldView", placement * view);
        effect->SetMatrix("g_mWorldViewProjection", placement * viewProjection);
    }
    Character::instance->Draw();
    drawnArea_ = drawingArea_;
}

void Renderer::ReadBack() {
    if (!target) return;
    const platform::PixelBox changed = platform::Union(previousDrawnBox_, drawnBox_);
    target->ReadBackBox(changed, &picture);
    KeepOffColourKey(drawnBox_);
    previousDrawnBox_ = drawnBox_;
    unpresentedBox_ = platform::Union(unpresentedBox_, changed);
}

void Renderer::KeepOffColourKey(const platform::PixelBox& box) {
    const std::size_t stride = static_cast<std::size_t>(renderWidth) * 4;
    for (int y = box.top; y < box.bottom; ++y) {
        std::uint8_t* pixel = picture.data() + y * stride + box.left * 4;
        for (int x = box.left; x < box.right; ++x, pixel += 4) {
            // Only what was drawn has alpha; the cleared background stays the key.
            if (pixel[3] != 0 && pixel[0] == 0xFF && pixel[1] == 0xFF && pixel[2] == 0xFF)
                pixel[0] = pixel[1] = pixel[2] = kNearestToKey;
        }
    }
}

void Renderer::BlitToWindow() {
    if (!window) return;
    const bool move = std::exchange(moveWindow_, false);
    // After a kept frame was shown there is nothing new to send (and the picture is older).
    if (picture.empty() || (windowHasPicture_ && unpresentedBox_.Empty())) {
        if (move) window->MoveTo(windowX, windowY);
        return;
    }
    if (move) {
        window->PresentAt(windowX, windowY, picture.data(), renderWidth, renderHeight,
                          renderWidth * 4, unpresentedBox_);
    } else {
        window->Present(picture.data(), renderWidth, renderHeight, renderWidth * 4,
                        unpresentedBox_);
    }
    unpresentedBox_ = {};
    windowHasPicture_ = true;
    if (!keepPresented_) return;
    keepPresented_ = false;
    std::vector<std::uint64_t> dropped;
    bool room = false;
    const bool kept = window->Keep(presentedKey_, previousDrawnBox_, [&](std::size_t bytes) {
        room = keptFrames_.Add(presentedKey_, {previousDrawnBox_, drawnArea_}, bytes, &dropped);
        return room;
    });
    for (const std::uint64_t key : dropped) window->DropKept(key);
    if (room && !kept) keptFrames_.Remove(presentedKey_);
}

void Renderer::AddToDrawnBox(const platform::MeshData& mesh, const platform::Matrix4& worldMatrix) {
    const platform::Matrix4 toClip = worldMatrix * viewProjection;
    const platform::PixelBox whole{0, 0, renderWidth, renderHeight};
    float left = float(renderWidth), right = 0.0f, top = float(renderHeight), bottom = 0.0f;
    const auto& m = toClip.m;
    for (const platform::Vertex& vertex : mesh.vertices) {
        // p * M, written out: this runs for every vertex of every frame.
        const platform::Vector3& p = vertex.position;
        const float cx = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        const float cy = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        const float cw = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        if (!(cw > 1e-6f)) {  // at or behind the eye: no bound from the projection
            drawnBox_ = whole;
            drawingArea_.known = false;
            return;
        }
        const float x = (1.0f + cx / cw) * 0.5f * float(renderWidth);
        const float y = (1.0f - cy / cw) * 0.5f * float(renderHeight);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (left > right || top > bottom) return;
    drawingArea_.left = std::min(drawingArea_.left, left);
    drawingArea_.top = std::min(drawingArea_.top, top);
    drawingArea_.right = std::max(drawingArea_.right, right);
    drawingArea_.bottom = std::max(drawingArea_.bottom, bottom);
    // A pixel further on every side for rounding.
    const platform::PixelBox box{std::max(0, int(std::floor(left)) - 1),
                                 std::max(0, int(std::floor(top)) - 1),
                                 std::min(renderWidth, int(std::ceil(right)) + 2),
                                 std::min(renderHeight, int(std::ceil(bottom)) + 2)};
    if (!box.Empty()) drawnBox_ = platform::Union(drawnBox_, box);
}

void Renderer::SelectTechnique(bool textured) {
    if (effect) effect->SetTechnique(textured ? techniqueRenderScene : techniqueNoTexture);
}

void Renderer::DrawCharacterMesh(MeshContainer* container) {
    if (!container || !device) return;
    // A skinned copy is already in world space.
    const platform::Matrix4 placement =
        container->skinInfo ? platform::Matrix4::Identity() : CharacterPlacement();
    DrawSubsets(container, placement, effectsEnabled && effect != nullptr);
}

void Renderer::SetPlacement(platform::Effect& materialEffect, const platform::Matrix4& world) {
    materialEffect.SetMatrix("g_mWorldView", world * view);
    materialEffect.SetMatrix("g_mWorldViewProjection", world * viewProjection);
}

void Renderer::DrawSubsets(MeshContainer* container, const platform::Matrix4& worldMatrix,
                           bool useEffect) {
    platform::MeshData* mesh = container->DrawableMesh();
    if (mesh) AddToDrawnBox(*mesh, worldMatrix);
    if (useEffect) {
        effect->SetMatrix("g_mWorldView", worldMatrix * view);
        effect->SetMatrix("g_mWorldViewProjection", worldMatrix * viewProjection);
    }
    for (std::size_t i = 0; i < container->materials.size(); ++i) {
        const platform::Material& material = container->materials[i];
        platform::Effect* materialEffect = useEffect ? container->effects[i].get() : nullptr;
        if (materialEffect) {
            effect->SetTechnique(characterColorTexture ? techniqueRenderScene
                                                       : techniqueCharacterColor);
            if (materialEffect != effect.get()) SetPlacement(*materialEffect, worldMatrix);
            if (container->parameterBlocks[i]) {
                materialEffect->ApplyParameterBlock(*container->parameterBlocks[i]);
            }
            // The skin is painted on the layout of the model's own texture: it replaces that
            // texture and leaves untextured materials (eyes, mouth) in their colours.
            if (materialEffect->HasParameter("g_txScene")) {
                materialEffect->SetTexture("g_txScene",
                                           characterColorTexture && container->textures[i]
                                               ? characterColorTexture
                                               : container->textures[i]);
            }
            DrawLitSubset(*materialEffect, material, mesh, i);
        } else if (platform::FixedFunctionProgram* fixed = FixedFunction()) {
            fixed->SetTransforms(worldMatrix, view, projection);
            fixed->SetMaterial(material);
            fixed->SetTexture(characterColorTexture && container->textures[i]
                                  ? characterColorTexture
                                  : container->textures[i]);
            fixed->Draw(mesh, i);
        }
    }
}

void Renderer::DrawFrames(MeshFrame* frame) {
    for (; frame; frame = static_cast<MeshFrame*>(frame->sibling)) {
        for (platform::MeshContainerBase* c = frame->meshContainer; c; c = c->next) {
            DrawMeshContainer(frame, static_cast<MeshContainer*>(c));
        }
        DrawFrames(static_cast<MeshFrame*>(frame->firstChild));
    }
}

void Renderer::DrawAttachment(MeshFrame* root) {
    if (!device) return;
    DrawAttachmentFrames(root, 0);
    DrawAttachmentFrames(root, 1);
}

void Renderer::DrawAttachmentFrames(MeshFrame* frame, int pass) {
    for (; frame; frame = static_cast<MeshFrame*>(frame->sibling)) {
        for (platform::MeshContainerBase* c = frame->meshContainer; c; c = c->next) {
            DrawAttachmentContainer(static_cast<MeshContainer*>(c), frame->combined, pass);
        }
        DrawAttachmentFrames(static_cast<MeshFrame*>(frame->firstChild), pass);
    }
}

void Renderer::DrawAttachmentContainer(MeshContainer* container, const platform::Matrix4& combined,
                                       int pass) {
    if (!container) return;
    const bool useEffect = effectsEnabled && effect != nullptr;
    if (useEffect) {
        effect->SetMatrix("g_mWorldView", combined * view);
        effect->SetMatrix("g_mWorldViewProjection", combined * viewProjection);
    }
    if (pass == 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    platform::MeshData* mesh = container->DrawableMesh();
    if (mesh && pass == 0) AddToDrawnBox(*mesh, combined);
    for (std::size_t i = 0; i < container->materials.size(); ++i) {
        const platform::Material& material = container->materials[i];
        platform::Effect* materialEffect = useEffect ? container->effects[i].get() : nullptr;
        if (materialEffect) {
            // Opaque materials in the first pass, translucent ones over them in the second.
            const bool translucent = material.diffuse.a < 1.0f;
            if (translucent != (pass == 1)) continue;
            if (materialEffect == effect.get()) {
                effect->SetTechnique(container->textures[i] ? techniqueRenderScene
                                                            : techniqueNoTexture);
            } else {
                SetPlacement(*materialEffect, combined);
            }
            if (container->parameterBlocks[i]) {
                materialEffect->ApplyParameterBlock(*container->parameterBlocks[i]);
            }
            DrawLitSubset(*materialEffect, material, mesh, i);
        } else if (platform::FixedFunctionProgram* fixed = FixedFunction()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            fixed->SetTransforms(combined, view, projection);
            fixed->SetMaterial(material);
            fixed->SetTexture(container->textures[i]);
            fixed->Draw(mesh, i);
        }
    }
    glDisable(GL_BLEND);
}

void Renderer::DrawMeshContainer(MeshFrame* frame, MeshContainer* container) {
    platform::FixedFunctionProgram* fixed = FixedFunction();
    if (!fixed || !container) return;
    platform::MeshData* mesh = container->DrawableMesh();
    if (mesh) AddToDrawnBox(*mesh, frame->combined);
    for (std::size_t i = 0; i < container->materials.size(); ++i) {
        fixed->SetTransforms(frame->combined, view, projection);
        fixed->SetMaterial(container->materials[i]);
        fixed->SetTexture(container->textures[i]);
        fixed->Draw(mesh, i);
    }
}

void Renderer::DrawShape(platform::MeshData* mesh, const platform::Matrix4& placement) {
    platform::FixedFunctionProgram* fixed = FixedFunction();
    if (!fixed || !mesh) return;
    AddToDrawnBox(*mesh, placement);
    platform::Material grey;
    grey.diffuse = {0.6f, 0.6f, 0.6f, 1.0f};
    grey.ambient = {0.6f, 0.6f, 0.6f, 1.0f};
    fixed->SetTransforms(placement, view, projection);
    fixed->SetMaterial(grey);
    fixed->SetTexture(nullptr);
    fixed->Draw(mesh, 0);
}

platform::Vector3 Renderer::Project(const platform::Vector3& point) const {
    const platform::Viewport viewport{0, 0, screenWidth, screenWidth, 0.0f, 1.0f};
    const platform::Matrix4 fullScreen =
        platform::Matrix4::PerspectiveOffCenterLH(-1.0f, 1.0f, -1.0f, 1.0f, nearPlane, farPlane);
    return platform::Project(point, viewport, fullScreen, view, world);
}

platform::Vector3 Renderer::Unproject(const platform::Vector3& screenPoint) const {
    const platform::Viewport viewport{0, 0, screenWidth, screenWidth, 0.0f, 1.0f};
    const platform::Matrix4 fullScreen =
        platform::Matrix4::PerspectiveOffCenterLH(-1.0f, 1.0f, -1.0f, 1.0f, nearPlane, farPlane);
    return platform::Unproject(screenPoint, viewport, fullScreen, view, world);
}

platform::Vector3 Renderer::CursorToViewPoint(int cursorX, int cursorY) const {
    const float half = screenWidth * 0.5f;
    const float x = (cursorX - half) / half;
    const float y = -(cursorY - half) / half;
    const float d = -cameraPosition.z;
    return glm::normalize(platform::Vector3(x * d / nearPlane, y * d / nearPlane, d));
}

bool Renderer::MayHaveDrawnAt(int screenX, int screenY) const {
    if (!drawnArea_.known) return true;
    // Two pixels of slack for the window's whole-pixel placement and for rounding.
    const float x = float(screenX - windowX), y = float(screenY - windowY);
    return x >= drawnArea_.left - 2.0f && x <= drawnArea_.right + 2.0f &&
           y >= drawnArea_.top - 2.0f && y <= drawnArea_.bottom + 2.0f;
}

bool Renderer::LoadCharacterColorTexture(const std::wstring& fileName) {
    characterColorTexture.reset();
    ++skinGeneration_;
    if (fileName.empty()) return true;
    if (!device) return false;
    std::string error;
    characterColorTexture = platform::Texture::FromFile(WideToNarrow(fileName), &error);
    if (!characterColorTexture) LogText("Can't load skin texture: " + error);
    return characterColorTexture != nullptr;
}
