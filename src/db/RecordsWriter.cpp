/*
 * Builds the keys and day numbers of a records database and inserts rows into its host tables
 * through a borrowed connection. The writer holds nothing but that reference, so the connection
 * must outlive it. Keys tie the rows together and come from the caller, who has to pass the same
 * sample, occurrence and list item keys to the calls that belong together. Optional fields go
 * through small helpers that turn an absent value into NULL. No method opens a transaction, so a
 * caller who wants several inserts to stand or fall together has to provide one.
 */
#include "db/RecordsWriter.h"

#include "db/Connection.h"

#include <chrono>
#include <stdexcept>

namespace brindle::db {
namespace {

Value textOrNull(std::string_view text) { return text.empty() ? Value() : Value(std::string(text)); }

// Tests whether a number is present, not its value, so a latitude of 0 is stored as 0 and not as
// NULL.
Value numberOrNull(const std::optional<double>& number) { return number ? Value(*number) : Value(); }

Value dayOrNull(const std::optional<int>& day) { return day ? Value(*day) : Value(); }

}  // namespace

// Fills the digits from the right, over zeros already in place: number 37 is 1 * 36 + 1 and ends
// the key in "00000011". Equal width and leading zeros make keys of one prefix sort as their
// numbers do.
std::string makeKey(std::string_view prefix, std::uint64_t number) {
    if (prefix.size() != 8) throw std::invalid_argument("A key prefix has 8 characters: " + std::string(prefix));
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string key(prefix);
    key.resize(16, '0');
    for (int i = 15; i >= 8; --i) {
        key[static_cast<std::size_t>(i)] = kDigits[number % 36];
        number /= 36;
    }
    // Whatever is left after eight divisions did not fit; the largest number that does is 36^8 -
    // 1, or 2821109907455.
    if (number != 0) throw std::out_of_range("Key number too large for 8 base-36 digits");
    return key;
}

// The origin itself is day 0, 1 January 1900 is day 2, and earlier dates come out negative. The
// month must be 1 to 12; a day past the end of a shorter month runs on into the next, so 31 April
// counts as 1 May.
int dayNumber(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days date = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                          std::chrono::day{static_cast<unsigned>(day)};
    const sys_days origin = std::chrono::year{1899} / December / 30;
    return static_cast<int>((date - origin).count());
}

// Writes each row after the one whose key it refers to: taxon, version, list item, then the index
// row under the same list item key. If a later insert throws, the earlier ones have already been
// executed.
void RecordsWriter::addTaxonName(const TaxonNameRow& row) {
    connection_.execute("INSERT INTO Taxon (Taxon_Key, Item_Name, Authority, Language) VALUES (?, ?, ?, ?)",
                        {row.taxonKey, row.name, textOrNull(row.authority), row.language});
    connection_.execute("INSERT INTO Taxon_Version (Taxon_Version_Key, Taxon_Key, Attribute) VALUES (?, ?, ?)",
                        {row.taxonVersionKey, row.taxonKey, textOrNull(row.attribute)});
    // The preferred key is bound as it stands, so an empty one is stored as empty text, unlike the
    // optional fields that become NULL.
    connection_.execute(
        "INSERT INTO Taxon_List_Item (Taxon_List_Item_Key, Taxon_Version_Key, Taxon_List_Version_Key, "
        "Preferred_Name) VALUES (?, ?, ?, ?)",
        {row.taxonListItemKey, row.taxonVersionKey, kSampleTaxonListVersionKey, row.preferredKey});
    connection_.execute(
        "INSERT INTO Index_Taxon_Name (Taxon_List_Item_Key, Taxon_List_Version_Key, Actual_Name, Common_Name, "
        "Authority, Preferred_Name, Recommended_Taxon_List_Item_Key) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {row.taxonListItemKey, kSampleTaxonListVersionKey, row.name, textOrNull(row.commonName),
         textOrNull(row.authority), textOrNull(row.preferredName), textOrNull(row.recommendedKey)});
}

// Start and end, like latitude and longitude, are each tested on their own, so one of a pair may
// be NULL without the other.
void RecordsWriter::addSample(const SampleRow& row) {
    connection_.execute(
        "INSERT INTO Sample (Sample_Key, Vague_Date_Start, Vague_Date_End, Vague_Date_Type, Spatial_Ref, "
        "Spatial_Ref_System, Spatial_Ref_Qualifier, Lat, Long, Location_Name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.key, dayOrNull(row.dateStart), dayOrNull(row.dateEnd), row.dateType, textOrNull(row.spatialRef),
         textOrNull(row.spatialRefSystem), "Field record", numberOrNull(row.lat), numberOrNull(row.lon),
         textOrNull(row.locationName)});
}

void RecordsWriter::addOccurrence(std::string_view occurrenceKey, std::string_view sampleKey) {
    connection_.execute("INSERT INTO Taxon_Occurrence (Taxon_Occurrence_Key, Sample_Key) VALUES (?, ?)",
                        {std::string(occurrenceKey), std::string(sampleKey)});
}

void RecordsWriter::addDetermination(std::string_view determinationKey, std::string_view occurrenceKey,
                                     std::string_view taxonListItemKey, bool preferred, int dateStart) {
    // One day serves as both start and end, which goes with the fixed date type 'D' in the
    // statement.
    connection_.execute(
        "INSERT INTO Taxon_Determination (Taxon_Determination_Key, Taxon_List_Item_Key, Taxon_Occurrence_Key, "
        "Preferred, Vague_Date_Start, Vague_Date_End, Vague_Date_Type) VALUES (?, ?, ?, ?, ?, ?, 'D')",
        {std::string(determinationKey), std::string(taxonListItemKey), std::string(occurrenceKey),
         preferred ? 1 : 0, dateStart, dateStart});
}

void RecordsWriter::addOccurrenceData(std::string_view dataKey, std::string_view occurrenceKey, MeasurementKeys keys,
                                      std::string_view data) {
    // Values bind by position, and the columns name the qualifier before the unit, the reverse of
    // their order in MeasurementKeys. Both are plain character pointers, so the compiler would not
    // notice them swapped.
    connection_.execute(
        "INSERT INTO Taxon_Occurrence_Data (Taxon_Occurrence_Data_Key, Taxon_Occurrence_Key, Data, "
        "Measurement_Qualifier_Key, Measurement_Unit_Key) VALUES (?, ?, ?, ?, ?)",
        {std::string(dataKey), std::string(occurrenceKey), std::string(data), keys.qualifier, keys.unit});
}

void RecordsWriter::addSampleData(std::string_view dataKey, std::string_view sampleKey, MeasurementKeys keys,
                                  std::string_view data) {
    connection_.execute(
        "INSERT INTO Sample_Data (Sample_Data_Key, Sample_Key, Data, Measurement_Qualifier_Key, "
        "Measurement_Unit_Key) VALUES (?, ?, ?, ?, ?)",
        {std::string(dataKey), std::string(sampleKey), std::string(data), keys.qualifier, keys.unit});
}

}  // namespace brindle::db
