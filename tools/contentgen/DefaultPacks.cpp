/*
 * Builds a character's default packs and hands each to WritePack: one of skins, one for each
 * default collider set and one with two emos. Each writer describes its contents in an XmlText,
 * gathers that text and the binary files it names as PackEntry values, and joins the folder prefix
 * and pack name into the path. The names in the XML have to match the entry names. Last comes a
 * text list of the packs, whose names have to match the files written before it.
 */
#include "tools/contentgen/DefaultPacks.h"

#include "tools/contentgen/Animations.h"
#include "tools/contentgen/ColliderSets.h"
#include "tools/contentgen/OutputFolder.h"
#include "tools/contentgen/Packs.h"
#include "tools/contentgen/Props.h"
#include "tools/contentgen/XFileWriter.h"
#include "tools/contentgen/XmlText.h"

namespace contentgen {

namespace {

// All three pack writers add this entry.
PackEntry Marker() {
    return {"default.txt", TextBytes("Comes with the game; it cannot be removed.\n")};
}

PackEntry Info(const Character& c) { return {"info", TextBytes(c.figure.name + "\n")}; }

// Skin.xml holds the bare file name of each skin, while the entry itself is stored under "Skins/";
// the image and sound names of a collider pack already carry their folder.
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

void WriteColliderPack(OutputFolder& out, const std::string& clusters, const Character& c,
                       const ColliderSet& set) {
    XmlText xml;
    xml.Open("clusters");
    for (const ColliderCluster& cluster : set.clusters) {
        xml.Open("cluster", {{"x", std::to_string(cluster.x)},
                             {"y", std::to_string(cluster.y)},
                             {"alignx", "center"},
                             {"aligny", "center"},
                             {"image", cluster.image}});
        for (const ColliderRegion& r : cluster.regions) {
            XmlText::Attributes attributes = {
                {"type", r.type}, {"x", std::to_string(r.x)}, {"y", std::to_string(r.y)}};
            // Any type other than "box" is written with a diameter alone, so a new shape needs its
            // own branch here.
            if (r.type == "box") {
                attributes.insert(attributes.end(), {{"width", Real(r.width)},
                                                     {"height", Real(r.height)},
                                                     {"rotation", Real(r.rotationDegrees)}});
            } else {
                attributes.push_back({"diameter", Real(r.diameter)});
            }
            xml.Empty("region", attributes);
        }
        for (const std::string& sound : cluster.sounds) xml.Empty("sound", {{"name", sound}});
        xml.Close();
    }
    xml.Close();
    std::vector<PackEntry> entries = {Info(c), Marker(), {"Cluster.xml", TextBytes(xml.str())}};
    // Clusters may share a picture: an image name already among the entries is skipped, so the
    // first cluster's bytes are kept. Sounds need no such check as long as soundFiles lists each
    // once; both clouds name Sounds/Puff.wav, which has a single entry there.
    for (const ColliderCluster& cluster : set.clusters) {
        bool listed = false;
        for (const PackEntry& e : entries) listed = listed || e.name == cluster.image;
        if (!listed) entries.push_back({cluster.image, cluster.png});
    }
    for (const auto& [name, bytes] : set.soundFiles) entries.push_back({name, bytes});
    WritePack(out, clusters + set.packName + ".zcp", entries);
}

// Takes the length from the first segment's loop, so the timeline must have at least one segment.
// The cast keeps the fraction: 90 frames at 60 per second would give 1.5, not 1.
std::string Seconds(const Timeline& line) {
    return Real(static_cast<double>(line.segments.front().loopFrames) / kFramesPerSecond);
}

void WriteEmoPack(OutputFolder& out, const std::string& clusters, const Character& c,
                  const Voice& voice) {
    const Timeline show = BuildEmoTimeline(c, Emo::SparkleShow);
    const Timeline balloon = BuildEmoTimeline(c, Emo::BalloonFloat);
    const Prop prop = BuildBalloon(c);
    const FilePlacement at = PlacementInFile(c, prop);
    XmlText xml;
    xml.Open("animations");
    // The model and sound named here are stored below under the same names, without a folder.
    xml.Empty("animation", {{"name", "Sparkle Show"},
                            {"model", kSparkleShowModel},
                            {"duration", Seconds(show)},
                            {"sound", "SparkleShow.wav"}});
    xml.Open(
        "animation",
        {{"name", "Balloon Float"}, {"model", kBalloonFloatModel}, {"duration", Seconds(balloon)}});
    // Held from the emo's first frame to the start of whatever plays next: a repeat of the emo
    // keeps it in the hand.
    xml.Open("attachment",
             {{"model", prop.fileName}, {"bone", prop.bone}, {"showTime", Real(0.0)}});
    xml.Empty("position",
              {{"x", Real(at.position.x)}, {"y", Real(at.position.y)}, {"z", Real(at.position.z)}});
    // Radians in an emo pack.
    xml.Empty("rotation", {{"x", Real(Radians(at.rotationDegrees.x))},
                           {"y", Real(Radians(at.rotationDegrees.y))},
                           {"z", Real(Radians(at.rotationDegrees.z))}});
    // Closes the attachment, then the Balloon Float animation, then the root.
    xml.Close();
    xml.Close();
    xml.Close();
    // True only for a yaw of exactly 180; the balloon's mesh is turned by this flag, so its file
    // depends on the character.
    const bool half = c.figure.fileYawDegrees == 180;
    WritePack(out, clusters + EmoPackName(c),
              {Info(c),
               Marker(),
               {"Animation.xml", TextBytes(xml.str())},
               {kSparkleShowModel, TextBytes(WriteAnimationModel(c.figure, show))},
               {kBalloonFloatModel, TextBytes(WriteAnimationModel(c.figure, balloon))},
               {"SparkleShow.wav", MagicSound(voice)},
               {prop.fileName,
                TextBytes(WritePropModel(prop.name, Turned(prop.mesh, half), prop.materials))},
               {prop.texture.fileName, prop.texture.png}});
}

}  // namespace

// Shared by the pack writer and the list, so the two cannot differ.
std::string EmoPackName(const Character& character) { return character.figure.name + " Emos.zcp"; }

void WriteDefaultPacks(OutputFolder& out, const Character& character, const Voice& voice,
                       const std::vector<SkinPicture>& skins) {
    // The trailing slash is needed, as the writers append the file name directly.
    const std::string clusters = "Glimmerons/" + character.figure.name + "/Clusters/";
    WriteGearPack(out, clusters, character, skins);
    for (const ColliderSet& set : DefaultColliderSets())
        WriteColliderPack(out, clusters, character, set);
    WriteEmoPack(out, clusters, character, voice);
    // The game tells the packs it came with from those installed later by this list.
    std::string list = character.figure.name + " Skins.zcp\n";
    // Same order as the packs were written, one name to a line.
    for (const ColliderSet& set : DefaultColliderSets()) list += set.packName + ".zcp\n";
    list += EmoPackName(character) + "\n";
    // Goes beside the Clusters folder, not into it.
    out.WriteText("Glimmerons/" + character.figure.name + "/ShippedPacks.txt", list);
}

}  // namespace contentgen
