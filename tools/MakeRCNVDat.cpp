// Writes the scrambled capability file "RCNV.DAT" from a plain "ConversionCaps.XML".
//
//   MakeRCNVDat <ConversionCaps.XML> <RCNV.DAT> [--random <hex>] [--time <seconds>]
//
// The random value mixed into every block is drawn afresh unless given; the time value defaults
// to now. The input must be a well-formed capability document; the output is checked by
// descrambling it again before it replaces an existing file.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <boost/property_tree/xml_parser.hpp>

#include "FileContents.h"
#include "RCNVScramble.h"
#include "XmlTreeReader.h"

namespace {

// Returns the exit code for wrong arguments, so that main can return the call directly; 2 stands
// for an unusable input and 3 for a failed output.
int Usage() {
    std::fprintf(stderr,
                 "usage: MakeRCNVDat <ConversionCaps.XML> <RCNV.DAT> [--random <hex>] [--time <seconds>]\n");
    return 1;
}

bool ParseNumber(std::string_view text, int base, std::uint64_t& value) {
    // from_chars does not accept a "0x" prefix itself.
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be one number that fits 64 bits: "12x", a bare "0x" and an overflow are
    // all refused.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool WriteReplacing(const std::filesystem::path& target, const std::vector<unsigned char>& data) {
    // The temporary file lies beside the target ("RCNV.DAT.tmp"), so the rename stays within one
    // file system and readers never meet a half-written target.
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing before the test brings out write errors still held in the buffer; the scope
        // then closes the file before the rename.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        // Reusing error is fine here, as the failure is already decided and false is returned
        // either way.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string input = argv[1];
    const std::filesystem::path output = argv[2];

    std::random_device device;
    // One draw gives 32 bits, so two fill the upper and lower halves.
    std::uint64_t random = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    std::uint64_t time = static_cast<std::uint64_t>(std::time(nullptr));
    for (int i = 3; i < argc; ++i) {
        std::string_view option = argv[i];
        // Options come in pairs, so one without a value is a usage error. An unknown name or a bad
        // number falls through both tests to the same end.
        if (i + 1 >= argc)
            return Usage();
        std::string_view value = argv[++i];
        if (option == "--random" && ParseNumber(value, 16, random))
            continue;
        if (option == "--time" && ParseNumber(value, 10, time))
            continue;
        return Usage();
    }

    std::string text;
    if (ReadFileContents(input, RCNVScramble::kMaxFileSize, text) != FileContentsResult::Ok) {
        std::fprintf(stderr, "MakeRCNVDat: cannot read %s\n", input.c_str());
        return 2;
    }
    try {
        boost::property_tree::ptree tree;
        ReadXmlText(text, tree);
        // get_child throws when the path is absent, so a missing section ends in the same handler
        // as malformed XML.
        tree.get_child("ConversionCaps.Compatibilitys");
        tree.get_child("ConversionCaps.PropertyGroups");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeRCNVDat: %s is no capability document: %s\n", input.c_str(), e.what());
        return 2;
    }

    std::vector<unsigned char> file = RCNVScramble::Scramble(text, random, time);
    RCNVScramble::Header header;
    // Descrambling uses the random value read back from the header, not the local one, so the
    // header is checked along with the text.
    if (!RCNVScramble::ReadHeader(file.data(), file.size(), header) ||
        RCNVScramble::Descramble(file.data() + RCNVScramble::kHeaderSize,
                                 file.size() - RCNVScramble::kHeaderSize, header.random) != text) {
        std::fprintf(stderr, "MakeRCNVDat: the scrambled text does not read back\n");
        return 3;
    }
    if (!WriteReplacing(output, file)) {
        std::fprintf(stderr, "MakeRCNVDat: cannot write %s\n", output.string().c_str());
        return 3;
    }
    return 0;
}
