// The Glimmerons program: describes the game in the start record and runs the engine.
#include "engine/StartRecord.h"
#include "engine/VnStart.h"
#include "launcher/Resources.h"
#include "platform/crash/CrashHandler.h"

namespace {

// The launcher's own crash handling, in force from before main on (it replaces the copy the
// engine library installed when it was loaded).
[[maybe_unused]] const bool crashHandlerInstalled = (platform::InstallCrashHandler(), true);

}  // namespace

int main() {
    // Each character's folder inside the data folder carries its name.
    const CharacterParams characters[] = {
        {L"Pip", L"Pip/Model/Pip.x", L"Pip/XML/Animation.xml", L"Pip/XML/Ragdoll.xml", 180.0f,
         20.0f, 30.0f, 30.0f},
        {L"Bramble", L"Bramble/Model/Bramble.x", L"Bramble/XML/Animation.xml",
         L"Bramble/XML/Ragdoll.xml", 0.0f, 28.0f, 60.0f, 50.0f},
        {L"Nova", L"Nova/Model/Nova.x", L"Nova/XML/Animation.xml", L"Nova/XML/Ragdoll.xml", 0.0f,
         23.5f, 40.0f, 50.0f},
    };
    VnParameters record{};
    record.appName = L"Glimmerons";
    record.exeName = L"glimmerons";
    record.title = L"Glimmerons!";
    record.dataFolder = L"Glimmerons/";
    record.uiFolder = L"UI/Glimmeron/";
    record.reservedFlag = false;
    record.physicsSkinning = true;
    record.characterCount = 3;
    record.characters = characters;
    const LauncherResources resources = MakeLauncherResources();
    // A file argument is not passed on: the engine reads the command line itself.
    return VnStart(&resources, record);
}
