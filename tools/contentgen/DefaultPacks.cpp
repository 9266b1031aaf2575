#include "tools/contentgen/DefaultPacks.h"

#include "tools/contentgen/Packs.h"
#include "tools/contentgen/XmlText.h"

namespace contentgen {

namespace {

PackEntry Marker() {
    return {"default.txt", TextBytes("Comes with the game; it cannot be removed.\n")};
}

PackEntry Info(const Character& c) { return {"info", TextBytes(c.figure.name + "\n")}; }

void WriteGearPack(OutputFolder& out, const std::string& clusters, const Character& c,
                   const std::vector<SkinPicture>& skins) {
    XmlText skinXml;
    skinXml.Open("skins");
    for (const SkinPicture& skin : skins)
        skinXml.Empty("skin", {{"fileName", skin.fileName}, {"name", skin.displayName}});
    skinXml.Close();
    std::vector<PackEntry> entries = {Info(c), Marker(), {"Skin.xml", TextBytes(skinXml.str())}};
    for (const SkinPicture& skin : skins) entries.push_back({"Skins/" + skin.fileName, skin.png});
    WritePack(out, clusters + c.figure.name + " Skins.zcp", entries);
}

}  // namespace

void WriteDefaultPacks(OutputFolder& out, const Character& character, const Voice&,
                       const std::vector<SkinPicture>& skins) {
    const std::string clusters = "Glimmerons/" + character.figure.name + "/Clusters/";
    WriteGearPack(out, clusters, character, skins);
}

}  // namespace contentgen
