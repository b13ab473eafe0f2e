// Reading the version block back: the ELF file's section headers give the
// section; every offset is checked against the file before it is used.
#include "addin/VersionInfo.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace brindle::addin {
namespace {

// A byte range in the file; findSection hands one out only after checking that it lies within the
// file.
struct Section {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Reads size bytes at offset; false when the file is shorter.
bool readAt(std::ifstream& in, std::uint64_t offset, void* into, std::uint64_t size) {
    // An earlier read past the end leaves the stream failed, and seekg would then do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    return in && static_cast<std::uint64_t>(in.gcount()) == size;
}

// Finds kVersionSection by name through the section header table. One template serves both ELF
// classes, whose headers share field names but differ in field widths; offsets and counts are
// widened to 64 bits before use.
template <typename Ehdr, typename Shdr>
std::optional<Section> findSection(std::ifstream& in, std::uint64_t fileSize) {
    Ehdr header;
    // The table is indexed in steps of sizeof(Shdr), so the file's own entry size must agree. An
    // e_shoff of 0 means there is no section table.
    if (!readAt(in, 0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr) || header.e_shoff == 0)
        return std::nullopt;
    const auto sectionHeader = [&](std::uint64_t index) -> std::optional<Shdr> {
        Shdr section;
        if (!readAt(in, header.e_shoff + index * sizeof(Shdr), &section, sizeof section)) return std::nullopt;
        return section;
    };
    // Very many sections keep their count and the names' index in section 0.
    std::uint64_t count = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const auto first = sectionHeader(0);
        if (!first) return std::nullopt;
        if (count == 0) count = first->sh_size;
        if (namesIndex == SHN_XINDEX) namesIndex = first->sh_link;
    }
    // Limits the loop below to as many headers as the file could hold: with 64-byte headers, a
    // file of 6400 bytes allows at most 100.
    if (count > fileSize / sizeof(Shdr) || namesIndex >= count) return std::nullopt;
    const auto names = sectionHeader(namesIndex);
    // Comparing the size with what remains after the offset avoids a sum that could overflow, and
    // the offset test before it keeps the subtraction from wrapping. In a file of 1000 bytes,
    // offset 900 with size 200 fails because 200 exceeds 100. This also bounds the allocation
    // below.
    if (!names || names->sh_offset > fileSize || names->sh_size > fileSize - names->sh_offset) return std::nullopt;
    std::string nameTable(names->sh_size, '\0');
    if (!readAt(in, names->sh_offset, nameTable.data(), nameTable.size())) return std::nullopt;

    // Section 0 is reserved by the ELF format and never names a real section.
    for (std::uint64_t i = 1; i < count; ++i) {
        const auto section = sectionHeader(i);
        if (!section) return std::nullopt;
        // The name offset must fall inside the table before it serves as a pointer; the string's
        // own terminator then stops strcmp. A NOBITS section has no bytes in the file to read.
        if (section->sh_name >= nameTable.size() || section->sh_type == SHT_NOBITS) continue;
        if (std::strcmp(nameTable.c_str() + section->sh_name, kVersionSection) != 0) continue;
        if (section->sh_offset > fileSize || section->sh_size > fileSize - section->sh_offset) return std::nullopt;
        return Section{section->sh_offset, section->sh_size};
    }
    return std::nullopt;
}

// The version section of an ELF file of this machine's byte order.
std::optional<Section> versionSection(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end <= 0) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(end);
    unsigned char ident[EI_NIDENT];
    if (!readAt(in, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
    const unsigned char nativeOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    // Header fields are used as read, without byte swapping, so a file of the other order would
    // give wrong offsets.
    if (ident[EI_DATA] != nativeOrder) return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64) return findSection<Elf64_Ehdr, Elf64_Shdr>(in, fileSize);
    if (ident[EI_CLASS] == ELFCLASS32) return findSection<Elf32_Ehdr, Elf32_Shdr>(in, fileSize);
    return std::nullopt;
}

// The block's bytes after its size field, as far as the block and the data reach.
std::pair<const unsigned char*, std::size_t> blockBody(const std::vector<unsigned char>& info) {
    std::uint32_t size = 0;
    if (info.size() < sizeof size) return {nullptr, 0};
    std::memcpy(&size, info.data(), sizeof size);
    // The smaller of the two sizes wins: a block stating 116 bytes in a section of 120 gives a
    // body of 112, while a truncated section cuts the body short.
    const std::size_t reach = std::min<std::size_t>(size, info.size());
    if (reach < sizeof size) return {nullptr, 0};
    return {info.data() + sizeof size, reach - sizeof size};
}

}  // namespace

std::uint32_t GetFileVersionInfoSize(const std::string& file) {
    if (file.empty()) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    const auto section = versionSection(in);
    return section ? static_cast<std::uint32_t>(std::min<std::uint64_t>(section->size, UINT32_MAX)) : 0;
}

std::vector<unsigned char> GetFileVersionInfo(const std::string& file) {
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const auto section = versionSection(in);
    if (!section) return {};
    std::vector<unsigned char> info(section->size);
    if (!readAt(in, section->offset, info.data(), info.size())) return {};
    return info;
}

// On success value points into info, so it is usable only while info lives unchanged. On failure
// it is null and length 0, provided both pointers were given.
bool VerQueryValue(const std::vector<unsigned char>& info, std::string_view subBlock, const void** value,
                   std::uint32_t* length) {
    if (value == nullptr || length == nullptr) return false;
    *value = nullptr;
    *length = 0;
    const auto [body, bodySize] = blockBody(info);
    if (body == nullptr) return false;
    if (subBlock != "\\") return false;
    *value = body;
    *length = static_cast<std::uint32_t>(std::min(bodySize, sizeof(VS_FIXEDFILEINFO)));
    return true;
}

// Walks the name and value pairs behind the fixed information. The result is a copy, independent
// of info.
std::optional<std::string> VersionEntry(const std::vector<unsigned char>& info, std::string_view name) {
    const auto [body, bodySize] = blockBody(info);
    if (body == nullptr || bodySize <= sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
    std::string_view rest(reinterpret_cast<const char*>(body) + sizeof(VS_FIXEDFILEINFO),
                          bodySize - sizeof(VS_FIXEDFILEINFO));
    while (!rest.empty()) {
        const std::size_t nameEnd = rest.find('\0');
        // An empty name is the end mark; a name or value without its terminator also ends the
        // search, so a cut-off entry is not returned.
        if (nameEnd == 0 || nameEnd == std::string_view::npos) return std::nullopt;
        const std::size_t valueEnd = rest.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos) return std::nullopt;
        // For an entry Name with value 1.2, nameEnd is 4 and valueEnd 8: the value is the 3
        // characters from position 5, and the next entry starts at 9.
        if (rest.substr(0, nameEnd) == name) return std::string(rest.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        rest.remove_prefix(valueEnd + 1);
    }
    return std::nullopt;
}

std::string GetFileVersionText(const std::string& file) {
    if (file.empty() || GetFileVersionInfoSize(file) == 0) return kUnknownVersion;
    const std::vector<unsigned char> info = GetFileVersionInfo(file);
    const void* value = nullptr;
    std::uint32_t length = 0;
    // The length test must come before the memcpy, which reads a whole structure. A failed second
    // read of the file leaves info empty and ends here too.
    if (!VerQueryValue(info, "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return kUnknownVersion;
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    if (fixed.dwSignature != kFixedFileInfoSignature) return kUnknownVersion;
    // Each word holds two numbers, the high half first: 0x00020005 gives 2.5.
    return std::to_string(fixed.dwFileVersionMS >> 16) + "." + std::to_string(fixed.dwFileVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.dwFileVersionLS >> 16) + "." + std::to_string(fixed.dwFileVersionLS & 0xFFFF);
}

}  // namespace brindle::addin
