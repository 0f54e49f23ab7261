/*
 * Measures element nesting with a flat scan, using no recursion, before Boost's reader gets the
 * text. The scan jumps from one '<' to the next and keeps only a depth counter; it does not match
 * tag names, so malformed text is left for read_xml to reject.
 */
#include "XmlTreeReader.h"

#include <sstream>
#include <string>

#include <boost/property_tree/xml_parser.hpp>

namespace {

// Position just past the first occurrence of the terminator at or after pos, or the end.
std::size_t SkipPast(std::string_view text, std::size_t pos, std::string_view terminator) {
    std::size_t found = text.find(terminator, pos);
    // An unterminated section runs to the end of the text, which also ends the caller's loop.
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

} // namespace

std::size_t XmlNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find('<', pos);
        if (open == std::string_view::npos)
            break;
        std::string_view rest = text.substr(open);
        // The longer prefixes are tested before "<!", whose skip stops at the first '>': in "<!--
        // > <b> -->" it would count b.
        if (rest.starts_with("<!--")) {
            pos = SkipPast(text, open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = SkipPast(text, open + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            pos = SkipPast(text, open + 2, "?>");
        } else if (rest.starts_with("<!")) {
            pos = SkipPast(text, open + 2, ">");
        } else if (rest.starts_with("</")) {
            // A stray end tag leaves the unsigned depth at 0 instead of wrapping.
            if (depth > 0)
                --depth;
            pos = SkipPast(text, open + 2, ">");
        } else {
            // A start tag: find its end outside quoted attribute values.
            std::size_t i = open + 1;
            // Quotes are tracked so that the tag in <a b="x>y"> ends at its last '>'.
            char quote = 0;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            bool selfClosing = i < text.size() && i > open + 1 && text[i - 1] == '/';
            if (!selfClosing) {
                ++depth;
                // For "<a><b></b></a>" the depth goes 1, 2, 1, 0 and the result is 2.
                if (depth > deepest)
                    deepest = depth;
            }
            pos = i < text.size() ? i + 1 : text.size();
        }
    }
    return deepest;
}

void ReadXmlText(std::string_view text, boost::property_tree::ptree& tree) {
    // Depth 256 still passes; 257 throws with the tree untouched.
    if (XmlNestingDepth(text) > kXmlMaxDepth)
        throw boost::property_tree::xml_parser_error("elements nested too deeply", "", 0);
    std::istringstream stream{std::string(text)};
    boost::property_tree::read_xml(stream, tree);
}
