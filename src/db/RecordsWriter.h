// Writes rows into the host tables of a records database: the sample database
// generator uses it, and tests of every layer use it to build small fixtures.
// Each insert is one prepared statement, kept by the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::db {

class Connection;

// The unit and qualifier keys under which the host keeps one kind of measurement.
struct MeasurementKeys {
    const char* unit;
    const char* qualifier;
};

// The fixed host keys of the measurements Brindle exports.
inline constexpr MeasurementKeys kStatusMeasurement{"NKQSYS0000000013", "NKQSYS0000000048"};  // occurrence
inline constexpr MeasurementKeys kRastUnMeasurement{"NKQSYS0000000028", "NKQSYS0000000077"};  // sample
inline constexpr MeasurementKeys kFeUMeasurement{"NKQSYS0000000033", "NKQSYS0000000100"};     // occurrence
inline constexpr MeasurementKeys kFeHMeasurement{"NKQSYS0000000027", "NKQSYS0000000074"};     // occurrence
inline constexpr MeasurementKeys kUsrMeasurement{"NKQSYS0000000032", "NKQSYS0000000099"};     // occurrence
// An abundance count: a measurement Brindle does not export.
inline constexpr MeasurementKeys kAbundanceMeasurement{"NBNSYS0000000004", "NBNSYS0000000001"};

// A host key: an 8-character prefix and the number in 8 base-36 digits.
std::string makeKey(std::string_view prefix, std::uint64_t number);

// Day number of a date as the host keeps vague dates (days from 30 December 1899).
int dayNumber(int year, int month, int day);

struct SampleRow {
    std::string key;
    std::string spatialRef;
    std::string spatialRefSystem;
    std::optional<double> lat;  // absent: stored as NULL
    std::optional<double> lon;
    std::optional<int> dateStart = 0;  // absent: stored as NULL (an unknown date)
    std::optional<int> dateEnd = 0;
    std::string dateType = "D";
    std::string locationName;  // empty: NULL
};

struct TaxonNameRow {
    std::string taxonKey;
    std::string taxonVersionKey;
    std::string taxonListItemKey;
    std::string name;
    std::string authority;  // empty: NULL
    std::string language;   // "la", "de", "en"
    std::string attribute;  // empty: NULL
    std::string preferredKey;    // Taxon_List_Item.Preferred_Name
    std::string recommendedKey;  // Index_Taxon_Name.Recommended_Taxon_List_Item_Key
    std::string preferredName;   // Index_Taxon_Name.Preferred_Name
    std::string commonName;      // Index_Taxon_Name.Common_Name
};

inline constexpr const char* kSampleTaxonListVersionKey = "BRNDLLV000000001";

class RecordsWriter {
public:
    explicit RecordsWriter(Connection& connection) : connection_(connection) {}

    // One name: its Taxon, Taxon_Version, Taxon_List_Item and Index_Taxon_Name rows.
    void addTaxonName(const TaxonNameRow& row);
    void addSample(const SampleRow& row);
    void addOccurrence(std::string_view occurrenceKey, std::string_view sampleKey);
    void addDetermination(std::string_view determinationKey, std::string_view occurrenceKey,
                          std::string_view taxonListItemKey, bool preferred, int dateStart = 0);
    void addOccurrenceData(std::string_view dataKey, std::string_view occurrenceKey, MeasurementKeys keys,
                           std::string_view data);
    void addSampleData(std::string_view dataKey, std::string_view sampleKey, MeasurementKeys keys,
                       std::string_view data);

private:
    Connection& connection_;
};

}  // namespace brindle::db
