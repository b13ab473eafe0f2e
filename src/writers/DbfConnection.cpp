/*
 * Carries out CREATE TABLE and INSERT statements on dBase files, with a small tokenizer in place
 * of a database engine. execute looks only at the first keyword and hands the whole text on;
 * createTable and insert then read it again from the start and check its form to the end before
 * they touch a table. Open tables live in tables_ under their upper-case name from createTable
 * until close, which gathers the counts of cut values and empties the map. A code page has to be
 * set before its table is created.
 */
#include "writers/DbfConnection.h"

#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"

#include <cctype>
#include <optional>

namespace brindle::writers {

struct DbfConnection::Table {
    std::string name;  // as the statements give it
    shapefile::DbfTableWriter writer;
    shapefile::DbfCodePage codePage = shapefile::DbfCodePage::Ansi;
};

namespace {

// The statements are ours, so a small tokenizer serves: names (plain or in
// brackets), whole numbers and the punctuation "(", ")", ",", "?".
class Tokens {
public:
    // Keeps only a view, so the statement's text must outlive the tokenizer.
    explicit Tokens(std::string_view sql) : sql_(sql) {}

    bool atEnd() {
        skipBlanks();
        return pos_ == sql_.size();
    }
    // A name, brackets removed; none when the next token is not a name.
    std::optional<std::string> name() {
        skipBlanks();
        if (pos_ < sql_.size() && sql_[pos_] == '[') {
            // There is no escape for "]" inside a name: the first one ends it. "[]" gives an empty
            // name, not none, which is why columnOf tests for both.
            const auto close = sql_.find(']', pos_);
            if (close == std::string_view::npos) return std::nullopt;
            std::string result(sql_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            return result;
        }
        const auto start = pos_;
        // The cast matters for bytes above 127, since isalnum is undefined for a negative char.
        while (pos_ < sql_.size() &&
               (std::isalnum(static_cast<unsigned char>(sql_[pos_])) || sql_[pos_] == '_'))
            ++pos_;
        // A word that begins with a digit is no name. The position goes back to its start so that
        // number() can still read it.
        if (pos_ == start || std::isdigit(static_cast<unsigned char>(sql_[start]))) {
            pos_ = start;
            return std::nullopt;
        }
        return std::string(sql_.substr(start, pos_ - start));
    }
    std::optional<long> number() {
        skipBlanks();
        const auto start = pos_;
        while (pos_ < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
        // Six digits at most, so stol cannot overflow: "999999" is read, "1000000" gives none.
        if (pos_ == start || pos_ - start > 6) {
            pos_ = start;
            return std::nullopt;
        }
        return std::stol(std::string(sql_.substr(start, pos_ - start)));
    }
    // Moves on only when the character matches, so it can serve as a test, as in the loops that go
    // on while a comma follows.
    bool punct(char c) {
        skipBlanks();
        if (pos_ < sql_.size() && sql_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The word must be given in upper case, since only the statement's side is converted. On a
    // mismatch the position is restored, which lets columnOf try CHAR and then VARCHAR on the same
    // token.
    bool keyword(std::string_view word) {
        const auto start = pos_;
        const auto n = name();
        if (n && platform::upperCase(*n) == word) return true;
        pos_ = start;
        return false;
    }

private:
    void skipBlanks() {
        while (pos_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    }
    std::string_view sql_;
    std::size_t pos_ = 0;
};

[[noreturn]] void refuse(std::string_view sql) {
    throw DbfError(platform::tr("The dBase connection cannot execute the statement: ") + std::string(sql));
}

shapefile::DbfColumn columnOf(Tokens& tokens, std::string_view sql) {
    const auto name = tokens.name();
    if (!name || name->empty()) refuse(sql);
    if (!tokens.keyword("CHAR") && !tokens.keyword("VARCHAR")) refuse(sql);
    if (!tokens.punct('(')) refuse(sql);
    const auto width = tokens.number();
    if (!width || !tokens.punct(')')) refuse(sql);
    // number() lets through values up to 999999, more than a uint16_t holds, so the range is
    // checked before the cast below.
    if (*width < 1 || *width > shapefile::kDbfMaxColumnWidth)
        throw DbfError(platform::formatText(platform::tr("The width of the column %s must lie between 1 and %s."),
                                            {*name, std::to_string(shapefile::kDbfMaxColumnWidth)}));
    if (name->size() > shapefile::kDbfMaxColumnName)
        throw DbfError(platform::formatText(platform::tr("The column name %s is longer than %s characters."),
                                            {*name, std::to_string(shapefile::kDbfMaxColumnName)}));
    // CHAR and VARCHAR come out alike, as dBase character columns of type 'C'.
    return {platform::upperCase(*name), 'C', static_cast<std::uint16_t>(*width), 0};
}

}  // namespace

DbfConnection::DbfConnection(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    // With the error code a folder that cannot be queried counts as missing and ends in the
    // DbfError, not in a filesystem_error. The test reads folder_ because the parameter has been
    // moved from.
    if (!std::filesystem::is_directory(folder_, error))
        throw DbfError(platform::formatText(platform::tr("The folder %s does not exist."), {folder_.string()}));
}

// Defaulted here and not in the header, because the unique_ptrs in tables_ need the complete Table
// to delete it.
DbfConnection::~DbfConnection() = default;

void DbfConnection::setCodePage(std::string_view table, shapefile::DbfCodePage codePage) {
    // A later call for the same name replaces the earlier one, but a table already created keeps
    // what createTable copied.
    codePages_[platform::upperCase(std::string(table))] = codePage;
}

void DbfConnection::execute(std::string_view sql, const std::vector<std::string>& parameters) {
    Tokens tokens(sql);
    if (tokens.keyword("CREATE")) {
        if (!parameters.empty()) refuse(sql);
        createTable(sql);
    } else if (tokens.keyword("INSERT")) {
        insert(sql, parameters);
    } else {
        refuse(sql);
    }
}

void DbfConnection::createTable(std::string_view sql) {
    Tokens tokens(sql);
    tokens.keyword("CREATE");
    if (!tokens.keyword("TABLE")) refuse(sql);
    const auto name = tokens.name();
    if (!name || !tokens.punct('(')) refuse(sql);
    std::vector<shapefile::DbfColumn> columns;
    // At least one column is required: "()" fails in columnOf for want of a name.
    do {
        columns.push_back(columnOf(tokens, sql));
    } while (tokens.punct(','));
    if (!tokens.punct(')') || !tokens.atEnd()) refuse(sql);

    const auto key = platform::upperCase(*name);
    // This finds only tables open on this connection; a file left in the folder by an earlier run
    // is caught by CreateNew below.
    if (tables_.count(key) != 0)
        throw DbfError(platform::formatText(platform::tr("The table %s exists already."), {*name}));
    auto table = std::make_unique<Table>();
    table->name = *name;
    if (const auto cp = codePages_.find(key); cp != codePages_.end()) table->codePage = cp->second;
    shapefile::DbfTableWriter::Options options;
    options.mode = shapefile::BinaryFile::Mode::CreateNew;  // never over earlier output
    options.codePage = table->codePage;
    table->writer.Create(folder_ / (key + ".DBF"), std::move(columns), options);
    // Entered only once the file has been created, so after a failed Create the name stays unknown
    // and an INSERT into it is refused.
    tables_.emplace(key, std::move(table));
}

void DbfConnection::insert(std::string_view sql, const std::vector<std::string>& parameters) {
    Tokens tokens(sql);
    tokens.keyword("INSERT");
    if (!tokens.keyword("INTO")) refuse(sql);
    const auto name = tokens.name();
    if (!name || !tokens.keyword("VALUES") || !tokens.punct('(')) refuse(sql);
    std::size_t placeholders = 0;
    do {
        if (!tokens.punct('?')) refuse(sql);
        ++placeholders;
    } while (tokens.punct(','));
    if (!tokens.punct(')') || !tokens.atEnd()) refuse(sql);

    const auto found = tables_.find(platform::upperCase(*name));
    if (found == tables_.end())
        throw DbfError(platform::formatText(platform::tr("The table %s does not exist."), {*name}));
    Table& table = *found->second;
    const auto& columns = table.writer.Columns();
    // The placeholders and the parameters are each held against the columns, so the values can be
    // passed on by position, the first to the first column.
    if (placeholders != columns.size() || parameters.size() != columns.size())
        throw DbfError(platform::formatText(
            platform::tr("The table %s has %s columns; the statement gives %s values."),
            {table.name, std::to_string(columns.size()), std::to_string(parameters.size())}));
    // A text too long for its column is cut to it, as in every table the program writes; the cuts are counted.
    std::vector<shapefile::DbfValue> values(parameters.begin(), parameters.end());
    table.writer.AppendRecord(values);
}

void DbfConnection::close() {
    // Every table is closed even when one fails; the first failure is reported.
    std::exception_ptr first;
    for (auto& [key, table] : tables_) {
        const auto& columns = table->writer.Columns();
        const auto& cuts = table->writer.CutValues();
        // Counts and columns share their index. Columns without a cut get no entry, so cutValues()
        // lists only those that lost text.
        for (std::size_t i = 0; i < cuts.size(); ++i)
            if (cuts[i] > 0) cuts_.push_back({table->name, columns[i].name, columns[i].width, cuts[i]});
        try {
            table->writer.Close();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // From here an INSERT finds no table, and a second close() has nothing left to do. The failure
    // is rethrown last, so the map is empty and cuts_ filled even then.
    tables_.clear();
    if (first) std::rethrow_exception(first);
}

}  // namespace brindle::writers
