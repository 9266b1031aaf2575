// Minimal XML text builder: elements with attributes in the order given, indented by four
// spaces, escaped, with the declaration the game's own files carry.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace contentgen {

class XmlText {
  public:
    XmlText();

    using Attributes = std::vector<std::pair<std::string, std::string>>;

    void Open(const std::string& name, const Attributes& attributes = {});
    void Close();
    void Empty(const std::string& name, const Attributes& attributes);
    void TextElement(const std::string& name, const std::string& text);

    const std::string& str() const { return text_; }

  private:
    void Indent();
    static std::string Escape(const std::string& text);
    std::string AttributeText(const Attributes& attributes) const;

    std::string text_;
    std::vector<std::string> open_;
};

}  // namespace contentgen
