/*
 * Checks how XML text is turned into a property tree and how values are read from it. A depth
 * count that needs no parsing is tested first, then the reader that must reject text nested deeper
 * than kXmlMaxDepth, then the lookup with a default. Failures surface as exceptions, which the
 * helper Parse lets through to the test.
 */
#include "RCNVClass.h"
#include "XmlTreeReader.h"

#include <gtest/gtest.h>

#include <boost/property_tree/xml_parser.hpp>

namespace xmltree_test {

namespace pt = boost::property_tree;

namespace {

std::string Nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

pt::ptree Parse(const std::string& text) {
    pt::ptree tree;
    ReadXmlText(text, tree);
    return tree;
}

} // namespace

TEST(XmlNestingDepth, CountsOpenElementsOnly) {
    // Self-closing elements add no level, and markup in comments, CDATA or quoted attribute values
    // is ignored. The count does not validate: crossed end tags still give 2, and the unfinished
    // "<c" counts as a third level.
    struct Case {
        const char* text;
        std::size_t depth;
    };
    const Case cases[] = {
        {"", 0},
        {"plain text", 0},
        {"<a/>", 0},
        {"<a></a>", 1},
        {"<?xml version=\"1.0\"?><a><b><c/></b><b/></a>", 2},
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c>]]></a>", 1},
        {"<!DOCTYPE a><a x=\"1>2\" y='<'><b></b></a>", 2},
        {"<a><b></a></b>", 2},
        {"<a><b><c", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.text;
}

TEST(ReadXmlText, KeepsTextsAndAttributesAsStored) {
    pt::ptree tree = Parse("<r a=\" v \"><e> true\n</e><!-- note --></r>");
    EXPECT_EQ(tree.get_child("r.e").data(), " true\n");
    EXPECT_EQ(tree.get_child("r.<xmlattr>.a").data(), " v ");
    EXPECT_TRUE(tree.get_child("r").find("<xmlcomment>") != tree.get_child("r").not_found());
}

TEST(ReadXmlText, RefusesMalformedAndTooDeeplyNestedText) {
    // The limit itself is still accepted; one level more is refused.
    EXPECT_NO_THROW(Parse(Nested(kXmlMaxDepth)));
    EXPECT_THROW(Parse(Nested(kXmlMaxDepth + 1)), pt::xml_parser_error);
    // Deep enough to exhaust the stack of an unguarded reader.
    EXPECT_THROW(Parse(Nested(200000)), pt::xml_parser_error);
    EXPECT_THROW(Parse("<a><b></a>"), pt::xml_parser_error);
    EXPECT_THROW(Parse("<a"), pt::xml_parser_error);
    // The length 8 keeps the zero byte in the string: 3 + 1 + 4 characters.
    EXPECT_THROW(Parse(std::string("<a>\0</a>", 8)), pt::xml_parser_error);
}

TEST(GetXmlStringValue, ReturnsTheStoredTextTheDefaultOrFails) {
    pt::ptree tree = Parse("<r><FileType type=\"Ext2\"> true </FileType><Empty></Empty></r>");
    const pt::ptree& r = tree.get_child("r");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "FileType", "false"), " true ");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "FileType.<xmlattr>.type", "Std1"), "Ext2");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "Empty", "x"), "");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "Missing", "dflt"), "dflt");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "FileType.<xmlattr>.kind", "Std1"), "Std1");
    EXPECT_EQ(RCNVClass::GetXmlStringValue(tree, "r.FileType.<xmlattr>.type", "Std1"), "Ext2");
    try {
        // An empty default marks the value as required, so a missing path throws and the message
        // names that path.
        RCNVClass::GetXmlStringValue(r, "Missing.Child", "");
        FAIL() << "a required value that is missing must fail";
    } catch (const RCNVClass::XmlValueError& e) {
        EXPECT_STREQ(e.what(), "XML element loading failed[tagName:Missing.Child]");
    }
    // A present element is returned even with an empty default.
    EXPECT_EQ(RCNVClass::GetXmlStringValue(r, "Empty", ""), "");
}

} // namespace xmltree_test
