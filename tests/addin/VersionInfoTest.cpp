// Version information read back from files: the add-in library's own block,
// files of every other kind, and blocks that are cut short or damaged.
#include "addin/AddinFixture.h"

#include "addin/VersionInfo.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>

namespace {

using namespace brindle::addin;
using brindle_test::ScratchFolder;
namespace fs = std::filesystem;

// Copies the object's bytes as they lie in memory, so T must be trivially copyable and numbers
// come out in the host's byte order; elfWithSection declares little-endian data, which fits a
// little-endian build machine.
template <typename T>
void append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A small 64-bit ELF file whose only section besides the names is sectionName with payload.
std::string elfWithSection(const std::string& sectionName, const std::string& payload) {
    // The length 11 is spelled out because the literal holds NULs that would otherwise end it:
    // byte 0 is the empty name, .shstrtab starts at 1 and sectionName at 11, the two offsets that
    // sh_name takes below.
    const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    const std::uint64_t payloadAt = sizeof(Elf64_Ehdr);
    const std::uint64_t namesAt = payloadAt + payload.size();
    // Rounds up to the next multiple of 8, the alignment of Elf64_Shdr: with an empty payload and
    // 25 bytes of names, 64 + 25 = 89 becomes 96.
    const std::uint64_t headersAt = (namesAt + names.size() + 7) / 8 * 8;

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shoff = headersAt;
    header.e_shentsize = sizeof(Elf64_Shdr);
    // Three section headers: the obligatory empty one at index 0, the name table at 1, which
    // e_shstrndx points to, and the payload's at 2. The append calls below must keep this order.
    header.e_shnum = 3;
    header.e_shstrndx = 1;

    Elf64_Shdr none{}, nameTable{}, section{};
    nameTable.sh_name = 1;
    nameTable.sh_type = SHT_STRTAB;
    nameTable.sh_offset = namesAt;
    nameTable.sh_size = names.size();
    section.sh_name = 11;
    section.sh_type = SHT_PROGBITS;
    section.sh_offset = payloadAt;
    section.sh_size = payload.size();

    std::string bytes;
    append(bytes, header);
    bytes += payload + names;
    // At most 7 zero bytes of padding, so that the headers start where e_shoff says.
    bytes.resize(headersAt, '\0');
    append(bytes, none);
    append(bytes, nameTable);
    append(bytes, section);
    return bytes;
}

std::string blockBytes(const VersionBlock& block) { return std::string(reinterpret_cast<const char*>(&block), sizeof block); }

}  // namespace

TEST(VersionInfo, TheAddinLibraryCarriesTheBuildsVersionAndMarksItselfSelfRegistering) {
    const std::string library = brindle_test::builtLibrary().string();
    EXPECT_EQ(GetFileVersionText(library), brindle_test::builtVersion());
    const std::vector<unsigned char> info = GetFileVersionInfo(library);
    EXPECT_EQ(GetFileVersionInfoSize(library), info.size());
    // An entry that is present with an empty value; an absent one is nullopt, which would not
    // equal the empty string.
    EXPECT_EQ(VersionEntry(info, "OleSelfRegister"), "");
    EXPECT_FALSE(VersionEntry(info, "Other").has_value());

    // binutils' copy of the section, byte for byte what we read.
    const ScratchFolder folder;
    // Without a second file name objcopy would rewrite the library in place, hence the copy in the
    // scratch folder.
    const auto dumped = brindle_test::runCommand("objcopy --dump-section brindle_version=" +
                                                 brindle_test::shellQuote((folder / "section").string()) + " " +
                                                 brindle_test::shellQuote(library) + " " +
                                                 brindle_test::shellQuote((folder / "copy").string()));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_EQ(brindle_test::readBytes(folder / "section"), std::string(info.begin(), info.end()));
}

TEST(VersionInfo, AFileWithoutAWholeBlockGivesXxxx) {
    const ScratchFolder folder;
    const VersionBlock good = makeVersionBlock(2, 5, 7, 11, {});
    VersionBlock unsigned_ = good;
    unsigned_.fixed.dwSignature = 0;
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    };
    // The whole block comes first to show that elfWithSection builds a readable file, so the
    // x.x.x.x of the later ELF cases comes from what was changed in them. The short claim
    // overwrites the block's first four bytes with 32 in little-endian order. In the cut to 200
    // bytes the 64-byte ELF header survives, but the three section headers of 64 bytes it points
    // to cannot all fit.
    const Case cases[] = {
        {"a whole block", elfWithSection(kVersionSection, blockBytes(good)), "2.5.7.11"},
        {"a block without its signature", elfWithSection(kVersionSection, blockBytes(unsigned_)), "x.x.x.x"},
        {"a block cut after 40 bytes", elfWithSection(kVersionSection, blockBytes(good).substr(0, 40)), "x.x.x.x"},
        {"a block claiming to be short", elfWithSection(kVersionSection, std::string("\x20\0\0\0", 4) + blockBytes(good).substr(4)),
         "x.x.x.x"},
        {"another section", elfWithSection("brindle_other", blockBytes(good)), "x.x.x.x"},
        {"an empty section", elfWithSection(kVersionSection, ""), "x.x.x.x"},
        {"a text file", "Brindle 2.5.7.11\n", "x.x.x.x"},
        {"an empty file", "", "x.x.x.x"},
        {"headers that point past the end", elfWithSection(kVersionSection, blockBytes(good)).substr(0, 200), "x.x.x.x"},
    };
    for (const Case& c : cases) {
        const auto file = folder / "file";
        folder.write("file", c.bytes);
        EXPECT_EQ(GetFileVersionText(file.string()), c.text) << c.what;
    }
    EXPECT_EQ(GetFileVersionText((folder / "missing.so").string()), "x.x.x.x");
    EXPECT_EQ(GetFileVersionText(""), "x.x.x.x");
    EXPECT_EQ(GetFileVersionText(folder.path().string()), "x.x.x.x");  // a folder
    // Another library of the build, without a block of its own.
    EXPECT_EQ(GetFileVersionText((fs::path(BRINDLE_ADDIN_DIR) / "libgeodll32.so").string()), "x.x.x.x");
}
