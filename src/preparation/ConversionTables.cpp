// The built-in conversion tables. Each is one block of rows repeated for the
// quadrant digits 1 to 4, the quadrant digit written in front of both sides.
#include "preparation/ConversionTables.h"

#include <utility>

namespace brindle::preparation {

namespace {

using Block = std::vector<std::pair<const char*, const char*>>;

// Appends without looking for duplicates. For quadrant '2' the block row 13 -> 21 becomes 213 ->
// 221.
void addQuadrant(ConversionTable& table, char quadrant, const Block& block) {
    for (const auto& [from, to] : block)
        table.push_back({std::string(1, quadrant) + from, std::string(1, quadrant) + to});
}

ConversionTable quadrantMajor(const Block& block) {
    ConversionTable table;
    for (char q = '1'; q <= '4'; ++q) addQuadrant(table, q, block);
    return table;
}

// The two-digit block gives 4 x 4 = 16 rows and the three-digit one 16 x 4 = 64.
const Block kQyxTwoDigit = {{"1", "11"}, {"2", "14"}, {"3", "31"}, {"4", "34"}};
const Block kQyxThreeDigit = {
    {"11", "11"}, {"12", "12"}, {"13", "21"}, {"14", "22"},
    {"21", "14"}, {"22", "15"}, {"23", "24"}, {"24", "25"},
    {"31", "21"}, {"32", "22"}, {"33", "31"}, {"34", "32"},
    {"41", "24"}, {"42", "25"}, {"43", "34"}, {"44", "35"}};

// Not reversible: 12 and 13 both become 12, and no row yields 14, 24, 31 or 41.
const Block kQqqBlock = {
    {"11", "11"}, {"12", "12"}, {"13", "12"}, {"14", "21"}, {"15", "22"},
    {"21", "13"}, {"22", "32"}, {"23", "32"}, {"24", "23"}, {"25", "42"},
    {"31", "33"}, {"32", "34"}, {"33", "34"}, {"34", "43"}, {"35", "44"}};

// The right side is the first digit of the kQqqBlock entry with the same left side: 25 gives 42
// there and 4 here. A change to one block must be carried into the other.
const Block kQqBlock = {
    {"11", "1"}, {"12", "1"}, {"13", "1"}, {"14", "2"}, {"15", "2"},
    {"21", "1"}, {"22", "3"}, {"23", "3"}, {"24", "2"}, {"25", "4"},
    {"31", "3"}, {"32", "3"}, {"33", "3"}, {"34", "4"}, {"35", "4"}};

}  // namespace

const ConversionTable& ConversionTableMTBQYX() {
    static const ConversionTable table = [] {
        ConversionTable t = quadrantMajor(kQyxTwoDigit);
        // A second pass over all quadrants, because one pass with both blocks would mix two-digit
        // and three-digit rows within each quadrant.
        for (const auto& row : quadrantMajor(kQyxThreeDigit)) t.push_back(row);
        return t;
    }();
    return table;
}

const ConversionTable& ConversionTableMTBQQQ() {
    static const ConversionTable table = quadrantMajor(kQqqBlock);
    return table;
}

const ConversionTable& ConversionTableMTBQQ() {
    static const ConversionTable table = quadrantMajor(kQqBlock);
    return table;
}

}  // namespace brindle::preparation
