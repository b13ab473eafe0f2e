// Version information of a library file. The add-in library carries a
// fixed-size version block in an ELF section of its own: the fixed file
// information (file version as four 16-bit numbers) and a few named entries.
// Reading it back from any file gives "x.x.x.x" when the file has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::addin {

// The section that holds the block.
inline constexpr const char* kVersionSection = "brindle_version";
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
// What GetFileVersionText gives for a file without version information.
inline constexpr const char* kUnknownVersion = "x.x.x.x";

struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature = kFixedFileInfoSignature;
    std::uint32_t dwStrucVersion = 0x00010000;
    std::uint32_t dwFileVersionMS = 0;  // major << 16 | minor
    std::uint32_t dwFileVersionLS = 0;  // release << 16 | build
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0x3F;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 2;  // a library
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The whole block as it lies in the section.
struct VersionBlock {
    std::uint32_t size = sizeof(VersionBlock);
    VS_FIXEDFILEINFO fixed;
    // "name\0value\0" pairs, ended by an empty name.
    char entries[60] = {};
};

constexpr VersionBlock makeVersionBlock(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                                        std::uint16_t build, std::string_view entries) {
    VersionBlock block;
    block.fixed.dwFileVersionMS = block.fixed.dwProductVersionMS = std::uint32_t{major} << 16 | minor;
    block.fixed.dwFileVersionLS = block.fixed.dwProductVersionLS = std::uint32_t{release} << 16 | build;
    for (std::size_t i = 0; i < entries.size() && i + 1 < sizeof block.entries; ++i) block.entries[i] = entries[i];
    return block;
}

// The size of the file's version information; 0 when it has none or cannot be read.
std::uint32_t GetFileVersionInfoSize(const std::string& file);
// The file's version information; empty when it has none.
std::vector<unsigned char> GetFileVersionInfo(const std::string& file);
// The root block "\\" answers the fixed file information and its length in
// bytes, which may be short of a whole VS_FIXEDFILEINFO. False for any other
// block or information without a block.
bool VerQueryValue(const std::vector<unsigned char>& info, std::string_view subBlock, const void** value,
                   std::uint32_t* length);
// An entry's value; empty when the information lacks it.
std::optional<std::string> VersionEntry(const std::vector<unsigned char>& info, std::string_view name);

// "major.minor.release.build" of the file version; "x.x.x.x" for an empty
// name, a file without version information, or one whose fixed information
// is short or lacks its signature.
std::string GetFileVersionText(const std::string& file);

}  // namespace brindle::addin
