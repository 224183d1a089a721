/*
 * Parses text into a pugixml document held behind a unique_ptr and turns a parse failure into a
 * SourceError naming the source and the byte offset. It then walks the tree to refuse deep
 * nesting. root hands out an element view over the document node that points at this object's
 * source string.
 */
#include "kit/XmlDocument.hpp"

#include "kit/Class.hpp"
#include "kit/SourceError.hpp"
#include "kit/XmlElement.hpp"

#include <pugixml.hpp>

namespace kit {

KIT_DEFINE_CLASS(XmlDocument, "kit.XmlDocument")

XmlDocument::XmlDocument() : _document(std::make_unique<pugi::xml_document>()) {}

XmlDocument::~XmlDocument() = default;

std::shared_ptr<XmlDocument> XmlDocument::parse(std::string_view text, const std::string& source) {
    auto document = std::make_shared<XmlDocument>();
    document->_source = source;
    // Without parse_doctype the document type declaration is skipped, never interpreted.
    const unsigned options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
    // With these flags, line endings become newlines and whitespace in attribute values becomes
    // spaces; the text is read as UTF-8.
    pugi::xml_parse_result result =
        document->_document->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result) {
        throw SourceError(source, std::string("not well-formed XML (") + result.description() + " at byte " +
                                      std::to_string(result.offset) + ")");
    }
    // Depth first without recursion, so the check itself cannot run out of stack.
    int depth = 0;
    pugi::xml_node node = document->_document->first_child();
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            // Depth counts every step down to a first child, text included: in <a><b>x</b></a> the
            // node a is 0, b is 1 and the text is 2.
            if (++depth > MAX_DEPTH) {
                throw SourceError(source,
                                  "XML elements nested more than " + std::to_string(MAX_DEPTH) + " deep");
            }
            continue;
        }
        // Climbs until some ancestor has a next sibling; reaching the document node ends the walk.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == *document->_document) {
                node = pugi::xml_node();
            }
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    return document;
}

XmlElement XmlDocument::root() const {
    // The view keeps raw pointers into this document and its source, so it must not outlive it.
    return XmlElement(_document->internal_object(), &_source);
}

} // namespace kit
