#pragma once

#include "kit/Object.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
}

namespace kit {

class XmlElement;

/// A parsed XML document from untrusted text. No document type is processed: no external
/// entity is ever fetched and only the five predefined entities and character references are
/// expanded. Elements nested deeper than MAX_DEPTH are refused.
class XmlDocument : public Object {
    KIT_CLASS(XmlDocument, Object)

public:
    static constexpr int MAX_DEPTH = 64;

    /// Parses the text; `source` names it in every error. Raises kit::SourceError when the text is
    /// not well-formed XML or is nested too deeply.
    static std::shared_ptr<XmlDocument> parse(std::string_view text, const std::string& source);

    XmlDocument();
    ~XmlDocument() override;

    const std::string& source() const { return _source; }
    /// The document itself as an element view (named "Document" in its errors).
    XmlElement root() const;

private:
    // Held apart so that no user of a document sees the parser's header.
    std::unique_ptr<pugi::xml_document> _document;
    std::string _source;
};

} // namespace kit
