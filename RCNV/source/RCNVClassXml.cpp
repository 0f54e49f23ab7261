#include "RCNVClass.h"

#include <boost/property_tree/ptree.hpp>

std::string RCNVClass::GetXmlStringValue(const boost::property_tree::ptree& node, const std::string& path,
                                         const std::string& defaultValue) {
    if (boost::optional<const boost::property_tree::ptree&> child = node.get_child_optional(path))
        return child->data();
    // An empty default marks the value as required.
    if (defaultValue.empty())
        throw XmlValueError("XML element loading failed[tagName:" + path + "]");
    return defaultValue;
}
