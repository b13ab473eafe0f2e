// Numbers put into file buffers in a fixed byte order, whatever the machine's own:
// dBase headers are little-endian; shapefiles mix big-endian lengths and record
// numbers with little-endian types and coordinates.
#pragma once

#include <bit>
#include <cstdint>

namespace brindle::shapefile {

inline void PutLe16(char* at, std::uint16_t value) {
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

inline void PutLe32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutBe32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The IEEE 754 double's bits, least significant byte first.
inline void PutLeDouble(char* at, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace brindle::shapefile
