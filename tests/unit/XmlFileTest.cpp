/*
 * Tests the XML layer from two sides. A table of small adapters gives the program's file readers
 * one common signature, so that each can be fed the same hostile files and its log line checked.
 * The remaining tests go straight to XmlFile, the attribute queries and XmlWriter: size and depth
 * limits, white space, number parsing under a foreign locale, and saving. Files live in scratch
 * folders, and the log is opened and closed around each read so that its text belongs to one case.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <map>
#include <memory>

#include "characters/AnimationPlaylist.h"
#include "characters/AnimationXml.h"
#include "characters/Attachment.h"
#include "characters/PlaylistsXml.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/CatalogueFiles.h"
#include "interface/ClusterFile.h"
#include "interface/CollisionFile.h"
#include "interface/GdiCatalogue.h"
#include "interface/InterfaceFile.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

// The elements are never closed, so the reader has to stop because of the depth, before it comes
// to the missing end tags.
std::string Nested(const char* root, int depth) {
    std::string text = std::string("<") + root + ">";
    for (int i = 0; i < depth; ++i) text += "<element type='button'>";
    return text;
}

// Every reader of a file kind, given the file's path.
const std::map<std::string, std::function<void(const std::string&)>> kReaders = {
    {"interface", [](const std::string& path) { ReadInterfaceFile(path); }},
    {"collision", [](const std::string& path) { ReadCollisionFile(path); }},
    {"cluster",
     [](const std::string& path) {
         std::vector<ClusterSpec> clusters;
         // This reader takes folder and name separately, so the path is split first.
         const auto [folder, name] = SplitPathA(path);
         ReadClusterFile(folder, name, 100, 100, &clusters);
     }},
    {"skin names",
     [](const std::string& path) {
         std::map<std::wstring, std::wstring> names;
         const auto [folder, name] = SplitPathA(path);
         LoadSkinXml(NarrowToWide(folder), NarrowToWide(name), &names);
     }},
    {"categories",
     [](const std::string& path) {
         // The catalogue's own folder does not exist; the file to read arrives as the separate
         // path argument.
         GdiCatalogue catalogue(L"/nonexistent/");
         LoadCategoriesXml(catalogue, nullptr, path);
     }},
    {"settings",
     [](const std::string& path) {
         GdiCatalogue catalogue(L"/nonexistent/");
         LoadSettingsXml(catalogue, nullptr, path);
     }},
    {"attachments", [](const std::string& path) { ReadAttachmentsXml(path); }},
    {"segments",
     [](const std::string& path) {
         std::vector<std::unique_ptr<AnimationSegment>> segments;
         ReadSegmentsXml(NarrowToWide(path), &segments);
     }},
    {"playlists",
     [](const std::string& path) {
         std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
         ReadPlaylistsXml(&playlists, path, nullptr, nullptr);
     }},
};

// The reason is a piece of text that the log must contain for this file.
struct HostileFile {
    const char* name;
    std::string bytes;
    const char* reason;
};

// Each reader survives each hostile file and says why it did not read it.
TEST(XmlFile, EveryReaderRefusesHostileFilesWithALogLine) {
    // The length of 10 is that of the literal: 6 bytes for "<?xml>", 3 for "<s>" and the lone lead
    // byte, so the file ends in the middle of a character. That case expects no particular reason,
    // just the general message. The last file exceeds the limit by the length of its tags, since
    // the spaces alone fill it.
    const HostileFile kFiles[] = {
        {"deep nesting", Nested("window", 40000), "nested too deeply"},
        {"a lead byte at the end", std::string("<?xml><s>\xD7", 10), "XML file not read"},
        {"over the size limit", "<clusters>" + std::string(kMaxXmlFileBytes, ' ') + "</clusters>",
         "larger than 1024 KiB"},
    };
    for (const auto& [kind, read] : kReaders) {
        for (const HostileFile& file : kFiles) {
            SCOPED_TRACE(kind + ": " + file.name);
            ScratchFolder folder;
            const std::string path = folder.path() + "File.xml";
            WriteBytes(path, file.bytes);
            // The log lies in a folder made for this case, so a line from another reader or file
            // cannot satisfy the searches below. It is closed before it is read back.
            OpenDebugLogAt(folder.path() + "log.txt");
            read(path);
            CloseDebugLog();
            const std::string log = ReadBytes(folder.path() + "log.txt");
            EXPECT_NE(log.find("XML file not read: " + path), std::string::npos) << log;
            EXPECT_NE(log.find(file.reason), std::string::npos) << log;
        }
    }
}

// Files of the game nest a few levels: the parser's limit leaves room enough.
TEST(XmlFile, ReadsUpToTheSizeLimitAndTheDepthLimit) {
    ScratchFolder folder;
    const std::string path = folder.path() + "File.xml";
    const auto closedNest = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    // 98 levels of 7 bytes each make 686 bytes; spaces then pad the file to exactly the size
    // limit, so one file stands at both limits at once.
    const std::string deepest = closedNest(98);
    WriteBytes(path, deepest + std::string(kMaxXmlFileBytes - deepest.size(), ' '));
    XmlFile document;
    EXPECT_TRUE(document.Load(path)) << document.Error();
    // One level more must fail, even on a document that has just loaded another file.
    WriteBytes(path, closedNest(99));
    EXPECT_FALSE(document.Load(path));
    EXPECT_EQ(document.Error(), "elements nested too deeply");

    XmlFile missing;
    EXPECT_FALSE(missing.Load(folder.path() + "None.xml"));
    // A file that cannot be opened has to leave an error text too, not just a parse failure.
    EXPECT_FALSE(missing.Error().empty());
}

TEST(XmlFile, TextRunsOfWhiteSpaceCollapseAndAttributesKeepTheirs) {
    ScratchFolder folder;
    WriteBytes(folder.path() + "a.xml", "<a v='  x  y '>\n   two \t  words \n</a>");
    XmlFile document;
    ASSERT_TRUE(document.Load(folder.path() + "a.xml"));
    // White space at both ends goes and each run inside becomes one space, while the attribute
    // below keeps its spaces as written.
    EXPECT_STREQ(document.RootElement()->GetText(), "two words");
    EXPECT_STREQ(document.RootElement()->Attribute("v"), "  x  y ");
}

// Where no number is found, the expected values are 5, the value that the test puts in the
// variables beforehand.
struct NumberCase {
    const char* text;  // nullptr: the attribute is absent
    bool isInt;
    int intValue;
    bool isReal;
    double realValue;
};

// The leading number counts; decimal points are points whatever the process locale.
TEST(XmlFile, NumbersAreTheTextsLeadingNumberInTheClassicLocale) {
    // Both queries stop at the first character that does not fit, so "1,5" gives 1 even in a
    // decimal comma locale. They differ on "0x10": the integer stops at the x and gives 0, the
    // real one reads hexadecimal 16. Integers out of range are held at the limits of int, while
    // the real value stays whole. Empty text counts as no number, like an absent attribute.
    const NumberCase kCases[] = {
        {"12", true, 12, true, 12.0},
        {" -3abc", true, -3, true, -3.0},
        {"1.75", true, 1, true, 1.75},
        {"1,5", true, 1, true, 1.0},
        {"0x10", true, 0, true, 16.0},
        {"+7", true, 7, true, 7.0},
        {"99999999999", true, 2147483647, true, 99999999999.0},
        {"-99999999999", true, -2147483647 - 1, true, -99999999999.0},
        {"abc", false, 5, false, 5.0},
        {"", false, 5, false, 5.0},
        {nullptr, false, 5, false, 5.0},
    };
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed: a decimal comma locale
    tinyxml2::XMLDocument document;
    // The element is created but never inserted in the tree, so it is given back to the document
    // with DeleteNode at the end.
    tinyxml2::XMLElement* element = document.NewElement("e");
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // Removes the previous case's text; otherwise the absent case would find it.
        element->DeleteAttribute("n");
        if (c.text) element->SetAttribute("n", c.text);
        // Set anew for each case, so a failed query can be seen to leave its output untouched.
        int integer = 5;
        double real = 5.0;
        EXPECT_EQ(QueryIntAttribute(*element, "n", &integer), c.isInt);
        EXPECT_EQ(integer, c.intValue);
        EXPECT_EQ(QueryDoubleAttribute(*element, "n", &real), c.isReal);
        EXPECT_DOUBLE_EQ(real, c.realValue);
    }
    std::setlocale(LC_ALL, saved.c_str());
    document.DeleteNode(element);
}

TEST(XmlFile, WriterReplacesTheFileWholeAndRoundTripsEscapes) {
    ScratchFolder folder;
    const std::string path = folder.path() + "Out.xml";
    // An existing file, so that Save has something to replace.
    WriteBytes(path, "old");
    {
        XmlWriter writer;
        // Add with a name alone puts an element at the top level; with a parent it makes a child.
        // The file therefore has two top-level elements, "list" and "second".
        tinyxml2::XMLElement* list = writer.Add("list");
        writer.Add(list, "item")->SetAttribute("name", "a <&> \"b\" 'c'");
        writer.Add("second");
        ASSERT_TRUE(writer.Save(path));
    }
    // The single name shows that no temporary file stays beside the result.
    EXPECT_EQ(ListTree(folder.path()), std::vector<std::string>{"Out.xml"});
    const std::string text = ReadBytes(path);
    // rfind with position 0 tests for a prefix: the declaration comes first and children are
    // indented by four spaces.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>\n<list>\n    <item name=", 0), 0u) << text;
    XmlFile document;
    ASSERT_TRUE(document.Load(path));
    EXPECT_STREQ(document.FirstChildElement("list")->FirstChildElement("item")->Attribute("name"),
                 "a <&> \"b\" 'c'");
    EXPECT_NE(document.FirstChildElement("second"), nullptr);

    XmlWriter unwritable;
    unwritable.Add("list");
    // Save fails when the folder is missing and does not create it, as the unchanged listing
    // shows.
    EXPECT_FALSE(unwritable.Save(folder.path() + "no/such/folder/Out.xml"));
    EXPECT_EQ(ListTree(folder.path()), std::vector<std::string>{"Out.xml"});
}

}  // namespace
