/*
 * Writes one character's folder by deriving its files from the same Character value. The timeline
 * and the prop are built once and shared: the timeline feeds both the model and the segment list,
 * the prop feeds its own model, texture and placement. Ragdoll bodies are laid out in character
 * space from the skeleton and proportions, then moved relative to the hips and turned to the model
 * file's facing. The XML builders return strings, and WriteCharacterFolder does the writing.
 */
#include "tools/contentgen/CharacterFiles.h"

#include <algorithm>
#include <cmath>

#include "tools/contentgen/Animations.h"
#include "tools/contentgen/DefaultPacks.h"
#include "tools/contentgen/Props.h"
#include "tools/contentgen/XFileWriter.h"
#include "tools/contentgen/XmlText.h"

namespace contentgen {

namespace {

std::string Int(int v) { return std::to_string(v); }

// Turns character-space values into the model file's space.
struct Turn {
    // True for figures whose file yaw is 180 degrees. A half turn about y negates both x and z, so
    // (1, 2, 3) becomes (-1, 2, -3); negating just one of them would mirror left and right.
    bool half;
    Vec3 operator()(Vec3 v) const { return half ? Vec3{-v.x, v.y, -v.z} : v; }
};

// Segment ids count up from 0 in timeline order, so inserting or moving a segment renumbers those
// after it.
std::string AnimationXml(const Timeline& line, const Prop& prop) {
    XmlText x;
    x.Open("animations");
    int id = 0;
    for (const Segment& s : line.segments) {
        x.Open("segment");
        x.TextElement("segment_name", s.name);
        x.TextElement("start_time", Real(s.Start()));
        x.TextElement("end_time", Real(s.End()));
        x.TextElement("transition_out_time", Real(s.Transition()));
        x.TextElement("segment_id", Int(id++));
        x.TextElement("repeat_times", "1");
        // Recoveries outrank actions, and actions outrank idle and run, which share the lowest
        // value.
        x.TextElement("priority", s.type == "recovery" ? "3" : (s.type == "action" ? "2" : "1"));
        if (!s.sound.empty()) {
            x.TextElement("sound", s.sound);
            x.TextElement("loop_sound", s.loopSound ? "1" : "0");
        }
        x.TextElement("segment_type", s.type);
        // A hot key of 0 means none, so the element is left out instead of being written with a
        // null character.
        if (s.hotKey) x.TextElement("assigned_key", std::string(1, s.hotKey));
        if (s.showsAttachment) {
            x.Empty("attachment",
                    {{"name", prop.name}, {"showtime", Real(0)}, {"hidetime", Real(0)}});
        }
        x.Close();
    }
    x.Close();
    return x.str();
}

// One collision shape of the ragdoll. The size holds full extents, not halves, so a sphere carries
// its diameter three times.
struct Body {
    std::string bone;
    std::string geometry;  // "box" or "sphere"
    Vec3 centre;           // character space
    Vec3 size;
    // Zero leaves the box upright; a positive angle swings its lower end towards +x.
    double zRotationDegrees = 0;
    double mass = 1;
};

// Both names must be bodies made by Bodies(), not helper bones.
struct Joint {
    std::string child, parent;
    double lower, upper, twist;
};

// Physical bodies that follow the figure's shapes, with small gaps so that neighbours do not
// start in contact.
std::vector<Body> Bodies(const Character& c) {
    const Skeleton& s = c.figure.skeleton;
    const Proportions& p = c.body;
    auto at = [&](const std::string& b) { return s.BindPosition(b); };
    double gap = 0.15;
    // 0.68 and 0.72 squared add up to 0.98, so the corners of the box stay just inside an ellipse
    // with the body's half axes. Pip's radius of 3.1 and depth factor of 0.9 give about 4.22 by
    // 4.02.
    double width = 2 * 0.68 * p.bodyRadius, depth = 2 * 0.72 * p.bodyRadius * p.bodyDepth;
    double spineY = at("Spine").y, chestY = at("Chest").y, top = p.bodyTop;
    std::vector<Body> bodies;
    // Runs from 0.1 below the hip joint to one gap below the Spine joint; for Pip, whose Spine
    // joint is at 1.56, that is -0.1 to 1.41. The next two boxes start at their own joint and also
    // stop one gap short of their upper end.
    bodies.push_back({"Hips",
                      "box",
                      {0, (spineY - gap) * 0.5 - 0.05, 0},
                      {width, spineY - gap + 0.1, depth},
                      0,
                      3.0});
    bodies.push_back({"Spine",
                      "box",
                      {0, (spineY + chestY - gap) * 0.5, 0},
                      {width * 1.02, chestY - spineY - gap, depth},
                      0,
                      2.5});
    bodies.push_back({"Chest",
                      "box",
                      {0, (chestY + top - gap) * 0.5, 0},
                      {width * 0.92, top - chestY - gap, depth * 0.95},
                      0,
                      2.5});
    // The smallest radius, less a tenth, keeps the ball inside a head that is not round: Pip's
    // 4.9, 4.3 and 4.3 give 3.87.
    double headR = std::min({p.headRadii.x, p.headRadii.y, p.headRadii.z}) * 0.9;
    bodies.push_back(
        {"Head", "sphere", {0, p.headCentreY, 0}, {2 * headR, 2 * headR, 2 * headR}, 0, 2.5});
    for (const char* sfx : {"_L", "_R"}) {
        std::string sd = sfx;
        Vec3 sh = at("UpperArm" + sd), el = at("LowerArm" + sd), wr = at("Hand" + sd);
        // Upper and lower arm lie on one line in the bind pose, so the forearm's direction and
        // angle serve both boxes.
        Vec3 d = Normalized(wr - el);
        // Measured from straight down: an arm along (0.5, -0.87, 0) gives about +30, its mirror
        // image about -30.
        double angle = std::atan2(d.x, -d.y) * 180 / kPi;
        double thick = 2 * p.armRadius * 0.9;
        // Starting 30 percent of the way to the elbow leaves room for the chest box beside the
        // shoulder.
        Vec3 a0 = Lerp(sh, el, 0.3);
        bodies.push_back({"UpperArm" + sd,
                          "box",
                          Lerp(a0, el, 0.5) - d * (gap * 0.5),
                          {thick, Length(el - a0) - gap, thick},
                          angle,
                          0.6});
        // The hand has no body of its own, so the forearm box reaches past the wrist to stand in
        // for it.
        Vec3 handEnd = wr + d * (p.armRadius * 2.2);
        bodies.push_back({"LowerArm" + sd,
                          "box",
                          Lerp(el, handEnd, 0.5) + d * (gap * 0.5),
                          {thick * 1.1, Length(handEnd - el) - gap, thick * 1.1},
                          angle,
                          0.5});
    }
    for (const char* sfx : {"_L", "_R"}) {
        std::string sd = sfx;
        Vec3 hip = at("UpperLeg" + sd), knee = at("LowerLeg" + sd);
        double thick = 2 * p.legRadius * 0.9;
        // Begins 0.35 under the hip joint, clear of the Hips box. With Pip's knee at -1.55 the
        // upper box spans -0.65 to -1.4 and the lower one -1.7 to -3.2.
        Vec3 h0 = hip + Vec3{0, -0.35, 0};
        bodies.push_back({"UpperLeg" + sd,
                          "box",
                          Lerp(h0, knee, 0.5) + Vec3{0, gap * 0.5, 0},
                          {thick, h0.y - knee.y - gap, thick},
                          0,
                          1.0});
        double sole = -p.legLength;
        // Half as deep again as the upper leg and moved forward (-z) by a quarter of the
        // thickness: the back stays flush with the upper leg and all the extra depth goes to the
        // foot.
        bodies.push_back({"LowerLeg" + sd,
                          "box",
                          {knee.x, (knee.y - gap + sole) * 0.5, -0.25 * thick},
                          {thick, knee.y - gap - sole, thick * 1.5},
                          0,
                          0.8});
    }
    return bodies;
}

// Eleven joints tie the twelve bodies into one tree rooted at Hips. The head hangs on Chest
// because Neck is a helper without a body.
std::vector<Joint> Joints() {
    return {{"Spine", "Hips", -25, 25, 15},
            {"Chest", "Spine", -20, 20, 15},
            {"Head", "Chest", -40, 40, 45},
            {"UpperArm_L", "Chest", -80, 80, 60},
            {"LowerArm_L", "UpperArm_L", -10, 90, 20},
            {"UpperArm_R", "Chest", -80, 80, 60},
            {"LowerArm_R", "UpperArm_R", -10, 90, 20},
            {"UpperLeg_L", "Hips", -30, 70, 20},
            {"LowerLeg_L", "UpperLeg_L", -90, 5, 10},
            {"UpperLeg_R", "Hips", -30, 70, 20},
            {"LowerLeg_R", "UpperLeg_R", -90, 5, 10}};
}

std::string RagdollXml(const Character& c) {
    Turn turn{c.figure.fileYawDegrees == 180};
    const Skeleton& s = c.figure.skeleton;
    auto vec = [](Vec3 v) {
        return XmlText::Attributes{{"x", Real(v.x)}, {"y", Real(v.y)}, {"z", Real(v.z)}};
    };
    XmlText x;
    x.Open("bones");
    for (const Body& b : Bodies(c)) {
        // Sizes need no turn, since a half turn about y leaves a box's extents unchanged.
        Vec3 centre = turn(b.centre - s.BindPosition("Hips"));
        // The half turn reverses x but not y, so a tilt in the xy plane changes sign; without this
        // the arm boxes would lean towards the middle of the body.
        double z = turn.half ? -b.zRotationDegrees : b.zRotationDegrees;
        x.Open("bone", {{"name", b.bone},
                        {"type", "ragdoll"},
                        {"geometry", b.geometry},
                        {"zrotation", Real(z)},
                        {"mass", Real(b.mass)},
                        {"dampValue", Real(0.6)}});
        x.Empty("position", vec(centre));
        x.Empty("size", vec(b.size));
        x.Close();
    }
    // Helpers get a name and damping but no shape, mass or joint.
    for (const char* helper : {"Neck", "Hand_L", "Hand_R", "Foot_L", "Foot_R"}) {
        x.Empty("bone", {{"name", helper}, {"type", "helper"}, {"dampValue", Real(0.6)}});
    }
    x.Close();
    x.Open("joints");
    for (const Joint& j : Joints()) {
        x.Open("joint", {{"bodyA", j.child},
                         {"bodyB", j.parent},
                         {"type", "ball"},
                         {"enableLimit", "true"},
                         {"enableTwistLimit", "true"},
                         {"lowerLimit", Real(j.lower)},
                         {"upperLimit", Real(j.upper)},
                         {"twistLimit", Real(j.twist)}});
        // The pivot is the child's own joint, taken through the same offset and turn as the bodies
        // so that both stay aligned.
        x.Empty("position", vec(turn(s.BindPosition(j.child) - s.BindPosition("Hips"))));
        x.Close();
    }
    x.Close();
    return x.str();
}

std::string SoundsXml(const std::string& name) {
    XmlText x;
    x.Open("sounds");
    for (const char* what : {"intro", "outro", "hit", "hitGround"}) {
        std::string file = std::string(what);
        // Capitalises by ASCII offset, which needs a lower-case letter in front: hitGround for Pip
        // becomes Pip_HitGround.wav.
        file[0] = static_cast<char>(file[0] - 'a' + 'A');
        x.Empty("sound", {{"name", what}, {"filename", name + "_" + file + ".wav"}});
    }
    x.Close();
    return x.str();
}

std::string AttachmentsXml(const Character& c, const Prop& prop) {
    const FilePlacement placement = PlacementInFile(c, prop);
    const Vec3 position = placement.position, r = placement.rotationDegrees;
    XmlText x;
    x.Open("attachments");
    x.Open("object", {{"name", prop.name}, {"mesh", prop.fileName}, {"bone", prop.bone}});
    x.Empty("position",
            {{"x", Real(position.x)}, {"y", Real(position.y)}, {"z", Real(position.z)}});
    x.Empty("rotation", {{"x", Real(r.x)}, {"y", Real(r.y)}, {"z", Real(r.z)}});
    x.Empty("scale", {{"value", Real(1)}});
    x.Close();
    x.Close();
    return x.str();
}

std::string PlaylistsXml(const Character& c) {
    XmlText x;
    x.Open("playlists");
    x.Open("playlist", {{"name", "Show Time"}});
    const std::pair<const char*, int> entries[] = {{"wave", 1}, {"jump", 2}, {"dance", 1},
                                                   {"spin", 1}, {"bow", 1},  {"idle", 2}};
    for (auto [name, repeats] : entries) {
        x.Empty("element", {{"name", name},
                            {"clusterName", ""},
                            {"repeatTimes", Int(repeats)},
                            {"playSound", "true"},
                            {"loopSound", "false"}});
    }
    x.Close();
    // The emos of the default emo pack, one playlist each, so the desktop menu plays them.
    for (auto [title, model] : {std::pair{"Sparkle Show", kSparkleShowModel},
                                std::pair{"Balloon Float", kBalloonFloatModel}}) {
        x.Open("playlist", {{"name", title}});
        x.Empty("element", {{"name", model},
                            {"clusterName", EmoPackName(c)},
                            {"repeatTimes", "1"},
                            {"playSound", "true"},
                            {"loopSound", "false"}});
        x.Close();
    }
    x.Close();
    return x.str();
}

}  // namespace

void WriteCharacterFolder(OutputFolder& out, const Character& c, const Voice& voice) {
    const std::string& name = c.figure.name;
    std::string folder = "Glimmerons/" + name + "/";
    Timeline line = BuildTimeline(c);
    Prop prop = BuildProp(c);
    out.WriteText(folder + "Model/" + name + ".x", WriteCharacterModel(c.figure, line));
    // The own look: the same picture as the first skin of the default gear pack.
    const std::vector<SkinPicture> skins = CharacterSkins(c);
    // CharacterSkins must return at least one picture, because front() on an empty vector is
    // undefined.
    out.WriteBytes(folder + "Model/" + CharacterTextureName(name), skins.front().png);
    // The prop is turned on the same condition as the ragdoll, so both agree on the facing of the
    // file.
    out.WriteText(folder + "Attachments/" + prop.fileName,
                  WritePropModel(prop.name, Turned(prop.mesh, c.figure.fileYawDegrees == 180),
                                 prop.materials));
    out.WriteBytes(folder + "Attachments/" + prop.texture.fileName, prop.texture.png);
    out.WriteText(folder + "XML/Animation.xml", AnimationXml(line, prop));
    out.WriteText(folder + "XML/Ragdoll.xml", RagdollXml(c));
    out.WriteText(folder + "XML/Sounds.xml", SoundsXml(name));
    out.WriteText(folder + "XML/Attachments.xml", AttachmentsXml(c, prop));
    out.WriteText(folder + "XML/Playlists.xml", PlaylistsXml(c));
    out.MakeFolder(folder + "Clusters");
    WriteDefaultPacks(out, c, voice, skins);
    // These paths are used as they come, without the folder prefix that the writes above add.
    for (const SoundFile& f : CharacterSounds(name, voice)) out.WriteBytes(f.path, f.bytes);
}

}  // namespace contentgen
