// The Darwin Core values an import reads, each turned into what the records
// host keeps: a name and its authority, a vague date, an MTB reference, a
// datum of the geodetic library, a status letter. Pure functions: the
// importer decides what a value that cannot be read means for its row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle::dwc {

// A scientific name as the host keeps it: the name without its authority
// and the attribute ("agg.", "s. str.", "s. l.") on its own.
struct TaxonName {
    std::string name;
    std::string authority;  // empty: none
    std::string attribute;  // empty: none
    bool operator==(const TaxonName&) const = default;
};

// scientificName with scientificNameAuthorship, else the authority split off
// the name ("Bellis perennis L.", "Quercus robur L. subsp. robur"); a rank of
// an aggregate gives "agg.". An empty name stays empty.
TaxonName splitScientificName(std::string_view scientificName, std::string_view authorship, std::string_view taxonRank);

// A vague date: its first and last day numbers (db::dayNumber) and the host's
// type: D, DD, O, OO, Y, YY, or U (no date, no days).
struct VagueDate {
    std::optional<int> start;
    std::optional<int> end;
    std::string type = "U";
    bool operator==(const VagueDate&) const = default;
};

// eventDate (ISO 8601 days, months, years, intervals, times cut off; also
// the German "03.05.2001"), else year, month and day; empty everywhere is
// the unknown date. Nothing when it cannot be read or ends before it begins.
std::optional<VagueDate> readEventDate(std::string_view eventDate, std::string_view year, std::string_view month,
                                       std::string_view day);

// Whether a verbatimCoordinateSystem names the MTB grid ("MTB", "TK25",
// "TK 25", "Messtischblatt", "MTB-Quadrant", "MTBQ", "QYX", …; case ignored).
bool namesMtbGrid(std::string_view system);

// A German grid reference as the host keeps it: QQQ "3920", "39204", "392041",
// "3920412"; QYX "3920425" (quadrant, minute row 1 to 3, column 1 to 5).
struct GridReference {
    std::string reference;
    std::string system;  // "QQQ" or "QYX"
    bool operator==(const GridReference&) const = default;
};

// "3920/4", "3920/41", "3920-4", "3920.41", "3920 4", "3920/4B5" (a minute
// field); digits of a minute field ("3920425") only where the system names
// minute fields. Nothing for any other text.
std::optional<GridReference> readMtbReference(std::string_view text, std::string_view system);

// The same QYX reference with its row as the letter the grid's geometry takes (3920425 -> 39204B5).
std::string withMinuteRowLetter(const GridReference& reference);

// A point in one of the German projected grids as verbatimCoordinates give
// it: Gauss-Krüger on DHDN, its zone the easting's millions; UTM on ETRS89
// (WGS 84 where the system or verbatimSRS says so), its zone before the
// easting ("32U 512345 5763241") or named by the system or verbatimSRS.
struct ProjectedPoint {
    bool utm = false;
    int zone = 0;
    double easting = 0;
    double northing = 0;
    unsigned referenceSystem = 0;  // of the geodetic library
    std::string reference;         // as the host keeps it: "3512345 5801234", "32 512345 5763241"
    std::string system;            // "GK3" (a code of coordsys.ini), "UTM"
    bool operator==(const ProjectedPoint&) const = default;
};

// Whether verbatimCoordinateSystem names Gauss-Krüger ("Gauss-Krüger",
// "Gauß-Krüger", "GK", "GK3", "DHDN / 3-degree Gauss-Kruger zone 3") or UTM.
bool namesProjectedGrid(std::string_view system);

// Nothing when the text holds no easting and northing of the grid.
std::optional<ProjectedPoint> readProjectedCoordinates(std::string_view text, std::string_view system,
                                                       std::string_view verbatimSrs);

// The geodetic library's reference system of a geodeticDatum: WGS 84 when
// empty or unknown, ETRS89, DHDN; a projected system (EPSG:25832, 31467, …)
// gives its datum. Nothing for a datum the library does not know.
std::optional<unsigned> referenceSystemOf(std::string_view geodeticDatum);

// One row of the status table: a value of establishmentMeans or of
// degreeOfEstablishment and the host's status letter it becomes.
struct StatusRule {
    const char* term;   // "degreeOfEstablishment" or "establishmentMeans"
    const char* value;  // the vocabulary's value
    char letter;        // one of the host's status letters
};

// The table, degreeOfEstablishment first: it is the finer of the two, so it
// decides when both are given.
std::span<const StatusRule> statusTable();

// The letter of the first rule that matches (values compared without case,
// blanks, hyphens or a vocabulary URI before them); none for other values.
std::optional<char> statusLetter(std::string_view establishmentMeans, std::string_view degreeOfEstablishment);

// occurrenceStatus "absent" (any case): a record that the taxon was not found.
bool isAbsent(std::string_view occurrenceStatus);

// Whether a language (dcterms:language) is German or unstated.
bool isGermanOrUnstated(std::string_view language);

}  // namespace brindle::dwc
