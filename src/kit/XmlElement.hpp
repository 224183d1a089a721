#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace kit {

/// A view of one element of an `XmlDocument` (or of the document itself) with the accesses the
/// engine's readers use; every failure raises kit::SourceError naming the document. Valid while
/// its document lives.
class XmlElement {
public:
    XmlElement() = default;
    /// The node of a document parsed by `XmlDocument`, which keeps the parser out of this header.
    XmlElement(pugi::xml_node_struct* node, const std::string* source) : _node(node), _source(source) {}

    bool valid() const { return _node != nullptr; }
    /// The element's name, "Document" for the document.
    std::string name() const;
    /// A required attribute: raises "NAME is missing attribute ATTRIBUTE" when absent.
    std::string att(const char* attribute) const;
    bool has(const char* attribute) const;
    /// The attribute's text, or `fallback` when absent.
    std::string attOr(const char* attribute, const std::string& fallback) const;
    /// The first child element of that name: raises "NAME is missing element CHILD" when none.
    XmlElement node(const char* child) const;
    bool hasNode(const char* child) const;
    /// Every child element of that name, in document order.
    std::vector<XmlElement> nodes(const char* child) const;
    /// The element's only text: raises "NAME does not have data" when it has no content and
    /// "NAME does not only have data" when it holds more than one text.
    std::string innerData() const;
    /// The document's name, for errors of the reader's own.
    const std::string& source() const;
    [[noreturn]] void fail(const std::string& message) const;

private:
    pugi::xml_node_struct* _node = nullptr;
    const std::string* _source = nullptr;
};

} // namespace kit
