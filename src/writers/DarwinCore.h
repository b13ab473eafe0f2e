// The Darwin Core terms of the archive and how the run's values become
// theirs: the columns of occurrence.txt in each mode, the status letters as
// establishment means, the dates as ISO 8601, a square's reference and level,
// and the texts of meta.xml and eml.xml.
#pragma once

#include "preparation/RunOptions.h"
#include "spatial/GridSquareOutline.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::writers {

enum class DwcTerm {
    OccurrenceId,
    BasisOfRecord,
    OccurrenceStatus,
    EventId,
    EventDate,
    CountryCode,
    DecimalLatitude,
    DecimalLongitude,
    GeodeticDatum,
    CoordinateUncertaintyInMeters,
    FootprintWkt,
    FootprintSrs,
    VerbatimCoordinates,
    VerbatimCoordinateSystem,
    TaxonId,
    ScientificName,
    ScientificNameAuthorship,
    VernacularName,
    EstablishmentMeans,
    DegreeOfEstablishment,
    DynamicProperties,
};

struct DwcTermFacts {
    DwcTerm term;
    std::string_view name;  // occurrence.txt's header and the term's URI after kDwcNamespace
    bool finest;
    bool aggregated;
};

inline constexpr std::string_view kDwcNamespace = "http://rs.tdwg.org/dwc/terms/";
inline constexpr std::string_view kOccurrenceRowType = "http://rs.tdwg.org/dwc/terms/Occurrence";

// Every term in the order of occurrence.txt's columns; a mode's file has
// those with a part in it, occurrenceID first (the core's id).
inline constexpr auto kDwcTerms = std::to_array<DwcTermFacts>({
    // term                                   name                             finest aggregated
    {DwcTerm::OccurrenceId,                  "occurrenceID",                  true,  true},
    {DwcTerm::BasisOfRecord,                 "basisOfRecord",                 true,  true},
    {DwcTerm::OccurrenceStatus,              "occurrenceStatus",              true,  true},
    {DwcTerm::EventId,                       "eventID",                       true,  false},
    {DwcTerm::EventDate,                     "eventDate",                     true,  true},
    {DwcTerm::CountryCode,                   "countryCode",                   true,  true},
    {DwcTerm::DecimalLatitude,               "decimalLatitude",               true,  true},
    {DwcTerm::DecimalLongitude,              "decimalLongitude",              true,  true},
    {DwcTerm::GeodeticDatum,                 "geodeticDatum",                 true,  true},
    {DwcTerm::CoordinateUncertaintyInMeters, "coordinateUncertaintyInMeters", false, true},
    {DwcTerm::FootprintWkt,                  "footprintWKT",                  false, true},
    {DwcTerm::FootprintSrs,                  "footprintSRS",                  false, true},
    {DwcTerm::VerbatimCoordinates,           "verbatimCoordinates",           true,  true},
    {DwcTerm::VerbatimCoordinateSystem,      "verbatimCoordinateSystem",      true,  true},
    {DwcTerm::TaxonId,                       "taxonID",                       true,  true},
    {DwcTerm::ScientificName,                "scientificName",                true,  true},
    {DwcTerm::ScientificNameAuthorship,      "scientificNameAuthorship",      true,  true},
    {DwcTerm::VernacularName,                "vernacularName",                true,  true},
    {DwcTerm::EstablishmentMeans,            "establishmentMeans",            true,  true},
    {DwcTerm::DegreeOfEstablishment,         "degreeOfEstablishment",         true,  true},
    {DwcTerm::DynamicProperties,             "dynamicProperties",             false, true},
});

// The terms of a mode's occurrence.txt, in their order.
std::vector<const DwcTermFacts*> dwcTermsOf(preparation::OutputMode mode);

// The values of one occurrence by term; those the mode lacks stay empty.
using DwcValues = std::array<std::string, kDwcTerms.size()>;
inline std::string& valueOf(DwcValues& values, DwcTerm term) { return values[static_cast<std::size_t>(term)]; }

// occurrence.txt's line of the values of a mode's terms: tab-separated,
// ending in "\n", nothing quoted; a tab, carriage return or line feed inside
// a value becomes a blank, since the archive encloses no field.
void appendDwcLine(std::string& line, std::span<const DwcTermFacts* const> terms, const DwcValues& values);
std::string dwcHeaderLine(std::span<const DwcTermFacts* const> terms);

// The fixed values. Neither mode knows how a record was made (observation,
// specimen): the records host's tables the run reads do not say, so every
// occurrence is the general class.
inline constexpr std::string_view kBasisOfRecord = "Occurrence";
inline constexpr std::string_view kPresent = "present";
inline constexpr std::string_view kGermany = "DE";
// The squares' centres and outlines are ETRS89, the records' points the host's WGS 84.
inline constexpr std::string_view kSquareDatum = "EPSG:4258";
inline constexpr std::string_view kRecordDatum = "EPSG:4326";

// A status letter of the records (upper or lower case, blanks around) as
// Darwin Core's establishment means and degree of establishment (the
// vocabularies GBIF uses since 2020); empty for "*", none, and the letters
// that say nothing of how the taxon came to the place. Both terms together
// name the letter again, so an import of the archive gives it back.
struct EstablishmentMeansOfStatus {
    char status;
    std::string_view means;
    std::string_view degree;
};
inline constexpr auto kEstablishmentMeans = std::to_array<EstablishmentMeansOfStatus>({
    {'I', "native", "native"},                             // indigenous
    {'E', "introduced", "established"},                    // established alien
    {'S', "introduced", ""},                               // synanthropic
    {'U', "introduced", "casual"},                         // casual
    {'K', "introduced", "cultivated"},                     // cultivated
    {'A', "introducedAssistedColonisation", "released"},   // planted out in the wild
});
std::string_view establishmentMeansOf(std::string_view status);
std::string_view degreeOfEstablishmentOf(std::string_view status);

// The ISO 8601 date of a vague date's first and last day (day numbers as the
// records hold them; none: open): a day "2003-05-17", a month "2003-05", a
// year "2003", else an interval of those ("1950/1960", "2003-05-01/2003-05-07"),
// open at an end the date lacks ("1950/..", "../1949"); empty without both.
std::string isoDateOf(std::optional<double> firstDay, std::optional<double> lastDay);
// The span of a square's records' years: "1950/2003", or "2003" in one
// year; empty when none of them has a date.
std::string yearSpanOf(std::optional<double> firstDay, std::optional<double> lastDay);

// An MTB reference as stored ("39204", "39204B5") with the slash after the
// sheet ("3920/4", "3920/4B5"); a sheet alone stays as it is.
std::string slashedReference(std::string_view reference);
// The level a reference names in its notation (outputsys "QQQ" or "QYX"):
// "MTB quadrant (TK25)"; empty for a length that names no square.
std::string_view referenceLevelOf(std::string_view reference, std::string_view outputSys);

// A ring of longitude-latitude points as WKT, "POLYGON ((x y, x y, ...))",
// every number the shortest text that reads back as the same double.
std::string polygonWkt(std::span<const spatial::LongLat> ring);
// A number as the shortest text that reads back as the same double.
std::string exactNumberText(double value);

// meta.xml of a mode's occurrence.txt.
std::string dwcMetaXml(std::span<const DwcTermFacts* const> terms);

// What eml.xml says of the run: the data set's id and title, when it was
// made (an ISO 8601 date and a UTC date and time), and its settings.
struct DwcDataset {
    std::string packageId;
    std::string title;
    std::string pubDate;    // "2026-12-20"
    std::string dateStamp;  // "2026-12-20T04:42:53Z"
    std::vector<std::string> methodSteps;
};
// The settings of a run as eml.xml's method steps, one sentence each.
std::vector<std::string> dwcMethodSteps(const preparation::RunOptions& options);
// eml.xml as GBIF's IPT writes EML 2.1.1.
std::string dwcEmlXml(const DwcDataset& dataset);

}  // namespace brindle::writers
