// The check of a --database option, shared by the programs that open a
// records database: an SQLite file that exists, or a PostgreSQL URI, whose
// server is asked only when the database is opened.
#pragma once

#include "db/PgConnection.h"

#include <CLI/CLI.hpp>

#include <string>

namespace brindle::cli {

inline CLI::Validator existingRecordsDatabase() {
    return CLI::Validator(
        [](std::string& text) { return db::isServerAddress(text) ? std::string() : CLI::ExistingFile(text); },
        "FILE|URI");
}

}  // namespace brindle::cli
