// Parsing XML text into a property tree with a bound on element nesting. The tree reader
// recurses once per level, so a document nested a few thousand levels deep would exhaust the
// stack; such a document is refused as a parse error before the reader sees it.
#pragma once

#include <cstddef>
#include <string_view>

#include <boost/property_tree/ptree.hpp>

// Far deeper than any profile or capability file.
inline constexpr std::size_t kXmlMaxDepth = 256;

// The deepest element nesting of the text (counted conservatively: never less than the parser sees).
std::size_t XmlNestingDepth(std::string_view text);

// Parses the text with the property tree's XML reader without options (texts are kept as they
// are, attributes under "<xmlattr>"). Throws boost::property_tree::xml_parser_error for malformed
// or too deeply nested text.
void ReadXmlText(std::string_view text, boost::property_tree::ptree& tree);
