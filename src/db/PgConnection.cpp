// The PostgreSQL backend of the host database connection; see PgConnection.h.
#include "db/PgConnection.h"

#include "db/PgCursor.h"
#include "db/PgServerBehaviour.h"
#include "db/PgSession.h"
#include "db/PgValues.h"

#include "platform/I18n.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>

namespace brindle::db {
namespace {

// COPY data is sent in pieces of about this size.
constexpr std::size_t kCopyChunk = 1 << 20;

// The prefix must be given in lower case, as only the text is folded. The cast keeps bytes above
// 127 valid for tolower.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool isServerAddress(std::string_view text) {
    return startsWithNoCase(text, "postgresql://") || startsWithNoCase(text, "postgres://");
}

std::string addressWithoutPassword(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::string(uri);
    std::string out(uri.substr(0, scheme + 3));
    std::string_view rest = uri.substr(scheme + 3);
    const auto authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    // The last @ ends the user part, so a password that itself holds an @ is dropped whole: of
    // user:a@b@host there remains user@host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        out.append(user.substr(0, user.find(':')));
        out.append(authority.substr(at));
    } else {
        out.append(authority);
    }
    if (authorityEnd == std::string_view::npos) return out;
    rest = rest.substr(authorityEnd);
    const auto query = rest.find('?');
    out.append(rest.substr(0, query));
    if (query == std::string_view::npos) return out;
    // The parameters, less any password.
    std::string_view parameters = rest.substr(query + 1);
    // Stays "?" until a parameter has been kept, so dropping the first one still leaves a
    // well-formed query part, and dropping the only one leaves no "?" behind.
    char separator = '?';
    while (!parameters.empty()) {
        const auto amp = parameters.find('&');
        const std::string_view parameter = parameters.substr(0, amp);
        if (!startsWithNoCase(parameter, "password=")) {
            out += separator;
            out.append(parameter);
            separator = '&';
        }
        if (amp == std::string_view::npos) break;
        parameters = parameters.substr(amp + 1);
    }
    return out;
}

std::string withLowerCaseScheme(std::string_view uri) {
    std::string out(uri);
    const auto scheme = out.find("://");
    if (scheme == std::string::npos || !isServerAddress(uri)) return out;
    for (std::size_t i = 0; i < scheme; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

namespace {

// Gives -1 for a character that is no hex digit, which percentDecoded uses as its test.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns p%40ss into p@ss: 4 * 16 + 0 is 64, the code of @. A % without two hex digits after it is
// copied as it stands.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The passwords a URI holds, as written and as libpq reads them.
std::vector<std::string> passwordsIn(std::string_view uri) {
    std::vector<std::string> found;
    const auto keep = [&](std::string_view password) {
        // An empty password must not get into the list: withoutPasswords searches for each entry,
        // and an empty text is found everywhere.
        if (password.empty()) return;
        found.emplace_back(password);
        const std::string decoded = percentDecoded(password);
        if (decoded != password) found.push_back(decoded);
    };
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return found;
    const std::string_view rest = uri.substr(scheme + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        // Cuts at the first colon, so later ones belong to the password: user:a:b gives a:b.
        if (const auto colon = user.find(':'); colon != std::string_view::npos) keep(user.substr(colon + 1));
    }
    // A password parameter anywhere: the query part, or what a malformed URI leaves of it.
    for (std::size_t at = 0; (at = uri.find("password=", at)) != std::string_view::npos; at += 9) {
        // Counts only where a parameter can begin, so a longer name that merely ends in
        // "password=" is passed over. The step of 9 is the length of "password=".
        if (at > 0 && uri[at - 1] != '?' && uri[at - 1] != '&') continue;
        const std::string_view value = uri.substr(at + 9);
        keep(value.substr(0, value.find('&')));
    }
    return found;
}

}  // namespace

std::string withoutPasswords(std::string text, std::string_view uri) {
    const std::string shown = addressWithoutPassword(uri);
    for (std::size_t at; !uri.empty() && (at = text.find(uri)) != std::string::npos;) text.replace(at, uri.size(), shown);
    std::vector<std::string> passwords = passwordsIn(uri);
    // The longest first, so that no shorter one leaves a part of a longer.
    std::sort(passwords.begin(), passwords.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& password : passwords)
        for (std::size_t at; (at = text.find(password)) != std::string::npos;) text.replace(at, password.size(), "********");
    return text;
}

// --- PgConnection -------------------------------------------------------------

PgConnection::PgConnection(std::unique_ptr<PgSession> session) : session_(std::move(session)) {}

// Connects, sorts a failure into one of three messages, and runs the setup statements before
// anyone gets the connection. Every message names the server by the address without its password.
std::unique_ptr<PgConnection> PgConnection::open(std::string_view given, OpenMode) {
    const std::string address = withLowerCaseScheme(given);
    const std::string_view uri = address;
    const std::string shown = addressWithoutPassword(uri);
    // Later keywords win over what the URI says: the program reads and writes UTF-8.
    const char* keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    // The last argument, 1, lets libpq read the dbname value as a whole URI. The fallback name
    // applies only where the URI or the environment sets no application name.
    const char* values[] = {address.c_str(), "UTF8", "brindle", nullptr};
    ConnPtr connection(PQconnectdbParams(keywords, values, 1));
    // libpq returns null only when it cannot allocate the connection; other failures come as a
    // connection with a bad status.
    if (!connection) throw DatabaseError("Cannot connect to " + shown + ": out of memory");
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        // libpq may quote the address it could not read, password and all.
        const std::string message = withoutPasswords(withoutPasswords(trimmed(PQerrorMessage(connection.get())), uri), given);
        // The failed connection does not tell what kind of failure it was, so a ping with the same
        // parameters finds out: no attempt means unusable parameters, no response an unreachable
        // server. Otherwise the server did answer, and it was the login that failed.
        switch (PQpingParams(keywords, values, 1)) {
            case PQPING_NO_ATTEMPT:
                throw DatabaseError("The database address " + shown + " cannot be used: " + message);
            case PQPING_NO_RESPONSE:
                throw DatabaseError("Cannot reach the PostgreSQL server of " + shown + ": " + message);
            default:
                throw DatabaseError("The PostgreSQL server refused the connection to " + shown +
                                    " (the user, its password or the database name): " + message);
        }
    }
    // Notices (a DROP ... IF EXISTS of nothing) are not the user's concern.
    PQsetNoticeProcessor(connection.get(), [](void*, const char*) {}, nullptr);
    auto session = std::make_unique<PgSession>();
    // From here on the session owns the connection and the local pointer is empty, so the code
    // below goes through session->raw().
    session->connection = std::move(connection);
    session->shown = shown;
    try {
        for (const std::string& statement : splitPgScript(pgSessionSetupSql())) session->run(statement);
    } catch (const DatabaseError& error) {
        // Recognised by words in the error's own message, so rewording that message means changing
        // this text too; without a match the original error goes on unchanged. A lost connection
        // or an open transaction is not taken for a missing privilege.
        if (PQstatus(session->raw()) == CONNECTION_OK && PQtransactionStatus(session->raw()) == PQTRANS_IDLE &&
            std::string_view(error.what()).find("lacks a right") != std::string_view::npos)
            throw DatabaseError("The database role of " + shown +
                                " may not create temporary tables (it needs the TEMPORARY privilege on the "
                                "database): " + error.what());
        throw;
    }
    return std::unique_ptr<PgConnection>(new PgConnection(std::move(session)));
}

PgConnection::~PgConnection() {
    try {
        // Inserts that execute() queued may still be waiting here.
        session_->sendPending();
    } catch (...) {
        // Closing the session drops what it held; the error has no one to go to.
    }
}

// An insert with parameters inside an open transaction is queued instead of run at once. Its error
// can therefore surface in a later call, which is acceptable because the transaction as a whole
// then fails. Outside a transaction each statement runs immediately, so its effect and its error
// belong to this call.
void PgConnection::execute(std::string_view sql, const Parameters& parameters) {
    if (!parameters.empty() && PQtransactionStatus(session_->raw()) == PQTRANS_INTRANS && firstWord(sql) == "insert")
        session_->insertLater(pgsqlText(sql), parameters);
    else
        session_->run(pgsqlText(sql), parameters);
}

void PgConnection::executeScript(std::string_view sql) {
    for (const std::string& statement : splitPgScript(sql)) session_->run(pgsqlText(statement, false));
}

RowSet PgConnection::query(std::string_view sql, const Parameters& parameters) {
    return RowSet(openPgCursor(*session_, pgsqlText(sql), parameters));
}

std::vector<std::string> PgConnection::readOnlyQueryColumns(std::string_view sql) {
    // Queued inserts go out first, so that an error of theirs is not taken for one of this query;
    // only then is the old error text cleared.
    session_->sendPending();
    session_->lastError.clear();
    const std::string text = pgsqlText(sql, false);
    static constexpr std::string_view kReading[] = {"select", "with", "values", "table"};
    const std::string word = firstWord(text);
    // Checked before anything of the query is sent, so a plain UPDATE or DROP is refused without
    // asking the server.
    if (std::find(std::begin(kReading), std::end(kReading), word) == std::end(kReading))
        session_->fail(platform::formatText(platform::tr(kQueryWouldChange), {std::string(sql)}));
    // Preparing refuses a second statement; describing gives the columns without a run.
    if (!PQsendPrepare(session_->raw(), "", text.c_str(), 0, nullptr)) session_->failConnection();
    session_->await();
    // The empty name is the unnamed prepared statement, which the next one replaces, so nothing
    // has to be deallocated.
    if (!PQsendDescribePrepared(session_->raw(), "")) session_->failConnection();
    const ResultPtr description = session_->await();
    // A statement that yields no rows is described with zero fields.
    const int count = description ? PQnfields(description.get()) : 0;
    if (count == 0) session_->fail(platform::formatText(platform::tr(kQueryWithoutColumns), {std::string(sql)}));
    std::vector<std::string> columns;
    for (int i = 0; i < count; ++i) columns.emplace_back(PQfname(description.get(), i));
    return columns;
}

// Checks the query, then runs it between BEGIN READ ONLY and undo(). The rows are copied out of
// the result before the rollback, and undo() runs on success and on failure alike.
std::vector<Parameters> PgConnection::queryReadOnlyRows(std::string_view sql) {
    readOnlyQueryColumns(sql);
    // Within an open transaction BEGIN would only draw a warning, and the ROLLBACK below would
    // then throw away the caller's own work.
    if (PQtransactionStatus(session_->raw()) != PQTRANS_IDLE)
        session_->fail("A query from outside the program runs in a transaction of its own, not within another.");
    const std::string text = pgsqlText(sql, false);
    // A read-only transaction refuses every write to the database's tables
    // and sequences, whatever the query calls; what it may still make (a large
    // object) goes with the rollback, and a session's advisory locks go after.
    const auto undo = [this] {
        // ROLLBACK must come first: after a failed query the server refuses every other statement
        // until the transaction ends. Session-level advisory locks survive a rollback, hence the
        // second statement.
        session_->run("ROLLBACK");
        session_->run("SELECT pg_catalog.pg_advisory_unlock_all()");
    };
    std::vector<Parameters> rows;
    session_->run("BEGIN READ ONLY");
    try {
        const ResultPtr result = session_->run(text);
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        rows.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row) {
            // A NULL field keeps its default-constructed Value, since PQgetvalue would give an
            // empty string for it, not to be told from a real empty text.
            Parameters values(static_cast<std::size_t>(columns));
            for (int column = 0; column < columns; ++column)
                if (!PQgetisnull(result.get(), row, column))
                    values[static_cast<std::size_t>(column)] =
                        fieldValue(PQgetvalue(result.get(), row, column), PQgetlength(result.get(), row, column),
                                   PQftype(result.get(), column));
            rows.push_back(std::move(values));
        }
    } catch (...) {
        try {
            undo();
        } catch (...) {
            // The query's own error is the one to report.
        }
        throw;
    }
    undo();
    return rows;
}

std::string PgConnection::firstErrorDescription() const { return session_->lastError; }

// The "#" is part of the stored name and is compared with it. For "#interim" $2 is 1 and only the
// connection's temporary schema counts; for "Taxon" it is 0 and whatever the search path makes
// visible counts too, views and foreign tables included.
bool PgConnection::tableExists(std::string_view name) const {
    const bool temporary = !name.empty() && name.front() == '#';
    const ResultPtr found = session_->run(
        "SELECT 1 FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p') "
        "AND pg_catalog.lower(c.relname) = pg_catalog.lower($1) "
        "AND (c.relnamespace = pg_catalog.pg_my_temp_schema() "
        "OR ($2 = 0 AND pg_catalog.pg_table_is_visible(c.oid)))",
        {std::string(name), temporary ? 1 : 0});
    return found && PQntuples(found.get()) > 0;
}

void PgConnection::setInterruptCheck(InterruptCheck check) { session_->interruptCheck = std::move(check); }

// Sends the rows as one COPY in text format, from the row set's current row to its end. The
// columns must match the row set's fields in number and order, as values are read by position.
void PgConnection::copyRows(std::string_view table, const std::vector<std::string>& columns, RowSet& rows) {
    std::string sql = "COPY " + sqlName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + sqlName(columns[i]);
    sql += ") FROM STDIN";
    // Once COPY has begun the connection takes nothing but its data, so queued inserts have to
    // leave before it.
    session_->sendPending();
    session_->lastError.clear();
    if (!PQsendQueryParams(session_->raw(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        session_->failConnection();
    const ResultPtr start = session_->await();
    // Data may be sent only after the server has answered that it is ready to receive it.
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) session_->fail("COPY did not start: " + sql);
    std::string chunk;
    const auto send = [&] {
        if (PQputCopyData(session_->raw(), chunk.data(), static_cast<int>(chunk.size())) != 1)
            session_->failConnection();
        chunk.clear();
    };
    const int width = static_cast<int>(columns.size());
    for (; !rows.eof(); rows.next()) {
        for (int i = 0; i < width; ++i) {
            // Tabs stand between fields and a newline ends each row, so three fields take two
            // tabs.
            if (i) chunk += '\t';
            appendCopyField(chunk, rows.field(i));
        }
        chunk += '\n';
        // Tested after whole rows, so a piece can exceed kCopyChunk, 1048576 bytes, by up to one
        // row; memory use does not grow with the table.
        if (chunk.size() >= kCopyChunk) send();
    }
    if (!chunk.empty()) send();
    // The null message ends the COPY normally; a text here would make the server abandon it.
    if (PQputCopyEnd(session_->raw(), nullptr) != 1) session_->failConnection();
    // The server's verdict on the data arrives only now, so a rejected row is reported here and
    // not where it was sent.
    session_->await();
}

const std::string& PgConnection::shownAddress() const { return session_->shown; }

}  // namespace brindle::db
