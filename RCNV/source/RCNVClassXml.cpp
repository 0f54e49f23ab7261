/*
 * Reads typed values out of a property tree by path and turns numbers back into XML text. Each
 * getter takes a default that also says whether the element is required: an empty string for text,
 * kXmlRequired for numbers. A missing required element throws XmlValueError, while a missing
 * optional one yields the default. Text that cannot be converted follows the same rule in the
 * plain number and name getters, but the color temperature getter throws for it even when a
 * default is given.
 */
#include "RCNVClass.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <boost/property_tree/ptree.hpp>

namespace {

using boost::property_tree::ptree;

// A fixed set of characters, so unlike std::isspace the answer does not depend on the locale.
bool XmlIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text as a whole signed decimal number with optional blanks around it.
bool ParseWholeNumber(const std::string& text, long& value) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && XmlIsBlank(text[begin]))
        ++begin;
    while (end > begin && XmlIsBlank(text[end - 1]))
        --end;
    // std::from_chars accepts a minus but no plus, so one plus is skipped here. "+5" becomes 5,
    // while "+-5" keeps its plus and is refused, as is a plus standing alone.
    if (begin < end && text[begin] == '+' && end - begin > 1 && text[begin + 1] != '-')
        ++begin;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    long parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed, 10);
    // The conversion must use up everything between the blanks: "12" passes, "12a" stops at the
    // letter and fails. On failure value is left untouched.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

// Like the standard text-to-integer conversion: leading blanks and a sign, then digits up to the
// first other character. False without a digit or beyond the 32-bit range.
bool ParseLeadingNumber(const std::string& text, long& value) {
    size_t i = 0;
    while (i < text.size() && XmlIsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digits = i;
    int64_t magnitude = 0;
    // One more than the largest 32-bit number, because the magnitude is collected without its sign
    // and -2147483648 must fit.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked after each digit, so however long the text is, the 64-bit magnitude cannot
        // overflow.
        if (magnitude > kLimit)
            return false;
    }
    // A magnitude of exactly 2147483648 is valid only with a minus sign. Comparing i with digits
    // catches a text without any digit, such as "-" or "K".
    if (i == digits || (!negative && magnitude == kLimit))
        return false;
    value = static_cast<long>(negative ? -magnitude : magnitude);
    return true;
}

// Marked noreturn, so a caller's code after the call runs only when the value was not missing.
[[noreturn]] void ThrowMissing(const std::string& path) {
    throw RCNVClass::XmlValueError("XML element loading failed[tagName:" + path + "]");
}

[[noreturn]] void ThrowNotConverted(const std::string& path, const std::string& text) {
    throw RCNVClass::XmlValueError("XML parameter can not be converted[tagName:" + path +
                                   ", tagValue:" + text + "]");
}

} // namespace

std::string RCNVClass::GetXmlStringValue(const ptree& node, const std::string& path,
                                         const std::string& defaultValue) {
    // Only the element's absence counts as missing. An element that is present but empty returns
    // an empty string, even when the value is required.
    if (boost::optional<const ptree&> child = node.get_child_optional(path))
        return child->data();
    // An empty default marks the value as required.
    if (defaultValue.empty())
        ThrowMissing(path);
    return defaultValue;
}

// Since kXmlRequired is the marker, it cannot serve as an ordinary default.
long RCNVClass::GetXmlLongValue(const ptree& node, const std::string& path, long defaultValue) {
    boost::optional<const ptree&> child = node.get_child_optional(path);
    if (!child) {
        if (defaultValue == kXmlRequired)
            ThrowMissing(path);
        return defaultValue;
    }
    long value = 0;
    if (ParseWholeNumber(child->data(), value))
        return value;
    // With an optional value, unreadable text is replaced by the default without any sign to the
    // caller.
    if (defaultValue == kXmlRequired)
        ThrowNotConverted(path, child->data());
    return defaultValue;
}

// Same pattern as GetXmlLongValue, but the text is a name looked up in the map; a plain number is
// accepted only if the map has it as a name.
long RCNVClass::GetXmlParamValue(const ptree& node, const std::string& path, const RCNVMapping::NameMap& map,
                                 long defaultValue) {
    boost::optional<const ptree&> child = node.get_child_optional(path);
    if (!child) {
        if (defaultValue == kXmlRequired)
            ThrowMissing(path);
        return defaultValue;
    }
    if (std::optional<std::int64_t> value = RCNVMapping::ValueOfName(map, child->data()))
        return static_cast<long>(*value);
    if (defaultValue == kXmlRequired)
        ThrowNotConverted(path, child->data());
    return defaultValue;
}

// Tries the map's names first, then a number followed by K or k: "5600K" gives 5600.
long RCNVClass::GetXmlColorTempValue(const ptree& node, const std::string& path,
                                     const RCNVMapping::NameMap& map, long defaultValue) {
    boost::optional<const ptree&> child = node.get_child_optional(path);
    if (!child) {
        if (defaultValue == kXmlRequired)
            ThrowMissing(path);
        return defaultValue;
    }
    const std::string& text = child->data();
    if (std::optional<std::int64_t> value = RCNVMapping::ValueOfName(map, text))
        return static_cast<long>(*value);
    // The shortest valid form is one digit and the K. This also keeps back() and the substring
    // below away from an empty text.
    if (text.size() < 2)
        throw XmlValueError("XML size error");
    if (text.back() != 'k' && text.back() != 'K')
        throw XmlValueError("XML keyword error");
    long value = 0;
    // The number ends at its first non-digit, so "56x0K" is read as 56 and not refused.
    if (!ParseLeadingNumber(text.substr(0, text.size() - 1), value))
        throw XmlValueError("XML change error");
    return value;
}

// A value that has no name in the map gives the fallback, so the caller chooses what gets written
// for unknown numbers.
std::string RCNVClass::GetXmlValueFromParam(long value, const RCNVMapping::ReverseMap& map,
                                            const std::string& fallback) {
    std::optional<std::string> name = RCNVMapping::NameOfValue(map, value);
    return name ? *name : fallback;
}

// Writes the form that GetXmlColorTempValue reads: 5600 becomes "5600K". It does not consult a
// name map, so values that have a name must be handled by the caller.
std::string RCNVClass::GetXmlColorTempFromParam(long value) {
    return std::to_string(value) + "K";
}
