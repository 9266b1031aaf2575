// The interface's side of the content catalogue: the in-game "clusters" and "colliders" tabs,
// the skin handed to the renderer and the catalogue files of the character folder.
#include <sys/stat.h>

#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiComponents.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"

namespace {

void ClearTab(GdiTab* tab) {
    if (tab == nullptr) return;
    tab->view.Clear();
    tab->view.firstVisible = 0;
    tab->view.selected = -1;
}

void AddRow(GdiTab* tab, const std::wstring& name, int id, std::uint64_t date) {
    if (tab == nullptr) return;
    GdiListItem row;
    row.text = WideToNarrow(name);
    row.id = id;
    row.date = date;
    tab->view.rows.push_back(row);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string GdiComponents::CharacterFolderA() const {
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    if (engine == nullptr || engine->selectedName.empty()) return "";
    return engine->DataPathA();
}

void GdiComponents::RescanCatalogue() {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return;
    if (!catalogue.categories.empty()) SaveCategoriesXml(catalogue, folder + kCategoriesFileName);

    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    GdiTab* gearTab = list ? list->FindTab("clusters") : nullptr;
    GdiTab* colliderTab = list ? list->FindTab("colliders") : nullptr;
    if (list != nullptr && list->Slider() != nullptr) list->Slider()->SetValue(0.0f);
    ClearTab(gearTab);
    ClearTab(colliderTab);

    catalogue.ScanPacks(NarrowToWide(folder));
    for (std::size_t i = 0; i < catalogue.gearRecords.size(); ++i) {
        const GdiGearRecord& gear = catalogue.gearRecords[i];
        AddRow(gearTab, gear.name, static_cast<int>(i), gear.packDate);
    }
    for (std::size_t i = 0; i < catalogue.colliderSets.size(); ++i) {
        const GdiColliderSetRecord& set = catalogue.colliderSets[i];
        AddRow(colliderTab, set.name, static_cast<int>(i), set.packDate);
    }

    LoadCategoriesXml(catalogue, folder + kCategoriesFileName);
    if (catalogue.currentSkin.archive.empty()) {
        // Files written by other tools may carry the lower-case name.
        const std::string settings = folder + kSettingsFileName;
        LoadSettingsXml(catalogue, FileExists(settings) ? settings : folder + "settings.xml");
    }
    const int current = catalogue.FindGear(catalogue.currentSkin);
    SelectGear(current >= 0 ? current : 0);
    SyncCollisionButton();
    if (list != nullptr) list->SetDirty();
}

void GdiComponents::SelectGear(int index) {
    std::wstring texture;
    if (!catalogue.SelectGear(index, &texture)) return;
    if (Renderer::instance != nullptr) Renderer::instance->LoadCharacterColorTexture(texture);
    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    if (list == nullptr) return;
    if (GdiTab* tab = list->FindTab("clusters")) list->MarkListItems(*tab, index);
    list->SetDirty();
}

void GdiComponents::SaveAll() {
    const std::string folder = CharacterFolderA();
    if (!folder.empty()) {
        SaveSettingsXml(catalogue, folder + kSettingsFileName);
        SaveCategoriesXml(catalogue, folder + kCategoriesFileName);
    }
    catalogue.categories.clear();
    catalogue.currentSkin.archive.clear();
    catalogue.colliderFolder.clear();
}
