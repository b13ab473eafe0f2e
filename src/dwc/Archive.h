// A Darwin Core Archive (a zip or a folder with meta.xml) or a GBIF "simple
// CSV" download (tab-separated with a header line of term names, on its own
// or zipped): opened as a stream of occurrence records, each read by term.
#pragma once

#include "dwc/DelimitedText.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::dwc {

// The Darwin Core terms the import reads.
enum class Term {
    OccurrenceId,
    ScientificName,
    ScientificNameAuthorship,
    VernacularName,
    Language,
    TaxonRank,
    DecimalLatitude,
    DecimalLongitude,
    GeodeticDatum,
    VerbatimCoordinates,
    VerbatimCoordinateSystem,
    VerbatimSrs,
    EventDate,
    Year,
    Month,
    Day,
    EstablishmentMeans,
    DegreeOfEstablishment,
    OccurrenceStatus,
    Locality,
};
inline constexpr std::size_t kTermCount = static_cast<std::size_t>(Term::Locality) + 1;

// A term's simple name from any of its forms: "scientificName",
// "http://rs.tdwg.org/dwc/terms/scientificName", "dwc:scientificName".
std::string simpleTermName(std::string_view term);

// Where each term's value comes from: a column, or a default for every row
// (meta.xml's <field default=…>), or nowhere.
struct TermColumn {
    std::optional<std::size_t> index;
    std::string defaultValue;
};

// The core data file as meta.xml (or a header line) describes it.
struct CoreFile {
    std::string location;  // relative to meta.xml
    TextLayout layout;
    int headerLines = 0;
    std::array<TermColumn, kTermCount> terms{};
    std::optional<std::size_t> idIndex;  // <id index>: the core's own key column
};

// Reads meta.xml's text; name is how messages name it. Throws platform::Error
// for XML that does not parse, a core that is no occurrence core, or one
// without a file or with attributes the import cannot read.
CoreFile readMetaXml(std::string_view xml, const std::string& name);

// The term columns of a header line of term names.
std::array<TermColumn, kTermCount> termsOfHeader(const std::vector<std::string>& header);

// One record of the core: its fields, read through the core's term columns.
class Record {
public:
    // Empty when the term is neither a column nor a default; blanks around it trimmed.
    std::string_view operator[](Term term) const;
    // The record's own key for messages: occurrenceID, else the <id> column, else empty.
    std::string_view key() const;
    long line() const { return line_; }

private:
    friend class OccurrenceArchive;
    const CoreFile* core_ = nullptr;
    std::vector<std::string> fields_;
    long line_ = 0;
};

class OccurrenceArchive {
public:
    // A zip, a folder with meta.xml, a meta.xml itself, or a delimited file
    // with a header line of terms. Throws platform::Error naming the path.
    static std::unique_ptr<OccurrenceArchive> open(const std::filesystem::path& path);
    ~OccurrenceArchive();

    // The next record; false at the end. Throws platform::Error naming the file and line.
    bool next(Record& record);
    // The core file as messages name it.
    const std::string& coreName() const;
    const CoreFile& core() const { return core_; }
    int percentRead() const;

private:
    OccurrenceArchive() = default;
    struct Owner;
    std::unique_ptr<Owner> owner_;  // the zip, when there is one: it outlives the reader
    CoreFile core_;
    std::unique_ptr<DelimitedReader> reader_;
};

}  // namespace brindle::dwc
