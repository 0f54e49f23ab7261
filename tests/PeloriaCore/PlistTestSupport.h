// Property-list fixtures for the store tests: a private home and data folder per test, and
// property lists crafted and read back with libplist itself.
#pragma once

#include "TempDir.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace plisttest {

struct NodeFree {
    // Frees the node with its whole tree. A Node therefore holds a root, and items looked up in it
    // are valid only as long as it lives.
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

// A value of a crafted dictionary; a Node is adopted as it is (nested dictionaries, other types).
using Value = std::variant<int64_t, bool, std::string, double, std::shared_ptr<Node>>;
using Entries = std::vector<std::pair<std::string, Value>>;

inline plist_t MakeNode(const Value& value) {
    // The cast keeps the 64 bits, so -2 is stored as 18446744073709551614, and Integer's cast back
    // turns that into -2 again.
    if (const auto* number = std::get_if<int64_t>(&value))
        return plist_new_uint(static_cast<uint64_t>(*number));
    if (const auto* flag = std::get_if<bool>(&value))
        return plist_new_bool(*flag ? 1 : 0);
    if (const auto* text = std::get_if<std::string>(&value))
        return plist_new_string(text->c_str());
    if (const auto* real = std::get_if<double>(&value))
        return plist_new_real(*real);
    // The new parent takes ownership of what it is given, so it gets a copy, and the Node in the
    // value still frees its own tree.
    return plist_copy(std::get<std::shared_ptr<Node>>(value)->get());
}

// Returns a shared Node because that is also one of the Value alternatives, so a finished
// dictionary can be put as a value into another one. The dictionary owns the nodes made by
// MakeNode, and they are not freed separately.
inline std::shared_ptr<Node> Dict(const Entries& entries) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : entries)
        plist_dict_set_item(dict, key.c_str(), MakeNode(value));
    return std::make_shared<Node>(dict);
}

// The root stays with the caller; the text buffer is allocated by libplist and has to go back
// through its own free function. The folder must exist already, as the stream does not create it.
inline void WriteXml(const std::filesystem::path& path, plist_t root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(xml, length);
    plist_to_xml_free(xml);
}

inline void WritePlist(const std::filesystem::path& path, const Entries& entries) {
    // The temporary returned by Dict lives until the end of this statement, so the raw pointer
    // stays valid during the write.
    WriteXml(path, Dict(entries)->get());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's root dictionary, or null.
inline Node ReadPlist(const std::filesystem::path& path) {
    const std::string text = ReadText(path);
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    // Owned before the type is checked, so a root that is not a dictionary is freed on the early
    // return.
    Node node(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    return node;
}

// The result belongs to the dictionary and must not be freed. A null dictionary gives null, so the
// typed reads below return no value when ReadPlist failed, instead of crashing.
inline plist_t Item(plist_t dict, const std::string& key) {
    return dict == nullptr ? nullptr : plist_dict_get_item(dict, key.c_str());
}

// Typed reads: no value when the key is missing or holds another type.
inline std::optional<int64_t> Integer(plist_t dict, const std::string& key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_UINT)
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(item, &value);
    return static_cast<int64_t>(value);
}

inline std::optional<bool> Boolean(plist_t dict, const std::string& key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_BOOLEAN)
        return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(item, &value);
    return value != 0;
}

inline std::optional<std::string> String(plist_t dict, const std::string& key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    // libplist hands out a copy of the string, which is moved into a std::string and then freed
    // here.
    plist_get_string_val(item, &text);
    std::string result = text != nullptr ? text : "";
    free(text);
    return result;
}

inline std::vector<std::string> Keys(plist_t dict) {
    std::vector<std::string> keys;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        // A null key marks the end. The key is a copy to be freed, while the value still belongs
        // to the dictionary. The iterator itself is released with free after the loop.
        plist_dict_next_item(dict, iter, &key, &value);
        if (key == nullptr)
            break;
        keys.emplace_back(key);
        free(key);
    }
    free(iter);
    return keys;
}

// Points HOME and XDG_DATA_HOME at fresh folders for the test's lifetime.
class UserFolders : public ::testing::Test {
protected:
    // The old values are saved before they are overwritten. A derived fixture that has its own
    // SetUp must call this one first, so that the code under test does not see the real home. The
    // data folder is only named here, not created.
    void SetUp() override {
        Save("HOME", m_oldHome);
        Save("XDG_DATA_HOME", m_oldData);
        std::filesystem::create_directories(Home());
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_temp.Path() / "data").c_str(), 1);
    }
    void TearDown() override {
        Restore("HOME", m_oldHome);
        Restore("XDG_DATA_HOME", m_oldData);
    }

    std::filesystem::path Home() const { return m_temp.Path() / "home"; }
    std::filesystem::path Temp() const { return m_temp.Path(); }

private:
    // Copies the value, since a later setenv may invalidate the pointer from getenv. A variable
    // that is not set leaves the slot empty, and Restore then removes it again instead of setting
    // it to an empty string.
    static void Save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = getenv(name))
            slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }

    testsupport::TempDir m_temp;
    std::optional<std::string> m_oldHome;
    std::optional<std::string> m_oldData;
};

} // namespace plisttest
