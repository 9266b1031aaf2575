/*
 * Parses an interface file into plain specs that own copies of their text and so don't depend on
 * the XML document afterwards. ReadInterfaceFile reads the window's attributes and hands its
 * children to ReadElementSpecs, which calls ReadElement for each and then itself for the nested
 * ones. Numbers are bounded as they are read, so code using the specs can add offsets without
 * overflow. Missing attributes become zero, empty text or an unset optional, while an element with
 * an unusable type or tab list is left out.
 */
#include "interface/InterfaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/GdiAction.h"

int BoundedExtent(int value) { return std::clamp(value, -kMaxContentExtent, kMaxContentExtent); }

namespace {

// Only a value that was read is bounded; the fallback is returned as it is.
int IntAttribute(const tinyxml2::XMLElement& element, const char* name, int fallback = 0) {
    int value = fallback;
    if (!QueryIntAttribute(element, name, &value)) return fallback;
    return BoundedExtent(value);
}

// For values that can't be negative: -20 becomes 0 and 5000 becomes 4096.
int SizeAttribute(const tinyxml2::XMLElement& element, const char* name) {
    return std::clamp(IntAttribute(element, name), 0, kMaxContentExtent);
}

std::string TextAttribute(const tinyxml2::XMLElement& element, const char* name) {
    // Attribute() returns null for a missing attribute, and a std::string must not be built from
    // null.
    const char* text = element.Attribute(name);
    return text ? std::string(text) : std::string();
}

// The comparison is exact and case-sensitive, so "Button" is not recognised.
std::optional<ElementType> TypeOf(const char* type) {
    if (type == nullptr) return std::nullopt;
    static const std::pair<const char*, ElementType> kTypes[] = {
        {"button", ElementType::Button},     {"togglebutton", ElementType::ToggleButton},
        {"checkbox", ElementType::CheckBox}, {"slider", ElementType::Slider},
        {"listbox", ElementType::ListBox},   {"tabbedlist", ElementType::TabbedList},
    };
    for (const auto& [name, kind] : kTypes) {
        if (std::strcmp(name, type) == 0) return kind;
    }
    return std::nullopt;
}

size_t CountBars(const std::string& text) { return std::count(text.begin(), text.end(), '|'); }

// Splits at every "|" keeping empty pieces (the three lists pair up piece by piece).
std::vector<std::string> SplitAtBars(const std::string& text) {
    // Starting with one empty piece makes the result one longer than the number of bars: "a||b"
    // gives "a", "" and "b", and an empty text gives a single empty piece.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '|')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// "x,y,width,height"; missing numbers are 0, text after a fourth "," is ignored.
void ReadTabRectangle(const std::string& text, TabSpec& tab) {
    int numbers[4] = {0, 0, 0, 0};
    size_t start = 0;
    // A text ending in a comma leaves start equal to its size, which substr still accepts and
    // answers with an empty string. For "10,20,30" the third pass finds no comma and stops,
    // leaving the height 0.
    for (int i = 0; i < 4 && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        numbers[i] = StringToInt(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    tab.x = std::clamp(numbers[0], 0, kMaxContentExtent);
    tab.y = std::clamp(numbers[1], 0, kMaxContentExtent);
    tab.width = std::clamp(numbers[2], 0, kMaxContentExtent);
    tab.height = std::clamp(numbers[3], 0, kMaxContentExtent);
}

// Fills spec.tabs from three parallel lists in which the same position describes the same tab.
// Returning false makes ReadElement drop the whole element.
bool ReadTabs(const tinyxml2::XMLElement& element, ElementSpec& spec) {
    const std::string images = TextAttribute(element, "images");
    const std::string tabs = TextAttribute(element, "tabs");
    const std::string keys = TextAttribute(element, "action");
    const size_t bars = CountBars(images);
    // Unequal counts would leave pieces without a partner; this check also makes the indexing in
    // the loop below valid.
    if (CountBars(tabs) != bars || CountBars(keys) != bars) return false;
    // There is one more tab than bars, so 31 bars are accepted and 32 are refused. The check comes
    // before any text is split.
    if (bars + 1 > static_cast<size_t>(kMaxTabs)) {
        LogText("Tabbed list with too many tabs skipped");
        return false;
    }
    const auto imagePieces = SplitAtBars(images);
    const auto tabPieces = SplitAtBars(tabs);
    const auto keyPieces = SplitAtBars(keys);
    for (size_t i = 0; i <= bars; ++i) {
        TabSpec tab;
        tab.image = imagePieces[i];
        tab.key = keyPieces[i];
        ReadTabRectangle(tabPieces[i], tab);
        spec.tabs.push_back(std::move(tab));
    }
    return true;
}

std::optional<ElementSpec> ReadElement(const tinyxml2::XMLElement& element) {
    const auto type = TypeOf(element.Attribute("type"));
    if (!type) return std::nullopt;
    ElementSpec spec;
    spec.type = *type;
    spec.x = IntAttribute(element, "x");
    spec.y = IntAttribute(element, "y");
    spec.width = SizeAttribute(element, "width");
    spec.height = SizeAttribute(element, "height");
    spec.length = SizeAttribute(element, "length");
    double value = -1.0;
    // Text such as "-1", "nan" or a missing attribute leaves the optional unset, and GdiWindow
    // then doesn't call SetValue on the slider.
    if (QueryDoubleAttribute(element, "value", &value) && std::isfinite(value) && value >= 0.0) {
        spec.value = static_cast<float>(value);
    }
    spec.valueText = TextAttribute(element, "value");
    spec.image = TextAttribute(element, "image");
    spec.imageDown = TextAttribute(element, "imageDown");
    spec.imageChecked = TextAttribute(element, "imageChecked");
    spec.label = TextAttribute(element, "label");
    spec.labelChecked = TextAttribute(element, "labelChecked");
    spec.labelX = IntAttribute(element, "labelx");
    spec.labelY = IntAttribute(element, "labely");
    spec.scroll = TextAttribute(element, "scroll");
    spec.scrollX = IntAttribute(element, "scrollx");
    spec.scrollY = IntAttribute(element, "scrolly");
    spec.scrollLength = SizeAttribute(element, "scrolllength");
    // The row area's position is read like a size because it lies within the tab picture and can't
    // be negative.
    spec.listX = SizeAttribute(element, "listx");
    spec.listY = SizeAttribute(element, "listy");
    spec.listWidth = SizeAttribute(element, "listwidth");
    spec.listHeight = SizeAttribute(element, "listheight");
    // A tabbed list uses "action" for its tab keys, so the text isn't looked up as a keyword and
    // spec.action stays -1.
    if (spec.type == ElementType::TabbedList) {
        if (!ReadTabs(element, spec)) return std::nullopt;
    } else {
        spec.action = GdiActionFromKeyword(element.Attribute("action"));
    }
    return spec;
}

}  // namespace

std::vector<ElementSpec> ReadElementSpecs(const tinyxml2::XMLElement& node) {
    std::vector<ElementSpec> specs;
    for (const tinyxml2::XMLElement* child = node.FirstChildElement("element"); child != nullptr;
         child = child->NextSiblingElement()) {
        auto spec = ReadElement(*child);
        if (!spec) continue;
        // Recurses only for an accepted element; the depth follows the nesting in the file.
        spec->nested = ReadElementSpecs(*child);
        specs.push_back(std::move(*spec));
    }
    return specs;
}

std::optional<WindowSpec> ReadInterfaceFile(const std::string& path) {
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Interface file not loaded: " + path);
        return std::nullopt;
    }
    const tinyxml2::XMLElement* window = document.FirstChildElement("window");
    if (window == nullptr) {
        LogText("Interface file without window: " + path);
        return std::nullopt;
    }
    WindowSpec spec;
    spec.image = TextAttribute(*window, "image");
    int value = 0;
    // The position stays unset when the attribute is missing, so that placement can tell this from
    // an explicit 0.
    if (QueryIntAttribute(*window, "x", &value)) spec.x = BoundedExtent(value);
    if (QueryIntAttribute(*window, "y", &value)) spec.y = BoundedExtent(value);
    spec.alignX = TextAttribute(*window, "alignx");
    spec.alignY = TextAttribute(*window, "aligny");
    spec.elements = ReadElementSpecs(*window);
    return spec;
}
