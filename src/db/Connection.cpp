// What every backend shares: the row set over a backend's cursor, literals and
// identifiers, and the transaction guard.
#include "db/Connection.h"

#include "platform/TextCompare.h"

namespace brindle::db {

// The row set takes over the cursor; position_ starts at 1 because a cursor begins on its first
// row.
RowSet::RowSet(std::unique_ptr<Cursor> cursor) : cursor_(std::move(cursor)) {}
RowSet::RowSet(RowSet&&) noexcept = default;
RowSet& RowSet::operator=(RowSet&&) noexcept = default;
RowSet::~RowSet() = default;

// Over three rows position() runs 1, 2, 3 and then 4 at the end, where one more call throws.
void RowSet::next() {
    if (cursor_->eof()) throw DatabaseError("There is no current row: the row set is at its end");
    ++position_;
    cursor_->next();
}

// Searches from the left, so of two fields with the same name the first is found.
int RowSet::fieldIndex(std::string_view name) const {
    for (int i = 0; i < cursor_->fieldCount(); ++i)
        if (platform::equalsIgnoringCase(cursor_->fieldName(i), name)) return i;
    throw DatabaseError("The row set has no field named " + std::string(name));
}

std::string quoteLiteral(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.execute("BEGIN"); }

// An exception leaving a destructor would end the program, above all while another one unwinds.
Transaction::~Transaction() {
    if (!open_) return;
    try {
        connection_.execute("ROLLBACK");
    } catch (...) {
        // A failed statement may already have ended the transaction.
    }
}

void Transaction::commit() {
    // open_ falls only after COMMIT succeeded; if it throws, the destructor still tries ROLLBACK.
    connection_.execute("COMMIT");
    open_ = false;
}

// Copies the values, so they outlast the row set's next().
Parameters fieldsOf(const RowSet& row) {
    Parameters fields;
    fields.reserve(static_cast<std::size_t>(row.fieldCount()));
    for (int i = 0; i < row.fieldCount(); ++i) fields.push_back(row.field(i));
    return fields;
}

// Opens its own transaction, so the caller must not be inside one already.
void insertRows(Connection& connection, std::string_view insert, const std::vector<Parameters>& rows) {
    Transaction transaction(connection);
    for (const Parameters& row : rows) connection.execute(insert, row);
    transaction.commit();
}

}  // namespace brindle::db
