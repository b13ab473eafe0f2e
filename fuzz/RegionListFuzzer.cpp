// Fuzzes the region list as the Region page takes it: the memo's text cleaned,
// split into sheets and checked; a list the page accepts holds only
// four-character whole numbers, and each reaches the database as a literal
// that reads back as the same sheet.
#include "FuzzSupport.h"

#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "preparation/RunOptions.h"
#include "wizard/WizardValidation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using brindle::fuzz::check;
namespace db = brindle::db;
namespace preparation = brindle::preparation;
namespace wizard = brindle::wizard;

db::Connection& database() {
    static const std::unique_ptr<db::SqliteConnection> connection = db::SqliteConnection::openInMemory();
    return *connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cleaned = preparation::CleanMtbList(text);
    check(cleaned.find_first_of(" \t\r\n") == std::string::npos, "the cleaned list has no blanks or line breaks",
          cleaned);

    const std::vector<std::string> sheets = preparation::splitMtbList(cleaned);
    check(sheets.empty() == cleaned.empty(), "only an empty list has no sheets", cleaned);
    std::string joined;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        check(sheets[i].find(';') == std::string::npos, "a sheet holds no semicolon", sheets[i]);
        joined += (i == 0 ? "" : ";") + sheets[i];
    }
    check(joined == cleaned, "the sheets joined by semicolons give the cleaned list", cleaned);

    if (!wizard::IsValidMtbList(text)) return 0;
    for (const std::string& sheet : sheets) {
        check(sheet.size() == 4 && wizard::IsInteger(sheet), "an accepted sheet is a four-character whole number",
              sheet);
        // As the region filter puts it into its statement.
        const db::Value back = database().query("SELECT " + db::quoteLiteral(sheet)).field(0);
        check(back == db::Value(sheet), "an accepted sheet's literal reads back as the sheet", sheet);
    }
    return 0;
}
