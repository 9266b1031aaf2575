/*
 * Loads XML files into a tinyxml2 document and writes new ones. XmlFile::Load takes the text from
 * ReadBounded and only then parses it, so the size limit holds before the parser sees a byte.
 * XmlWriter owns the elements it hands out and prints the whole tree to memory before Save
 * replaces the file. The two attribute readers share one locale object, made on first use and
 * kept.
 */
#include "engine/XmlFile.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/DebugLog.h"
#include "engine/DurableRename.h"

namespace {

locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// The whole file when it is no larger than the limit; reads at most one byte past it. The
// text grows with what is read: most files are small, and many are read.
enum class ReadResult { Read, Missing, Unreadable, TooLarge };
ReadResult ReadBounded(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return ReadResult::Missing;
    text->clear();
    char buffer[16384];
    while (text->size() <= kMaxXmlFileBytes) {
        // After 64 full buffers the text holds 1048576 bytes, exactly the limit, and wanted is 1:
        // a byte read then means too large, an end of file means the text just fits.
        const std::size_t wanted = std::min(sizeof buffer, kMaxXmlFileBytes + 1 - text->size());
        file.read(buffer, static_cast<std::streamsize>(wanted));
        // A short last read sets eof and fail but not bad, so the tail it did read is still
        // appended below.
        if (file.bad()) return ReadResult::Unreadable;
        text->append(buffer, static_cast<std::size_t>(file.gcount()));
        if (file.eof()) break;
    }
    return text->size() > kMaxXmlFileBytes ? ReadResult::TooLarge : ReadResult::Read;
}

}  // namespace

XmlFile::XmlFile() : document_(true, tinyxml2::COLLAPSE_WHITESPACE) {}

bool XmlFile::Load(const std::string& path) {
    error_.clear();
    std::string text;
    // Only Missing returns without the log line. The other failures fill error_, which skips the
    // parse and leads to the log at the end.
    switch (ReadBounded(path, &text)) {
        case ReadResult::Read:
            break;
        case ReadResult::Missing:
            error_ = "missing or not readable";
            return false;
        case ReadResult::Unreadable:
            error_ = "not readable";
            break;
        case ReadResult::TooLarge:
            error_ = "larger than " + std::to_string(kMaxXmlFileBytes >> 10) + " KiB";
            break;
    }
    if (error_.empty()) {
        const tinyxml2::XMLError result = document_.Parse(text.data(), text.size());
        if (result == tinyxml2::XML_SUCCESS) return true;
        // The parser's message is copied into error_ before Clear(), which resets the document's
        // error along with its half-built tree.
        error_ = result == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED ? "elements nested too deeply"
                                                                : document_.ErrorStr();
        document_.Clear();
    }
    LogText("XML file not read: " + path + ": " + error_);
    return false;
}

XmlWriter::XmlWriter() {
    document_.InsertEndChild(document_.NewDeclaration("xml version=\"1.0\" "));
}

tinyxml2::XMLElement* XmlWriter::Add(const char* name) {
    return document_.InsertEndChild(document_.NewElement(name))->ToElement();
}

tinyxml2::XMLElement* XmlWriter::Add(tinyxml2::XMLElement* parent, const char* name) {
    return parent->InsertEndChild(document_.NewElement(name))->ToElement();
}

bool XmlWriter::Save(const std::string& path) {
    tinyxml2::XMLPrinter printer;
    document_.Print(&printer);
    // The printer counts the closing zero.
    const std::string_view text(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
    std::string why;
    if (WriteFileDurably(path, text, &why)) return true;
    LogText("XML file not saved, the old one is kept: " + path + ": " + why);
    return false;
}

bool QueryIntAttribute(const tinyxml2::XMLElement& element, const char* name, int* value) {
    const char* text = element.Attribute(name);
    if (text == nullptr) return false;
    char* end = nullptr;
    // Where long is wider than int, 3000000000 arrives here whole and is held at INT_MAX below.
    const long number = strtol_l(text, &end, 10, ClassicLocale());
    if (end == text) return false;
    *value = number < INT_MIN ? INT_MIN : number > INT_MAX ? INT_MAX : static_cast<int>(number);
    return true;
}

bool QueryDoubleAttribute(const tinyxml2::XMLElement& element, const char* name, double* value) {
    const char* text = element.Attribute(name);
    if (text == nullptr) return false;
    char* end = nullptr;
    // In a process locale with a decimal comma, plain strtod would stop at the point and read
    // "1.5" as 1.
    const double number = strtod_l(text, &end, ClassicLocale());
    if (end == text) return false;
    *value = number;
    return true;
}
