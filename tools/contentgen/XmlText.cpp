/*
 * Builds an XML document by appending to one string, a line per element. Open pushes its name on a
 * stack and Close pops it; the stack's depth sets the indentation, so calls must nest and every
 * Open needs its Close before the text is complete. Element and attribute names are written
 * unescaped.
 */
#include "tools/contentgen/XmlText.h"

namespace contentgen {

XmlText::XmlText() : text_("<?xml version=\"1.0\" ?>\n") {}

void XmlText::Indent() { text_.append(open_.size() * 4, ' '); }

std::string XmlText::Escape(const std::string& text) {
    std::string out;
    // A single pass, so the ampersand of an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string XmlText::AttributeText(const Attributes& attributes) const {
    std::string out;
    for (const auto& [name, value] : attributes) out += " " + name + "=\"" + Escape(value) + "\"";
    return out;
}

void XmlText::Open(const std::string& name, const Attributes& attributes) {
    Indent();
    text_ += "<" + name + AttributeText(attributes) + ">\n";
    open_.push_back(name);
}

void XmlText::Close() {
    // Needs an open element. Popping before Indent aligns the end tag with its start tag.
    std::string name = open_.back();
    open_.pop_back();
    Indent();
    text_ += "</" + name + ">\n";
}

void XmlText::Empty(const std::string& name, const Attributes& attributes) {
    Indent();
    text_ += "<" + name + AttributeText(attributes) + " />\n";
}

void XmlText::TextElement(const std::string& name, const std::string& text) {
    Indent();
    text_ += "<" + name + ">" + Escape(text) + "</" + name + ">\n";
}

}  // namespace contentgen
