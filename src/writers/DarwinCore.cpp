// The Darwin Core terms and values; see DarwinCore.h.
#include "writers/DarwinCore.h"

#include "platform/TextCompare.h"
#include "preparation/GridSystem.h"
#include "shapefile/DateNumbers.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace brindle::writers {
namespace {

using preparation::OutputMode;
using shapefile::CivilDate;

// The table lists every term once, in the enum's order, so a term's value is
// found by its number.
constexpr bool isInTermOrder() {
    for (std::size_t i = 0; i < kDwcTerms.size(); ++i)
        if (static_cast<std::size_t>(kDwcTerms[i].term) != i) return false;
    // The identifier must stay first and be present in both modes, because dwcMetaXml declares
    // column 0 as the record's id. Moving it in the table stops the build here.
    return kDwcTerms[0].term == DwcTerm::OccurrenceId && kDwcTerms[0].finest && kDwcTerms[0].aggregated;
}
static_assert(isInTermOrder());

// The data file has no quoting, so a tab or line break inside a value would shift the columns or
// split the record. Each such character becomes one blank: a CR LF pair leaves two.
void appendCleaned(std::string& line, std::string_view value) {
    for (const char c : value) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

// A missing day number stays missing, so callers test the result before they use the date or the
// number behind it.
std::optional<CivilDate> dateOf(std::optional<double> day) {
    if (!day) return std::nullopt;
    return shapefile::DateOf(*day);
}

// Zero-padded to the four digits ISO 8601 wants: 987 becomes "0987".
std::string yearText(int year) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", year);
    return text;
}
std::string monthText(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
    return text;
}
std::string dayText(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

bool startsYear(const CivilDate& date) { return date.month == 1 && date.day == 1; }
bool endsYear(const CivilDate& date) { return date.month == 12 && date.day == 31; }
// Asks the calendar for the month's last day, so leap years count: 28 February ends the month in
// 1999 but not in 2000, where the 29th does.
bool endsMonth(const CivilDate& date) {
    using namespace std::chrono;
    const year_month_day_last last{year{date.year}, month_day_last{month{static_cast<unsigned>(date.month)}}};
    return static_cast<unsigned>(date.day) == static_cast<unsigned>(last.day());
}

// Looks at each source character once, so the "&" of an entity it has just written is not escaped
// again. Apostrophes pass unchanged; an attribute filled from here must therefore stand in double
// quotes.
void appendEscaped(std::string& xml, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            case '"': xml += "&quot;"; break;
            default: xml += c;
        }
    }
}

std::string escaped(std::string_view text) {
    std::string xml;
    appendEscaped(xml, text);
    return xml;
}

}  // namespace

// The result points into kDwcTerms and keeps its order. The header line, the data lines and
// dwcMetaXml must all be given the same list, since columns are matched by position alone.
std::vector<const DwcTermFacts*> dwcTermsOf(OutputMode mode) {
    std::vector<const DwcTermFacts*> terms;
    for (const DwcTermFacts& facts : kDwcTerms)
        if (mode == OutputMode::Aggregated ? facts.aggregated : facts.finest) terms.push_back(&facts);
    return terms;
}

void appendDwcLine(std::string& line, std::span<const DwcTermFacts* const> terms, const DwcValues& values) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) line += '\t';
        // The value is found by the term's enum number, not by its column i: a mode that leaves
        // terms out still picks the right values. An empty value leaves nothing between its tabs,
        // so later columns keep their places.
        appendCleaned(line, values[static_cast<std::size_t>(terms[i]->term)]);
    }
    line += '\n';
}

std::string dwcHeaderLine(std::span<const DwcTermFacts* const> terms) {
    std::string line;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) line += '\t';
        line += terms[i]->name;
    }
    return line + '\n';
}

namespace {

// Finds the table row for a status of exactly one letter, ignoring case and blanks around it: " n
// " is looked up as 'N'. Empty or longer text and a letter without a row give null, which both
// callers turn into an empty value.
const EstablishmentMeansOfStatus* establishmentOf(std::string_view status) {
    const std::string letter = platform::withoutBlanksAround(status);
    if (letter.size() != 1) return nullptr;
    // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    for (const EstablishmentMeansOfStatus& row : kEstablishmentMeans)
        if (row.status == upper) return &row;
    return nullptr;
}

}  // namespace

std::string_view establishmentMeansOf(std::string_view status) {
    const EstablishmentMeansOfStatus* row = establishmentOf(status);
    return row ? row->means : std::string_view();
}

std::string_view degreeOfEstablishmentOf(std::string_view status) {
    const EstablishmentMeansOfStatus* row = establishmentOf(status);
    return row ? row->degree : std::string_view();
}

// Gives the shortest ISO 8601 form that still says exactly the same span, trying single day, whole
// years, whole months and plain days in that order. No usable date at either end gives an empty
// text.
std::string isoDateOf(std::optional<double> firstDay, std::optional<double> lastDay) {
    const auto first = dateOf(firstDay);
    const auto last = dateOf(lastDay);
    if (!first && !last) return {};
    if (first && last) {
        if (*firstDay == *lastDay) return dayText(*first);
        // Must come before the month test, which such a span passes too: 1 January to 31 December
        // 1990 is "1990" here but would be "1990-01/1990-12" there. Up to 31 December 1995 it is
        // "1990/1995".
        if (startsYear(*first) && endsYear(*last))
            return first->year == last->year ? yearText(first->year)
                                             : yearText(first->year) + '/' + yearText(last->year);
        // 1 May to 31 May 1990 gives "1990-05", and 1 May to 30 June gives "1990-05/1990-06". From
        // 3 May on, the days are written out by the return below.
        if (first->day == 1 && endsMonth(*last)) {
            const bool oneMonth = first->year == last->year && first->month == last->month;
            return oneMonth ? monthText(*first) : monthText(*first) + '/' + monthText(*last);
        }
        return dayText(*first) + '/' + dayText(*last);
    }
    // ISO 8601-2's ".." for the end the date leaves open.
    if (first) return (startsYear(*first) ? yearText(first->year) : dayText(*first)) + "/..";
    // Only the end is known here: 31 December 1990 gives "../1990", 30 June 1990 gives
    // "../1990-06-30".
    return "../" + (endsYear(*last) ? yearText(last->year) : dayText(*last));
}

// Keeps only the years. A missing end takes the other one's day, so a record with just a first day
// in 1990 gives "1990" and not an open span; with both missing the text is empty.
std::string yearSpanOf(std::optional<double> firstDay, std::optional<double> lastDay) {
    const auto first = dateOf(firstDay ? firstDay : lastDay);
    const auto last = dateOf(lastDay ? lastDay : firstDay);
    if (!first || !last) return {};
    if (first->year == last->year) return yearText(first->year);
    return yearText(first->year) + '/' + yearText(last->year);
}

// Puts a slash between the four sheet digits and what follows: "7120123" becomes "7120/123". A
// bare sheet number, or anything shorter, comes back trimmed but without a slash.
std::string slashedReference(std::string_view reference) {
    const std::string trimmed = platform::withoutBlanksAround(reference);
    constexpr std::size_t kSheetDigits = 4;
    if (trimmed.size() <= kSheetDigits) return trimmed;
    return trimmed.substr(0, kSheetDigits) + '/' + trimmed.substr(kSheetDigits);
}

std::string_view referenceLevelOf(std::string_view reference, std::string_view outputSys) {
    const std::size_t length = platform::withoutBlanksAround(reference).size();
    // Six and seven characters mean different squares in the two notations, so the length alone
    // cannot name the level. Four and five read the same in both, and any other length has no
    // level.
    const bool minutes = platform::equalsIgnoringCase(platform::withoutBlanksAround(outputSys),
                                                      preparation::kMinuteRefSystem);
    switch (length) {
        case 4: return "MTB sheet (TK25)";
        case 5: return "MTB quadrant (TK25)";
        case 6: return minutes ? "MTB minute field row (TK25)" : "MTB quarter quadrant (TK25)";
        case 7: return minutes ? "MTB minute field (TK25)" : "MTB sixteenth quadrant (TK25)";
        default: return {};
    }
}

// to_chars writes the shortest digits that read back as the same double and ignores the locale, so
// the decimal separator stays a point. The longest such text is 24 characters, which the buffer
// holds.
std::string exactNumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string{};
}

// Writes the points in the order given, X (longitude) before Y. The ring isn't closed here: the
// caller has to repeat the first point as the last one for the polygon to be valid WKT.
std::string polygonWkt(std::span<const spatial::LongLat> ring) {
    std::string wkt = "POLYGON ((";
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0) wkt += ", ";
        wkt += exactNumberText(ring[i].X);
        wkt += ' ';
        wkt += exactNumberText(ring[i].Y);
    }
    return wkt + "))";
}

// Describes the data file to its reader, so it must agree with the functions that write it: tabs
// between fields, a line feed after each record, no enclosing quotes and one header line to skip.
std::string dwcMetaXml(std::span<const DwcTermFacts* const> terms) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\" metadata=\"eml.xml\">\n"
        "  <core encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" fieldsEnclosedBy=\"\" "
        "ignoreHeaderLines=\"1\" rowType=\"";
    xml += kOccurrenceRowType;
    xml += "\">\n    <files>\n      <location>occurrence.txt</location>\n    </files>\n    <id index=\"0\"/>\n";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // The index is the term's position in the list, the same count appendDwcLine uses for its
        // columns. Column 0 is listed as a field as well as being the id.
        xml += "    <field index=\"" + std::to_string(i) + "\" term=\"";
        xml += kDwcNamespace;
        xml += terms[i]->name;
        xml += "\"/>\n";
    }
    return xml + "  </core>\n</archive>\n";
}

// Puts the run's choices into sentences, one step each, in plain text; dwcEmlXml does the
// escaping. A finest run gets five steps, an aggregated one seven to ten, depending on the grid
// and the discard options.
std::vector<std::string> dwcMethodSteps(const preparation::RunOptions& options) {
    using preparation::ConflictResolution;
    using preparation::GridHandling;
    using preparation::SynonymHandling;
    const preparation::GridSystem& grid = options.gridSystem();
    std::vector<std::string> steps;
    steps.push_back(options.aggregated()
                        ? "Output mode: aggregated, one occurrence for each taxon and grid square, dated by the "
                          "span of its records' years."
                        : "Output mode: finest, one occurrence for each record at its own reference.");
    steps.push_back("Grid: " + std::string(grid.name) + " (" + std::string(grid.refSystem) +
                    " notation, quadrant digits kept: " + std::to_string(grid.precision) + ").");
    steps.push_back(options.synonyms == SynonymHandling::PreferredOnly
                        ? "Synonyms: every record under its taxon's preferred name."
                        : "Synonyms: every record under the name it was determined as.");
    // These choices are reported for aggregated output only; a finest run lists each record at its
    // own reference, so naming them there would describe steps that do not apply.
    if (options.aggregated()) {
        steps.push_back(options.nonGermanGrids == GridHandling::Convert
                            ? "References outside the German grids: converted into the grid."
                            : "References outside the German grids: discarded.");
        // The choice is mentioned only for a grid that converts between the German notations; for
        // others the option may be set but says nothing about the result.
        if (grid.convertsGermanNotations())
            steps.push_back(options.otherGermanNotation == GridHandling::Convert
                                ? "German references of the other notation: converted."
                                : "German references of the other notation: discarded.");
        if (options.discardQyx) steps.push_back("Minute field references finer than a quadrant: discarded.");
        if (options.discardQqq) steps.push_back("Quadrant references finer than a quadrant: discarded.");
        steps.push_back(options.conflicts == ConflictResolution::DiscardLarger
                            ? "A larger square with records in smaller squares of it: discarded."
                            : "A larger square with records in smaller squares of it: kept when it is more recent "
                              "than they are.");
    }
    steps.push_back(options.region.empty() ? "Region: the German part of the grid."
                                           : "Region: the MTB sheets " + options.region + ".");
    steps.push_back(options.aggregated()
                        ? "Coordinates: each square's centre and outline carried from the MTB graticule on DHDN "
                          "to ETRS89 with the BeTA2007 grid; the uncertainty is half the square's diagonal."
                        : "Coordinates: each record's latitude and longitude as the records host holds them "
                          "(WGS 84).");
    return steps;
}

// Builds the metadata document by joining fixed markup with the dataset's values, each passed
// through escaped. The method steps keep the order of their list, and an empty list leaves an
// empty methods element.
std::string dwcEmlXml(const DwcDataset& dataset) {
    // A person or organisation the run does not know; the program stands in as the creator.
    const std::string party = "    <organizationName>Brindle MTB atlas export</organizationName>\n";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<eml:eml xmlns:eml=\"eml://ecoinformatics.org/eml-2.1.1\" xmlns:dc=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"eml://ecoinformatics.org/eml-2.1.1 http://rs.gbif.org/schema/eml-gbif-profile/1.1/eml.xsd\" "
        "packageId=\"";
    xml += escaped(dataset.packageId);
    xml += "\" system=\"http://gbif.org\" scope=\"system\" xml:lang=\"en\">\n<dataset>\n  <title xml:lang=\"en\">";
    xml += escaped(dataset.title);
    xml += "</title>\n  <creator>\n" + party + "  </creator>\n  <metadataProvider>\n" + party +
           "  </metadataProvider>\n  <pubDate>" + escaped(dataset.pubDate) +
           "</pubDate>\n  <language>en</language>\n  <abstract>\n    <para>";
    // The whole sentence is escaped after it is joined, so a title with "&" or "<" is safe from
    // breaking the markup here just as in the title element.
    xml += escaped(dataset.title + ", exported by Brindle from a records host's report on " + dataset.pubDate + ".");
    xml += "</para>\n  </abstract>\n  <contact>\n" + party + "  </contact>\n  <methods>\n";
    for (const std::string& step : dataset.methodSteps)
        xml += "    <methodStep>\n      <description>\n        <para>" + escaped(step) +
               "</para>\n      </description>\n    </methodStep>\n";
    xml += "  </methods>\n</dataset>\n<additionalMetadata>\n  <metadata>\n    <gbif>\n      <dateStamp>" +
           escaped(dataset.dateStamp) +
           "</dateStamp>\n      <hierarchyLevel>dataset</hierarchyLevel>\n    </gbif>\n  </metadata>\n"
           "</additionalMetadata>\n</eml:eml>\n";
    return xml;
}

}  // namespace brindle::writers
