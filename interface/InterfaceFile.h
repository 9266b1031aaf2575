#pragma once
// Readers of the interface files ("Intro.xml", "Select.xml", "Main.xml"): the "window"
// element with its placement and the element tree under it. Building windows from what is
// read is GdiWindow's job; these readers only parse and bound the numbers.
#include <optional>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// Largest width, height, track length or offset taken from a file: bounds the memory a list
// picture takes (4096 x 4096 x 4 bytes) and keeps sums of positions far from overflow.
inline constexpr int kMaxContentExtent = 4096;
// Most tabs a tabbed list reads (each holds a decoded picture).
inline constexpr int kMaxTabs = 32;

enum class ElementType { Button, ToggleButton, CheckBox, Slider, ListBox, TabbedList };

struct TabSpec {
    std::string image;                        // relative to the interface folder
    std::string key;                          // e.g. "clusters", "colliders"
    int x = 0, y = 0, width = 0, height = 0;  // click rectangle within the list
};

struct ElementSpec {
    ElementType type = ElementType::Button;
    int x = 0, y = 0;  // offset from the parent element's top-left corner
    int width = 0, height = 0;
    int length = 0;
    std::optional<float> value;  // "value" when finite and >= 0 (sliders)
    std::string valueText;       // "value" as text (check boxes)
    int action = -1;             // code from the keyword table (not for tabbed lists)
    std::string image, imageDown, imageChecked, label, labelChecked;
    int labelX = 0, labelY = 0;
    std::string scroll;
    int scrollX = 0, scrollY = 0, scrollLength = 0;
    int listX = 0, listY = 0, listWidth = 0, listHeight = 0;
    std::vector<TabSpec> tabs;
    std::vector<ElementSpec> nested;  // read first, positioned relative to this element
};

struct WindowSpec {
    std::string image;
    std::optional<int> x, y;
    std::string alignX, alignY;
    std::vector<ElementSpec> elements;
};

// The document's top-level "window" element, or nothing when the file cannot be loaded or
// has none.
std::optional<WindowSpec> ReadInterfaceFile(const std::string& path);
// Reads the first child named "element" and every following sibling whatever its name.
// An unknown or missing "type" skips the element together with what is nested in it.
std::vector<ElementSpec> ReadElementSpecs(const tinyxml2::XMLElement& node);
// A position or offset read from a file, kept within +-kMaxContentExtent.
int BoundedExtent(int value);
