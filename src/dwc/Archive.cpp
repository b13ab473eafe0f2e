// Darwin Core Archives and GBIF simple CSV downloads; see Archive.h.
#include "dwc/Archive.h"

#include "dwc/ZipSource.h"
#include "platform/Error.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace brindle::dwc {
namespace {

using platform::formatText;
using platform::tr;

struct TermName {
    Term term;
    const char* name;
};

// The names termOf compares with, free of prefixes because simpleTermName has cut them off. A Term
// without a row here would be found neither in meta.xml nor in a header line.
const TermName kTermNames[] = {
    {Term::OccurrenceId, "occurrenceID"},
    {Term::ScientificName, "scientificName"},
    {Term::ScientificNameAuthorship, "scientificNameAuthorship"},
    {Term::VernacularName, "vernacularName"},
    {Term::Language, "language"},
    {Term::TaxonRank, "taxonRank"},
    {Term::DecimalLatitude, "decimalLatitude"},
    {Term::DecimalLongitude, "decimalLongitude"},
    {Term::GeodeticDatum, "geodeticDatum"},
    {Term::VerbatimCoordinates, "verbatimCoordinates"},
    {Term::VerbatimCoordinateSystem, "verbatimCoordinateSystem"},
    {Term::VerbatimSrs, "verbatimSRS"},
    {Term::EventDate, "eventDate"},
    {Term::Year, "year"},
    {Term::Month, "month"},
    {Term::Day, "day"},
    {Term::EstablishmentMeans, "establishmentMeans"},
    {Term::DegreeOfEstablishment, "degreeOfEstablishment"},
    {Term::OccurrenceStatus, "occurrenceStatus"},
    {Term::Locality, "locality"},
};

// The match minds case: "dwc:year" gives Year, "Year" gives nothing. Both callers pass over a
// column without a known term.
std::optional<Term> termOf(std::string_view text) {
    const std::string name = simpleTermName(text);
    for (const auto& entry : kTermNames)
        if (name == entry.name) return entry.term;
    return std::nullopt;
}

// meta.xml writes control characters as "\t", "\n", "\r".
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two backslashes are consumed together, so backslash, backslash, t gives a backslash and
        // a t, not a tab. A backslash before another character or at the end stays as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 't' || next == 'n' || next == 'r' || next == '\\') {
                out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

[[noreturn]] void metaError(const std::string& name, const std::string& what) {
    throw platform::Error(formatText(tr("%s: %s"), {name, what}), name);
}

// Callers unescape first, so a tab written as "\t" arrives as one character. The size counts
// bytes: a character that UTF-8 writes in two is refused, as the reader compares single bytes.
char oneCharacter(const std::string& value, const char* attribute, const std::string& name) {
    if (value.size() != 1)
        metaError(name, formatText(tr("%s must be one character, not \"%s\""), {attribute, value}));
    return value[0];
}

bool isOccurrenceRow(std::string_view rowType) { return simpleTermName(rowType) == "Occurrence"; }

// An absent attribute reads as empty text and ends in the error too. The digits are checked first
// because stoul alone would take "3x" as 3.
std::size_t indexOf(const pugi::xml_attribute& attribute, const std::string& name) {
    const std::string text = attribute.value();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        metaError(name, formatText(tr("a field index must be a number, not \"%s\""), {text}));
    return static_cast<std::size_t>(std::stoul(text));
}

// The separator a header line uses: the one of tab, comma, semicolon and pipe it holds most of.
char separatorOfHeader(const std::string& line) {
    // Tab is the answer when the line holds none of the four, and a tie goes to the earlier
    // candidate. "a;b;c,d" has one comma and two semicolons and gives ';'.
    char best = '\t';
    long most = 0;
    for (const char candidate : {'\t', ',', ';', '|'}) {
        const long count = std::count(line.begin(), line.end(), candidate);
        if (count > most) {
            most = count;
            best = candidate;
        }
    }
    return best;
}

// Reads in blocks and drops what follows the line end, so the source has run past the first line
// afterwards and the records need a newly opened one.
std::string firstLineOf(ByteSource& source) {
    std::string line;
    char block[4096];
    while (line.find('\n') == std::string::npos) {
        const std::size_t got = source.read(block, sizeof block);
        if (got == 0) break;
        line.append(block, got);
    }
    return line.substr(0, line.find('\n'));
}

std::string readWhole(ByteSource& source) {
    std::string text;
    char block[65536];
    while (const std::size_t got = source.read(block, sizeof block)) text.append(block, got);
    return text;
}

}  // namespace

std::string simpleTermName(std::string_view term) {
    term = platform::withoutSpaceAround(term);
    const std::size_t cut = term.find_last_of("/#:");
    return std::string(cut == std::string_view::npos ? term : term.substr(cut + 1));
}

// Throws at the first thing it cannot use, so a returned CoreFile has a location, one-character
// separators and a supported encoding.
CoreFile readMetaXml(std::string_view xml, const std::string& name) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        metaError(name, formatText(tr("the XML does not parse at byte %s: %s"),
                                   {std::to_string(parsed.offset), parsed.description()}));
    const pugi::xml_node archive = document.child("archive");
    const pugi::xml_node core = archive.child("core");
    // pugixml gives a null node for a missing element and lets it be asked for children, so this
    // test also catches XML without an archive element.
    if (!core) metaError(name, tr("it has no <core>"));
    if (!isOccurrenceRow(core.attribute("rowType").value()))
        metaError(name, formatText(tr("its core holds %s rows; the import reads an occurrence core"),
                                   {simpleTermName(core.attribute("rowType").value())}));

    CoreFile file;
    file.location = platform::withoutSpaceAround(core.child("files").child_value("location"));
    if (file.location.empty()) metaError(name, tr("its core names no file (<files><location>)"));
    // A core file beside meta.xml or below it: an archive names no other file of the machine.
    const std::filesystem::path location(file.location);
    if (location.is_absolute() ||
        std::any_of(location.begin(), location.end(), [](const std::filesystem::path& part) { return part == ".."; }))
        metaError(name, formatText(tr("its core file %s lies outside the archive"), {file.location}));
    // The defaults of the Darwin Core text guide, where an attribute is absent.
    const pugi::xml_attribute separator = core.attribute("fieldsTerminatedBy");
    // Only an absent attribute gives the comma; one that is present but empty fails in
    // oneCharacter.
    file.layout.separator =
        oneCharacter(separator ? unescaped(separator.value()) : std::string(","), "fieldsTerminatedBy", name);
    const pugi::xml_attribute quote = core.attribute("fieldsEnclosedBy");
    const std::string quoteText = quote ? unescaped(quote.value()) : std::string("\"");
    // An empty fieldsEnclosedBy means that nothing is quoted, which the reader knows as '\0'.
    file.layout.quote = quoteText.empty() ? '\0' : oneCharacter(quoteText, "fieldsEnclosedBy", name);
    const std::string lineEnd = unescaped(core.attribute("linesTerminatedBy").as_string("\n"));
    // Both forms that end in a line feed share '\n', since the reader drops a carriage return
    // standing before it.
    if (lineEnd == "\n" || lineEnd == "\r\n")
        file.layout.lineEnd = '\n';
    else if (lineEnd == "\r")
        file.layout.lineEnd = '\r';
    else
        metaError(name, formatText(tr("linesTerminatedBy must be \\n, \\r\\n or \\r, not \"%s\""), {lineEnd}));
    file.layout.encoding = encodingNamed(core.attribute("encoding").as_string("UTF-8"));
    file.headerLines = core.attribute("ignoreHeaderLines").as_int(0);
    if (const pugi::xml_node id = core.child("id")) file.idIndex = indexOf(id.attribute("index"), name);
    for (const pugi::xml_node field : core.children("field")) {
        const auto term = termOf(field.attribute("term").value());
        if (!term) continue;
        TermColumn& column = file.terms[static_cast<std::size_t>(*term)];
        // A field may have a default and no index; its column then stays unset and Record falls
        // back to the default.
        if (const pugi::xml_attribute index = field.attribute("index")) column.index = indexOf(index, name);
        column.defaultValue = platform::withoutSpaceAround(field.attribute("default").value());
    }
    return file;
}

std::array<TermColumn, kTermCount> termsOfHeader(const std::vector<std::string>& header) {
    std::array<TermColumn, kTermCount> terms{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        // The position in the header is the column index: the names "id", "year" and "foo" set
        // only Year, to 1.
        const auto term = termOf(header[i]);
        // The first column of a term counts: GBIF puts the interpreted one first.
        if (term && !terms[static_cast<std::size_t>(*term)].index) terms[static_cast<std::size_t>(*term)].index = i;
    }
    return terms;
}

// The view points into the record's fields or the core's default, so it holds only until next()
// refills the record, and the archive must still exist. The record must have come from next(),
// which sets core_. A row too short for the column and a blank field both give the default.
std::string_view Record::operator[](Term term) const {
    const TermColumn& column = core_->terms[static_cast<std::size_t>(term)];
    if (column.index && *column.index < fields_.size()) {
        const std::string_view value = platform::withoutSpaceAround(fields_[*column.index]);
        if (!value.empty()) return value;
    }
    return column.defaultValue;
}

std::string_view Record::key() const {
    const std::string_view id = (*this)[Term::OccurrenceId];
    if (!id.empty()) return id;
    if (core_->idIndex && *core_->idIndex < fields_.size()) return platform::withoutSpaceAround(fields_[*core_->idIndex]);
    return {};
}

struct OccurrenceArchive::Owner {
    std::unique_ptr<ZipArchive> zip;
};

// Defaulted here, where Owner is complete, as its unique_ptr needs to delete it. Members are
// destroyed in reverse order of declaration, so the reader goes before the zip its source came
// from.
OccurrenceArchive::~OccurrenceArchive() = default;

// Sorts the path into a folder or meta.xml, a zip, or a plain delimited file. With a meta.xml the
// result is a source and its description; without one it is only a way to open the data, and the
// layout is worked out from the header line.
std::unique_ptr<OccurrenceArchive> OccurrenceArchive::open(const std::filesystem::path& path) {
    std::unique_ptr<OccurrenceArchive> archive(new OccurrenceArchive);
    archive->owner_ = std::make_unique<Owner>();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw platform::Error(formatText(tr("%s does not exist"), {path.string()}), path);

    // Where the core's bytes come from, and whether meta.xml describes them.
    std::unique_ptr<ByteSource> coreSource;
    std::optional<std::string> metaText;
    std::string metaName;
    // Opens the data from its start at each call. A file without meta.xml is needed twice, first
    // to find the separator and then to read the records, and a source only runs forward.
    std::function<std::unique_ptr<ByteSource>()> reopen;
    if (std::filesystem::is_directory(path) || path.filename() == "meta.xml") {
        const std::filesystem::path folder = std::filesystem::is_directory(path) ? path : path.parent_path();
        const std::filesystem::path meta = folder / "meta.xml";
        if (!std::filesystem::exists(meta))
            throw platform::Error(formatText(tr("The folder %s holds no meta.xml"), {folder.string()}), folder);
        metaName = meta.string();
        metaText = readWhole(*openFileSource(meta));
        archive->core_ = readMetaXml(*metaText, metaName);
        coreSource = openFileSource(folder / archive->core_.location);
    } else if (ZipArchive::looksLikeZip(path)) {
        auto& zip = archive->owner_->zip;
        zip = std::make_unique<ZipArchive>(path);
        // Some archives keep their files in one folder inside the zip.
        std::string folder;
        if (!zip->contains("meta.xml")) {
            std::vector<std::string> metas;
            // "/meta.xml" has 9 characters, so this admits one folder level: "abc/meta.xml" has
            // 12, its first slash is at 3, and cutting off 8 leaves "abc/". With two such folders
            // neither is chosen, and the search for a single data file follows.
            for (const auto& name : zip->fileNames())
                if (name.ends_with("/meta.xml") && name.find('/') == name.size() - 9) metas.push_back(name);
            if (metas.size() == 1) folder = metas.front().substr(0, metas.front().size() - 8);
        }
        if (zip->contains(folder + "meta.xml")) {
            metaName = path.string() + ":" + folder + "meta.xml";
            metaText = readWhole(*zip->open(folder + "meta.xml"));
            archive->core_ = readMetaXml(*metaText, metaName);
            coreSource = zip->open(folder + archive->core_.location);
        } else {
            // A zipped simple CSV download: its one data file.
            std::vector<std::string> data;
            for (const auto& name : zip->fileNames()) {
                const std::string extension = std::filesystem::path(name).extension().string();
                if (extension == ".csv" || extension == ".txt" || extension == ".tsv") data.push_back(name);
            }
            if (data.size() != 1)
                throw platform::Error(
                    formatText(tr("The archive %s holds no meta.xml and not exactly one .csv, .txt or .tsv file"),
                               {path.string()}),
                    path);
            // The data list ends with this block but reopen is called after it, so the lambda
            // keeps its own copy of the member's name and a pointer to the zip that owner_ holds.
            ZipArchive* owner = zip.get();
            const std::string member = data.front();
            reopen = [owner, member] { return owner->open(member); };
        }
    } else {
        reopen = [path] { return openFileSource(path); };
    }

    if (!metaText) {
        // A simple CSV: the first line names the terms and shows the separator.
        const std::string header = firstLineOf(*reopen());
        archive->core_.layout.separator = separatorOfHeader(header);
        // GBIF's tab-separated downloads quote nothing; other separators quote as RFC 4180 does.
        archive->core_.layout.quote = archive->core_.layout.separator == '\t' ? '\0' : '"';
        archive->core_.headerLines = 1;
        archive->reader_ = std::make_unique<DelimitedReader>(reopen(), archive->core_.layout);
        std::vector<std::string> names;
        // The names come from the reader and not from the raw line above, so quoted names have
        // lost their quotes. An empty file leaves names empty and ends in the error below.
        archive->reader_->next(names);
        archive->core_.terms = termsOfHeader(names);
        archive->core_.headerLines = 0;  // read already
        if (!archive->core_.terms[static_cast<std::size_t>(Term::ScientificName)].index)
            throw platform::Error(
                formatText(tr("%s has no meta.xml and its first line names no scientificName column"),
                           {path.string()}),
                path);
    } else {
        archive->reader_ = std::make_unique<DelimitedReader>(std::move(coreSource), archive->core_.layout);
    }
    return archive;
}

bool OccurrenceArchive::next(Record& record) {
    record.core_ = &core_;
    // ignoreHeaderLines counts lines, blank ones too.
    do {
        if (!reader_->next(record.fields_)) return false;
    } while (reader_->line() <= core_.headerLines);
    record.line_ = reader_->line();
    return true;
}

// open() sets reader_ before it hands out an archive, so this and percentRead use it without a
// test.
const std::string& OccurrenceArchive::coreName() const { return reader_->name(); }

int OccurrenceArchive::percentRead() const { return reader_->percentRead(); }

}  // namespace brindle::dwc
