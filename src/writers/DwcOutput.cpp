// The Darwin Core Archive; see DwcOutput.h.
#include "writers/DwcOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "spatial/GeodesicDistance.h"
#include "writers/DarwinCore.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/OutputColumns.h"  // repeatsLatinName
#include "writers/RowLoop.h"
#include "writers/SquareOutlines.h"
#include "writers/ValueText.h"
#include "writers/ZipArchive.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace brindle::writers {
namespace {

namespace fs = std::filesystem;
using db::OutputSource;

// Finds a column of the finest query at compile time. A layout that no longer holds the column
// makes the index negative and stops the build, so no row is ever read at a wrong position.
template <OutputSource Source>
constexpr int finestField() {
    constexpr int field = db::fieldOf(db::kDwcFinestLayout, Source);
    static_assert(field >= 0);
    return field;
}
// The aggregated counterpart. It uses the OGR layout because ExportDwcaAggregated runs the OGR
// statement, so the layout here and the statement there must change together.
template <OutputSource Source>
constexpr int aggregatedField() {
    constexpr int field = db::fieldOf(db::kOgrAggregatedLayout, Source);
    static_assert(field >= 0);
    return field;
}

std::string text(const db::RowSet& row, int field) { return platform::withoutBlanksAround(valueText(row.field(field))); }

// Anything that is not a number, a null for instance, becomes nullopt, so a missing day stays
// distinct from day 0.
std::optional<double> dayOf(const db::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    return value.asFloat();
}

// Where a query's rows hold the taxon's names and the status.
struct NameFields {
    int key, latin, german, authority, status;
};
// The initialisers follow the member order of NameFields. All five are plain ints, so a swapped
// pair would compile and put names into the wrong terms.
constexpr NameFields nameFieldsOf(db::OutputLayout layout) {
    return {db::fieldOf(layout, OutputSource::TaxonKey), db::fieldOf(layout, OutputSource::TaxonName),
            db::fieldOf(layout, OutputSource::GermanName), db::fieldOf(layout, OutputSource::Authority),
            db::fieldOf(layout, OutputSource::Status)};
}
constexpr bool holdsNames(NameFields fields) {
    return fields.key >= 0 && fields.latin >= 0 && fields.german >= 0 && fields.authority >= 0 && fields.status >= 0;
}
constexpr NameFields kFinestNames = nameFieldsOf(db::kDwcFinestLayout);
constexpr NameFields kAggregatedNames = nameFieldsOf(db::kOgrAggregatedLayout);
// Checked once for both layouts at compile time, which is why setNames indexes the row without
// testing the positions.
static_assert(holdsNames(kFinestNames) && holdsNames(kAggregatedNames));

// What every occurrence carries: the taxon's names, the German one empty
// where it only repeats the Latin one as in the other files, and its status.
void setNames(DwcValues& values, const db::RowSet& row, const NameFields& fields) {
    valueOf(values, DwcTerm::TaxonId) = text(row, fields.key);
    const std::string latin = valueText(row.field(fields.latin));
    std::string german = valueText(row.field(fields.german));
    if (repeatsLatinName(german, latin)) german.clear();
    valueOf(values, DwcTerm::ScientificName) = latin;
    valueOf(values, DwcTerm::ScientificNameAuthorship) = valueText(row.field(fields.authority));
    valueOf(values, DwcTerm::VernacularName) = std::move(german);
    const std::string status = valueText(row.field(fields.status));
    valueOf(values, DwcTerm::EstablishmentMeans) = establishmentMeansOf(status);
    valueOf(values, DwcTerm::DegreeOfEstablishment) = degreeOfEstablishmentOf(status);
    valueOf(values, DwcTerm::BasisOfRecord) = kBasisOfRecord;
    valueOf(values, DwcTerm::OccurrenceStatus) = kPresent;
}

// For references that name an MTB square only, because the country is set to Germany on the
// strength of that square. finestValues therefore tests for an empty reference first.
void setReference(DwcValues& values, const std::string& reference, const std::string& outputSys) {
    valueOf(values, DwcTerm::VerbatimCoordinates) = slashedReference(reference);
    valueOf(values, DwcTerm::VerbatimCoordinateSystem) = referenceLevelOf(reference, outputSys);
    valueOf(values, DwcTerm::CountryCode) = kGermany;
}

// Fills the terms of one record. The part up to the reference is common to all records; after it a
// row either has a square and takes setReference, or falls back to the host's own reference.
void finestValues(DwcValues& values, const db::RowSet& row) {
    setNames(values, row, kFinestNames);
    valueOf(values, DwcTerm::OccurrenceId) = text(row, finestField<OutputSource::OccurrenceKey>());
    valueOf(values, DwcTerm::EventId) = text(row, finestField<OutputSource::SampleKey>());
    valueOf(values, DwcTerm::EventDate) = isoDateOf(dayOf(row.field(finestField<OutputSource::DateStart>())),
                                                    dayOf(row.field(finestField<OutputSource::DateEnd>())));
    valueOf(values, DwcTerm::DecimalLatitude) = coordinateText(row.field(finestField<OutputSource::Lat>()));
    valueOf(values, DwcTerm::DecimalLongitude) = coordinateText(row.field(finestField<OutputSource::Long>()));
    valueOf(values, DwcTerm::GeodeticDatum) = kRecordDatum;
    const std::string reference = text(row, finestField<OutputSource::Mtbq>());
    if (!reference.empty()) {
        setReference(values, reference, text(row, finestField<OutputSource::OutputSys>()));
        return;
    }
    // A record without an MTB square keeps the reference the host gave it.
    valueOf(values, DwcTerm::VerbatimCoordinates) = text(row, finestField<OutputSource::SpatRef>());
    valueOf(values, DwcTerm::VerbatimCoordinateSystem) = text(row, finestField<OutputSource::SpatRefSys>());
    // The country is derived from the square alone, so a row without one leaves it blank.
    valueOf(values, DwcTerm::CountryCode).clear();
}

// Turns a row per taxon and square into terms. Many taxa can share a square, so one object serves
// the whole export and keeps the uncertainties it has computed between rows.
class AggregatedValues {
public:
    explicit AggregatedValues(preparation::RunContext& run)
        : outlines_(run.geodesy(), run.options().gridSystem()) {}

    // For taxon K and grid G the occurrence is "urn:brindle:K:G", and a count of 12 records goes
    // out as {"recordCount":12}.
    void operator()(DwcValues& values, const db::RowSet& row) {
        setNames(values, row, kAggregatedNames);
        // Reads back the trimmed key that setNames has just stored, so setNames has to run first.
        const std::string taxon = valueOf(values, DwcTerm::TaxonId);
        const std::string grid = text(row, aggregatedField<OutputSource::Grid>());
        const std::string outputSys = text(row, aggregatedField<OutputSource::OutputSys>());
        // The taxon and the square name the occurrence in every run of the same records.
        valueOf(values, DwcTerm::OccurrenceId) = "urn:brindle:" + taxon + ":" + grid;
        valueOf(values, DwcTerm::EventDate) = yearSpanOf(dayOf(row.field(aggregatedField<OutputSource::FirstDay>())),
                                                         dayOf(row.field(aggregatedField<OutputSource::LastDay>())));
        valueOf(values, DwcTerm::DecimalLatitude) = text(row, aggregatedField<OutputSource::CentreY>());
        valueOf(values, DwcTerm::DecimalLongitude) = text(row, aggregatedField<OutputSource::CentreX>());
        valueOf(values, DwcTerm::GeodeticDatum) = kSquareDatum;
        valueOf(values, DwcTerm::FootprintWkt) = polygonWkt(outlines_.of(grid, outputSys));
        valueOf(values, DwcTerm::FootprintSrs) = kSquareDatum;
        valueOf(values, DwcTerm::CoordinateUncertaintyInMeters) = uncertaintyOf(grid, outputSys);
        setReference(values, grid, outputSys);
        // organismQuantity would count organisms; a square's records are no such count.
        valueOf(values, DwcTerm::DynamicProperties) =
            "{\"recordCount\":" + valueText(row.field(aggregatedField<OutputSource::Records>())) + "}";
    }

private:
    SquareOutlines outlines_;
    std::unordered_map<std::string, std::string> uncertainties_;

    // Half the square's diagonal in metres, the distance from the centre to a corner, computed at
    // the first request for a square and looked up afterwards. The reference returned stays valid
    // as the map grows, since unordered_map does not move its elements.
    const std::string& uncertaintyOf(const std::string& grid, const std::string& outputSys) {
        // The separator keeps pairs apart that would otherwise run together, as "12" with "3" and
        // "1" with "23" both giving "123".
        const std::string key = grid + '|' + outputSys;
        auto found = uncertainties_.find(key);
        if (found == uncertainties_.end())
            found = uncertainties_
                        .emplace(key, std::to_string(spatial::HalfDiagonalMetres(outlines_.cornersOf(grid, outputSys))))
                        .first;
        return found->second;
    }
};

// The staged occurrence.txt beside the archive, gone however the export ends.
class StagedOccurrences {
public:
    // concat appends to the name itself without a separator, so atlas.zip is staged as
    // atlas.zip.occurrence.txt in the same folder.
    explicit StagedOccurrences(const fs::path& archive) : path_(fs::path(archive).concat(".occurrence.txt")) {}
    ~StagedOccurrences() {
        // The overload with an error code does not throw when the file cannot be removed, which
        // matters in a destructor that may run while another exception is on its way.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    // A copy would delete the file while the other object still counts on it.
    StagedOccurrences(const StagedOccurrences&) = delete;
    StagedOccurrences& operator=(const StagedOccurrences&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string utcText(std::time_t time, const char* format) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    // The longer of the two formats used gives 20 characters and a terminator. strftime leaves the
    // buffer unspecified when the text does not fit, so a longer format needs a larger buffer.
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// The data set is named by the file the user chose, not the staged one.
DwcDataset datasetOf(const preparation::RunContext& run, std::time_t madeAt) {
    const preparation::RunOptions& options = run.options();
    DwcDataset dataset;
    // For atlas.zip the identifier ends in "atlas", while the title keeps the full name
    // "atlas.zip".
    dataset.packageId = "urn:brindle:dataset:" + fs::path(options.outputFile).stem().string();
    dataset.title = std::string(options.aggregated() ? "MTB atlas" : "MTB records") + " on the grid " +
                    std::string(options.gridSystem().name) + ": " + fs::path(options.outputFile).filename().string();
    dataset.pubDate = utcText(madeAt, "%Y-%m-%d");
    dataset.dateStamp = utcText(madeAt, "%Y-%m-%dT%H:%M:%SZ");
    dataset.methodSteps = dwcMethodSteps(options);
    return dataset;
}

// Writes occurrence.txt from the rows, then the archive of it, meta.xml and
// eml.xml; any failure on the way shows which file could not be written.
void writeArchive(preparation::RunContext& run, const fs::path& outputFile, std::string_view statement,
                  const std::function<void(DwcValues&, const db::RowSet&)>& valuesOf) {
    // The mode picks the columns once. The header, every line and meta.xml use this same list, so
    // the description in the archive matches the order of the text.
    const std::vector<const DwcTermFacts*> terms = dwcTermsOf(run.options().mode);
    try {
        // Declared before the stream and the archive, so it is destroyed after them and the staged
        // file is removed only once both are finished with it.
        StagedOccurrences occurrences(outputFile);
        FileStream file(occurrences.path());
        file.write(dwcHeaderLine(terms));
        auto rows = run.rows(statement);
        DwcValues values;
        std::string line;
        const bool complete = forEachRow(run, rows, [&](const db::RowSet& row) {
            // One DwcValues serves all rows. Without the reset, a term that a row leaves unset
            // would carry the previous row's value.
            values = {};
            valuesOf(values, row);
            line.clear();
            appendDwcLine(line, terms, values);
            file.write(line);
        });
        // Closed before the archive reads it: the last lines may still sit in the stream's buffer,
        // and a full disk may show only now.
        file.close();
        // A cancel between rows ends here without creating an archive, and the staged file goes
        // with its owner.
        if (!complete) return;
        // The start of the run dates the zip entries as well as both dates in eml.xml, so they
        // agree however long the export takes.
        const std::time_t madeAt = std::chrono::system_clock::to_time_t(run.startedAt());
        ZipArchive archive(outputFile, madeAt);
        archive.addText(kDwcMetaEntry, dwcMetaXml(terms));
        archive.addText(kDwcEmlEntry, dwcEmlXml(datasetOf(run, madeAt)));
        archive.addFile(kDwcOccurrenceEntry, occurrences.path());
        // A cancel while it compresses leaves no archive, as one between rows does.
        archive.close(run.interruptCheck());
    } catch (...) {
        // A statement stopped by Cancel is no failure of the file.
        if (!run.cancelRequested())
            run.showWizardMessage(platform::tr("Failure creating file stream: ") + outputFile.string());
        // The caller still learns of the failure or cancel. The staged file is already gone, since
        // leaving the try block destroyed its owner.
        throw;
    }
}

}  // namespace

void ExportDwca(preparation::RunContext& run) {
    run.setProgressCaption(platform::tr("Exporting Darwin Core Archive"));
    // The path written can differ from the one chosen. Only this one is passed on for writing,
    // while datasetOf names the data set from the option itself.
    const fs::path file = run.options().writtenPath(run.options().outputFile);
    if (run.options().aggregated())
        ExportDwcaAggregated(run, file);
    else
        ExportDwcaFinest(run, file);
}

void ExportDwcaFinest(preparation::RunContext& run, const fs::path& outputFile) {
    startRowProgress(run);
    writeArchive(run, outputFile, run.sql().dwc.finest, finestValues);
}

void ExportDwcaAggregated(preparation::RunContext& run, const fs::path& outputFile) {
    startRowProgress(run);
    // The whole archive is written inside the guard, because the rows are read from the centre
    // table that is dropped when the body returns. The values object lives there too and outlasts
    // the callback that refers to it.
    withGridCentres(run, [&] {
        AggregatedValues values(run);
        writeArchive(run, outputFile, run.sql().ogr.aggregated,
                     [&values](DwcValues& into, const db::RowSet& row) { values(into, row); });
    });
}

}  // namespace brindle::writers
