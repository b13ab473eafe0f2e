// A query of the server backend as a cursor of the session; see PgCursor.h.
#include "db/PgCursor.h"

#include "db/PgSession.h"

#include <cstdint>
#include <cstdlib>

namespace brindle::db {
namespace {

// Rows a cursor fetches at a time: few round trips, little memory.
constexpr int kFetchRows = 10000;

// A cursor of the session held across transactions (WITH HOLD), fetched in
// batches: the connection stays free for other statements between them.
class PgCursor final : public Cursor {
public:
    PgCursor(PgSession& connection, const std::string& sql, const Parameters& parameters)
        : connection_(connection), name_(connection.newCursorName()) {
        connection_.run("DECLARE " + name_ + " SCROLL CURSOR WITH HOLD FOR " + sql, parameters);
        open_ = true;
        fetch();
        columns_ = PQnfields(batch_.get());
        for (int i = 0; i < columns_; ++i) {
            names_.emplace_back(PQfname(batch_.get(), i));
            types_.push_back(PQftype(batch_.get(), i));
        }
        row_.resize(static_cast<std::size_t>(columns_));
        loadedAt_.assign(static_cast<std::size_t>(columns_), 0);
    }

    ~PgCursor() override {
        try {
            close();
        } catch (...) {
            // A failed transaction has closed it already.
        }
    }

    bool eof() const override { return atEnd_; }

    void next() override {
        if (atEnd_) throw DatabaseError("There is no current row: the row set is at its end");
        ++rowNumber_;
        if (++index_ < batchRows_) return;
        if (exhausted_) {
            finish();
        } else {
            fetch();
        }
    }

    int fieldCount() const override { return columns_; }

    std::string fieldName(int index) const override {
        checkPosition(index);
        return names_[static_cast<std::size_t>(index)];
    }

    const Value& field(int index) const override {
        if (atEnd_) throw DatabaseError("There is no current row: the row set is at its end");
        checkPosition(index);
        const auto i = static_cast<std::size_t>(index);
        if (loadedAt_[i] != rowNumber_) {
            PGresult* batch = batch_.get();
            row_[i] = PQgetisnull(batch, index_, index)
                          ? Value()
                          : fieldValue(PQgetvalue(batch, index_, index), PQgetlength(batch, index_, index), types_[i]);
            loadedAt_[i] = rowNumber_;
        }
        return row_[i];
    }

    long recordCount() override {
        if (count_ >= 0) return count_;
        if (exhausted_ || !open_) {
            count_ = fetched_;
            return count_;
        }
        // Past the end and back: the server counts, the rows stay where they are.
        const ResultPtr moved = connection_.run("MOVE FORWARD ALL IN " + name_);
        count_ = fetched_ + std::atol(PQcmdTuples(moved.get()));
        connection_.run("MOVE ABSOLUTE " + std::to_string(fetched_) + " IN " + name_);
        return count_;
    }

private:
    void checkPosition(int index) const {
        if (index < 0 || index >= columns_)
            throw DatabaseError("The row set has no field at position " + std::to_string(index));
    }

    void fetch() {
        ResultPtr batch = connection_.run("FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + name_);
        batch_ = std::move(batch);
        batchRows_ = PQntuples(batch_.get());
        fetched_ += batchRows_;
        index_ = 0;
        exhausted_ = batchRows_ < kFetchRows;
        if (batchRows_ == 0) finish();
    }

    void finish() {
        atEnd_ = true;
        close();
    }

    // Closing frees the server's copy of the rows and the hold on the tables.
    void close() {
        if (!open_) return;
        open_ = false;
        if (PQtransactionStatus(connection_.raw()) == PQTRANS_INERROR) return;
        connection_.run("CLOSE " + name_);
    }

    PgSession& connection_;
    std::string name_;
    bool open_ = false;
    ResultPtr batch_;
    int batchRows_ = 0;
    int index_ = 0;
    long fetched_ = 0;
    bool exhausted_ = false;
    bool atEnd_ = false;
    long count_ = -1;
    int columns_ = 0;
    std::vector<std::string> names_;
    std::vector<Oid> types_;
    mutable std::vector<Value> row_;
    mutable std::vector<std::uint64_t> loadedAt_;
    std::uint64_t rowNumber_ = 1;
};

}  // namespace

std::unique_ptr<Cursor> openPgCursor(PgSession& session, const std::string& sql, const Parameters& parameters) {
    return std::make_unique<PgCursor>(session, sql, parameters);
}

}  // namespace brindle::db
