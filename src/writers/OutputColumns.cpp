/*
 * Turns the column table into what a writer needs for one mode and one output. The table is
 * checked at compile time; writtenColumns then picks the columns that output carries and finds
 * each one's position in the query's rows. RowTexts keeps that selection and applies it to one row
 * after another, reusing its buffers. The German-name comparison lives here too, so that text and
 * GIS writers can share it.
 */
#include "writers/OutputColumns.h"

#include "db/Connection.h"
#include "platform/CodePage.h"
#include "writers/ValueText.h"

#include <stdexcept>

namespace brindle::writers {
namespace {

// The name check in isWellFormed walks this list, so an output flag missing here would have its
// column names go unchecked.
constexpr Output kOutputs[] = {kCsv, kShapefile, kGis, kDataDbf, kTaxaDbf};
constexpr preparation::OutputMode kModes[] = {preparation::OutputMode::Finest, preparation::OutputMode::Aggregated};

// What each format can hold: a width wherever a dBase table or the shapefile
// carries a column and nowhere else, only text in the shapefile's table, and
// names that stay apart once cut.
constexpr bool isWellFormed(std::span<const OutputColumn> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OutputColumn& column = table[i];
        const unsigned outputs = column.finest.outputs | column.aggregated.outputs;
        if ((column.dbfWidth > 0) != ((outputs & kDbase) != 0)) return false;
        if ((column.shapeWidth > 0) != ((outputs & kShapefile) != 0)) return false;
        if ((outputs & kShapefile) && column.type != ColumnType::Text) return false;
        // A rule flag must also be an output flag: writtenColumns skips a column its output does
        // not carry, so a stray one would never take effect.
        if ((column.finest.germanNameRuleIn & ~column.finest.outputs) ||
            (column.aggregated.germanNameRuleIn & ~column.aggregated.outputs))
            return false;
        // Names clash only within one file, hence the shared output bit in the same mode. They are
        // compared as nameIn gives them, after the dBase spelling and the cut.
        for (std::size_t j = 0; j < i; ++j)
            for (const preparation::OutputMode mode : kModes)
                for (const Output output : kOutputs)
                    if ((inMode(column, mode).outputs & inMode(table[j], mode).outputs & output) &&
                        nameIn(column, output) == nameIn(table[j], output))
                        return false;
    }
    return true;
}
static_assert(isWellFormed(kOutputColumns));

}  // namespace

bool repeatsLatinName(std::string_view germanName, std::string_view latinName, NameCodePage comparedIn) {
    if (comparedIn == NameCodePage::Oem) return platform::toOem(germanName) == platform::toOem(latinName);
    return germanName == latinName;
}

std::vector<WrittenColumn> writtenColumns(preparation::OutputMode mode, Output output, db::OutputLayout layout) {
    std::vector<WrittenColumn> written;
    for (const OutputColumn& column : kOutputColumns) {
        const ColumnInMode& part = inMode(column, mode);
        if (!(part.outputs & output)) continue;
        const int field = db::fieldOf(layout, part.source);
        const bool ruled = (part.germanNameRuleIn & output) != 0;
        // The Latin name is looked up in the query's layout, not among the columns chosen, so
        // DATA.DBF's lack of TAXNAME would not matter here.
        const int latinField = ruled ? db::fieldOf(layout, db::OutputSource::TaxonName) : -1;
        if (field < 0 || (ruled && latinField < 0))
            throw std::logic_error("the query lacks a column that " + std::string(column.name) + " needs");
        written.push_back({&column, field, latinField});
    }
    return written;
}

// The buffers are sized from columns_, which must therefore stay declared before them.
RowTexts::RowTexts(preparation::OutputMode mode, Output output, db::OutputLayout layout, NameCodePage comparedIn)
    : output_(output),
      columns_(writtenColumns(mode, output, layout)),
      comparedIn_(comparedIn),
      texts_(columns_.size()),
      scratch_(columns_.size()) {}

std::vector<std::string_view> RowTexts::names() const {
    std::vector<std::string_view> names;
    for (const WrittenColumn& written : columns_) names.push_back(nameIn(*written.column, output_));
    return names;
}

// Each column has its own scratch string, because its view may point into it until the whole row
// is written; latinScratch_ is needed only during one comparison and is shared.
std::span<const std::string_view> RowTexts::read(const db::RowSet& row) {
    std::string_view* text = texts_.data();
    std::string* scratch = scratch_.data();
    for (const WrittenColumn& written : columns_) {
        const db::Value& value = row.field(written.field);
        *text = written.column->type == ColumnType::Coordinate ? coordinateText(value, *scratch)
                                                               : valueText(value, *scratch);
        // A repeated name becomes an empty text but keeps its place, so texts stay aligned with
        // names(). For TAXNAME_D in CSV this happens in aggregated mode only; in finest mode
        // latinField is -1.
        if (written.latinField >= 0 &&
            repeatsLatinName(*text, valueText(row.field(written.latinField), latinScratch_), comparedIn_))
            *text = {};
        ++text;
        ++scratch;
    }
    return texts_;
}

}  // namespace brindle::writers
