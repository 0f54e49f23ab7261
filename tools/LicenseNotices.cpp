// Writes the licence notices of the libraries the application links: for each, the copyright
// holders and licence of its code as its package records them, then the texts of those licences,
// each full licence text once.
//   LicenseNotices <output> <doc folder> <common licences folder> <heading>=<package>...
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Field {
    // What follows the colon on the field's own line, trimmed; empty when the content starts on
    // the next line.
    std::string value;
    std::vector<std::string> lines; // continuation lines, one leading space removed, "." as ""
};
using Paragraph = std::map<std::string, Field>;

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // Some character other than blanks exists here, so find_last_not_of cannot return npos.
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Appends to lines. An empty file still succeeds with nothing added; false means the file did not
// open.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// The paragraphs of a machine-readable copyright file.
std::vector<Paragraph> Paragraphs(const std::vector<std::string>& lines) {
    // Starting with one empty paragraph keeps out.back() valid throughout. A new one is opened
    // only after a filled one, so runs of blank lines add nothing, and an unused last one is
    // dropped at the end.
    std::vector<Paragraph> out(1);
    Field* current = nullptr;
    for (const std::string& line : lines) {
        if (Trim(line).empty()) {
            if (!out.back().empty())
                out.emplace_back();
            // An indented line after a blank one must not be added to a field of the paragraph
            // before.
            current = nullptr;
        } else if (line[0] == '#') {
            // current is kept, so a field goes on after a comment line in its middle.
            continue;
        } else if (line[0] == ' ' || line[0] == '\t') {
            if (current) {
                // Only one leading character goes, so deeper indentation of a licence text
                // survives; a line " ." becomes an empty line.
                const std::string text = line.substr(1);
                current->lines.push_back(Trim(text) == "." ? std::string() : text);
            }
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            current = &out.back()[line.substr(0, colon)];
            current->value = Trim(line.substr(colon + 1));
        }
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

// Licence short names compare without regard to case.
bool SameName(const std::string& a, const std::string& b) {
    // The four-iterator form also compares lengths, so "GPL-2" and "GPL-2+" differ. The unsigned
    // char parameters keep tolower defined for bytes above 127.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

void AddName(std::vector<std::string>& names, const std::string& name) {
    // The first spelling met is kept, and names stay in the order they were found.
    if (!name.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); }))
        names.push_back(name);
}

// The licence names of a licence expression, such as "LGPL-3 or GPL-2" or "Apache-2.0 AND BSD-3-Clause".
std::vector<std::string> LicenceNames(const std::string& expression) {
    // Words gather in name until a comma or a conjunction ends it. "GPL-2+ with OpenSSL exception
    // or MIT" gathers "GPL-2+ with OpenSSL exception", which endName cuts to "GPL-2+", and then
    // "MIT".
    std::vector<std::string> names;
    std::string name;
    const auto endName = [&] {
        if (const auto with = name.find(" with "); with != std::string::npos)
            name = name.substr(0, with);
        AddName(names, name);
        name.clear();
    };
    // Commas get blanks around them so that the stream yields each as a word of its own: "MIT,
    // Zlib" is read as "MIT", "," and "Zlib".
    std::string spaced;
    for (const char c : expression)
        spaced += c == ',' ? std::string(" , ") : std::string(1, c);
    std::istringstream words(spaced);
    for (std::string word; words >> word;) {
        if (word == "," || (!name.empty() && (word == "and" || word == "or" || word == "AND" || word == "OR")))
            endName();
        else
            name += (name.empty() ? "" : " ") + word;
    }
    endName();
    return names;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Collects output in two places: m_text grows with each add() in call order, while m_common holds
// the shared licence texts by name, so that one used by several libraries appears once. Call
// text() after the last add().
class Notices {
public:
    explicit Notices(std::string commonFolder) : m_commonFolder(std::move(commonFolder)) {}

    // A library's notice and the licence texts its package carries; false when the package's
    // copyright file cannot be read.
    bool add(const std::string& heading, const std::string& copyrightPath) {
        std::vector<std::string> lines;
        if (!ReadLines(copyrightPath, lines))
            return false;
        m_text += "==== " + heading + " ====\n\n";
        // A first line beginning with "Format:" marks the machine-readable form; anything else, an
        // empty file included, is copied as free text.
        if (lines.empty() || lines[0].rfind("Format:", 0) != 0) {
            // A free-form file: its statement from the first copyright line on.
            const auto from = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& l) { return l.rfind("Copyright", 0) == 0; });
            const std::vector<std::string> statement(from == lines.end() ? lines.begin() : from, lines.end());
            const std::string text = Joined(statement);
            m_text += text + "\n";
            noteCommonReferences(text);
            return true;
        }
        const std::vector<Paragraph> paragraphs = Paragraphs(lines);
        std::vector<std::string> holders;
        std::string licence;
        const Field* inlineText = nullptr;
        const auto whole = std::find_if(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) {
            const auto files = p.find("Files");
            return files != p.end() && files->second.value == "*";
        });
        // Adds the field's first line and its continuation lines as separate holders, skipping
        // blanks and exact repeats. It can run over several paragraphs, since holders lives
        // outside it.
        auto takeHolders = [&](const Paragraph& p) {
            const auto copyright = p.find("Copyright");
            if (copyright == p.end())
                return;
            std::vector<std::string> all{copyright->second.value};
            all.insert(all.end(), copyright->second.lines.begin(), copyright->second.lines.end());
            for (const std::string& line : all)
                if (const std::string holder = Trim(line);
                    !holder.empty() && std::find(holders.begin(), holders.end(), holder) == holders.end())
                    holders.push_back(holder);
        };
        if (whole != paragraphs.end()) {
            takeHolders(*whole);
            if (const auto field = whole->find("License"); field != whole->end()) {
                licence = field->second.value;
                // Licence text given right in the Files paragraph is remembered as a fallback for
                // when no separate License paragraph has it.
                if (!field->second.lines.empty())
                    inlineText = &field->second;
            }
        } else {
            // No paragraph covers every file: the holders and licences of all of them.
            std::vector<std::string> names;
            for (const Paragraph& p : paragraphs) {
                if (!p.count("Files"))
                    continue;
                takeHolders(p);
                if (const auto field = p.find("License"); field != p.end())
                    for (const std::string& name : LicenceNames(field->second.value))
                        AddName(names, name);
            }
            // Joined with " and " so that LicenceNames below splits the expression into the same
            // names again: "MIT" and "GPL-2+" give "MIT and GPL-2+".
            for (const std::string& name : names)
                licence += (licence.empty() ? "" : " and ") + name;
        }
        for (std::size_t i = 0; i < holders.size(); ++i)
            m_text += (i == 0 ? "Copyright: " : "           ") + holders[i] + "\n";
        m_text += "License: " + licence + "\n\n";
        for (const std::string& name : LicenceNames(licence)) {
            const Field* text = standalone(paragraphs, name);
            // Inline text serves only an expression with a single name; with several it could not
            // be told which of them it belongs to.
            if (!text && inlineText && LicenceNames(licence).size() == 1)
                text = inlineText;
            // A full text is printed under this library, and the common licences it mentions are
            // added at the end. A mere pointer, or no text, leads to the common file of that name;
            // if there is none, the references in the pointer are followed instead.
            if (text && !pointsOnlyToCommon(*text)) {
                const std::string body = Joined(text->lines);
                m_text += "---- " + name + " ----\n\n" + body + "\n";
                noteCommonReferences(body);
            } else if (!noteCommon(name) && text) {
                noteCommonReferences(Joined(text->lines));
            }
        }
        return true;
    }

    std::string text() const {
        std::string out = m_text;
        if (!m_common.empty())
            out += "==== Licence texts ====\n\n";
        // The map iterates in name order, so this section does not depend on the order of the
        // libraries.
        for (const auto& [name, body] : m_common)
            out += "---- " + name + " ----\n\n" + body + "\n";
        return out;
    }

private:
    // Finds the License paragraph without a Files field that carries the text for a name. The
    // result points into paragraphs and is valid only as long as that vector is.
    static const Field* standalone(const std::vector<Paragraph>& paragraphs, const std::string& name) {
        for (const Paragraph& p : paragraphs) {
            const auto field = p.find("License");
            if (!p.count("Files") && field != p.end() && SameName(field->second.value, name) &&
                !field->second.lines.empty())
                return &field->second;
        }
        return nullptr;
    }

    // A text that only says where the system keeps the licence is replaced by that licence.
    static bool pointsOnlyToCommon(const Field& text) {
        // The length limit tells a short notice from a full licence that happens to mention the
        // folder: at 20 lines or more the text counts as complete and is printed itself.
        return Joined(text.lines).find("/usr/share/common-licenses/") != std::string::npos && text.lines.size() < 20;
    }

    // Returns true when the text is in m_common, whether added now or earlier. The name is a copy
    // because a final "+" is cut: "GPL-2+" and "GPL-2" share the file and the entry "GPL-2".
    bool noteCommon(std::string name) {
        if (!name.empty() && name.back() == '+')
            name.pop_back();
        std::vector<std::string> lines;
        // Checked before reading, so each text is stored once however often it is referred to.
        if (m_common.count(name))
            return true;
        if (!ReadLines(m_commonFolder + "/" + name, lines))
            return false;
        m_common[name] = Joined(lines);
        // The lesser licence is a set of permissions added to the general one it builds on.
        if (name == "LGPL-3")
            noteCommon("GPL-3");
        return true;
    }

    void noteCommonReferences(const std::string& text) {
        static const std::string folder = "/usr/share/common-licenses/";
        const auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-'; };
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
            at += folder.size();
            // For ".../common-licenses/GPL-2." the scan takes "GPL-2." and the loop below cuts it
            // to "GPL-2". A name without a file in the common folder adds nothing.
            size_t end = at;
            while (end < text.size() && inName(text[end]))
                ++end;
            // A full stop or a dash that ends a sentence is not part of the name.
            while (end > at && (text[end - 1] == '.' || text[end - 1] == '-'))
                --end;
            if (end > at)
                noteCommon(text.substr(at, end - at));
        }
    }

    std::string m_commonFolder;
    std::string m_text;
    std::map<std::string, std::string> m_common;
};

} // namespace

int main(int argc, char** argv) {
    // Five counts the program name, the three paths and at least one library entry.
    if (argc < 5) {
        std::cerr << "usage: LicenseNotices <output> <doc folder> <common licences folder> <heading>=<package>...\n";
        return 2;
    }
    Notices notices(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const std::string entry = argv[i];
        const auto equals = entry.find('=');
        if (equals == std::string::npos) {
            std::cerr << "LicenseNotices: no package in " << entry << "\n";
            return 2;
        }
        const std::string path = std::string(argv[2]) + "/" + entry.substr(equals + 1) + "/copyright";
        if (!notices.add(entry.substr(0, equals), path)) {
            std::cerr << "LicenseNotices: cannot read " << path << "\n";
            return 1;
        }
    }
    // Opened only after every package was read, so an earlier failure leaves an existing output
    // file as it was.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << notices.text();
    return out.good() ? 0 : 1;
}
