/*
 * Answers the readers' questions about one pugixml node kept as a raw pointer, rebuilding a
 * pugi::xml_node handle for each call. Every missing attribute, child or text goes through fail,
 * which throws a SourceError naming the document. Child views carry the same source pointer as
 * their parent.
 */
#include "kit/XmlElement.hpp"

#include "kit/SourceError.hpp"

#include <pugixml.hpp>

namespace kit {

namespace {
// Name used in errors by a view made without a document, such as a default-constructed one.
const std::string NO_SOURCE = "XML";

pugi::xml_node nodeOf(pugi::xml_node_struct* node) {
    return pugi::xml_node(node);
}
} // namespace

std::string XmlElement::name() const {
    // The document node has no name of its own, so it is reported as Document.
    return nodeOf(_node).type() == pugi::node_document ? std::string("Document")
                                                       : std::string(nodeOf(_node).name());
}

const std::string& XmlElement::source() const {
    return _source != nullptr ? *_source : NO_SOURCE;
}

void XmlElement::fail(const std::string& message) const {
    throw SourceError(source(), message);
}

std::string XmlElement::att(const char* attribute) const {
    pugi::xml_attribute found = nodeOf(_node).attribute(attribute);
    // fail throws, so the value is read only when the attribute exists.
    if (!found) {
        fail(name() + " is missing attribute " + attribute);
    }
    return found.value();
}

bool XmlElement::has(const char* attribute) const {
    return static_cast<bool>(nodeOf(_node).attribute(attribute));
}

std::string XmlElement::attOr(const char* attribute, const std::string& fallback) const {
    pugi::xml_attribute found = nodeOf(_node).attribute(attribute);
    return found ? std::string(found.value()) : fallback;
}

XmlElement XmlElement::node(const char* child) const {
    pugi::xml_node found = nodeOf(_node).child(child);
    // A child of that name that is not an element counts as missing.
    if (!found || found.type() != pugi::node_element) {
        fail(name() + " is missing element " + child);
    }
    return XmlElement(found.internal_object(), _source);
}

bool XmlElement::hasNode(const char* child) const {
    // Unlike node, this does not check the child's type.
    return static_cast<bool>(nodeOf(_node).child(child));
}

std::vector<XmlElement> XmlElement::nodes(const char* child) const {
    std::vector<XmlElement> found;
    for (pugi::xml_node element : nodeOf(_node).children(child)) {
        found.emplace_back(element.internal_object(), _source);
    }
    return found;
}

std::string XmlElement::innerData() const {
    pugi::xml_node first = nodeOf(_node).first_child();
    if (!first) {
        fail(name() + " does not have data");
    }
    // Needs exactly one child that is plain or CDATA text: <a/> fails for having no data, and
    // <a>hi<b/></a> for not only having data.
    if (first.next_sibling() || (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)) {
        fail(name() + " does not only have data");
    }
    return first.value();
}

} // namespace kit
