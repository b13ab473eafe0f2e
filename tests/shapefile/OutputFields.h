// The attribute fields of the finest shape output (the aggregated output has the
// first 9), for the tests and benchmarks that write tables of that shape.
#pragma once

#include "shapefile/DataFields.h"

#include <cstdint>
#include <span>

namespace brindle::shapefile::test {

struct FieldSpec {
    const char* name;
    std::uint8_t code;
    std::uint16_t width;  // 0: the type's default
};

inline constexpr FieldSpec kOutputFields[] = {
    {"ID", FieldTypes::ftInteger, 0},  {"TLI_KEY", FieldTypes::ftString, 16},
    {"TAXNAME", FieldTypes::ftString, 200}, {"TAXNAME_D", FieldTypes::ftString, 200},
    {"AUTOR", FieldTypes::ftString, 100}, {"MTBQ", FieldTypes::ftString, 8},
    {"QUTPUTSYS", FieldTypes::ftString, 4}, {"STATUS", FieldTypes::ftString, 1},
    {"RAST_UN", FieldTypes::ftString, 4}, {"FE_U", FieldTypes::ftString, 1},
    {"FE_H", FieldTypes::ftString, 1},  {"USR", FieldTypes::ftString, 4},
    {"SAMPLE_KEY", FieldTypes::ftString, 16},
};

inline void DefineFields(TSVODataFields& fields, std::span<const FieldSpec> specs) {
    for (const auto& spec : specs) {
        auto& field = fields.AddField();
        field.SetName(spec.name);
        field.SetFieldType(spec.code);
        if (spec.width != 0) field.SetWidth(spec.width);
    }
}

}  // namespace brindle::shapefile::test
