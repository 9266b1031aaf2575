#pragma once
// The one reader and writer of the game's XML files. Every file read is bounded in size and
// nesting, so a hostile file gets a log line instead of exhausting memory or the stack; text
// content has its runs of white space collapsed, and numbers are read in the classic locale
// whatever the process locale is.
#include <tinyxml2.h>

#include <cstddef>
#include <string>

// No file of the game comes near this; a larger one is not read.
inline constexpr std::size_t kMaxXmlFileBytes = 1u << 20;

class XmlFile {
  public:
    XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Reads and parses the file. False when it is missing, too large, malformed or nested
    // deeper than the parser allows; Error() then says why, and every reason but a missing
    // file is logged.
    bool Load(const std::string& path);
    const std::string& Error() const { return error_; }

    const tinyxml2::XMLElement* FirstChildElement(const char* name = nullptr) const {
        return document_.FirstChildElement(name);
    }
    const tinyxml2::XMLElement* RootElement() const { return document_.RootElement(); }

  private:
    tinyxml2::XMLDocument document_;
    std::string error_;
};

// A new document to be written, starting with the declaration the game's files carry.
class XmlWriter {
  public:
    XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // A new element at the end of the document's top level, or of the parent's children.
    tinyxml2::XMLElement* Add(const char* name);
    tinyxml2::XMLElement* Add(tinyxml2::XMLElement* parent, const char* name);

    // Writes beside path, flushes and renames over it, so a reader (and a power cut) sees
    // the old file or the whole new one, never part of it. False when the file could not be
    // written or replaced.
    bool Save(const std::string& path);

  private:
    tinyxml2::XMLDocument document_;
};

// The attribute's leading number: "12abc" is 12, " -3" is -3. False (value untouched) when
// the attribute is missing or starts with no number. Integers beyond the int range are held
// at its ends.
bool QueryIntAttribute(const tinyxml2::XMLElement& element, const char* name, int* value);
// As above for a decimal number; "nan" and "inf" are numbers here, the caller decides.
bool QueryDoubleAttribute(const tinyxml2::XMLElement& element, const char* name, double* value);
