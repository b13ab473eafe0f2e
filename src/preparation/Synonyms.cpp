// The synonym map; see Synonyms.h.
#include "preparation/Synonyms.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "preparation/RunContext.h"

#include <stdexcept>
#include <string>

namespace brindle::preparation {

namespace {

bool readUseRecommendedNames(const platform::Registry& registry) {
    const auto value = registry.readDword(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames);
    if (!value)
        throw platform::Error(std::string("Unable to read the registry value \"") + kUseRecommendedTaxonNames +
                              "\" of " + platform::kHostUserSettingsKey + ": it is missing or not a DWORD");
    return *value != 0;
}

}  // namespace

std::string_view ChooseSynonymMap(const RunContext& run) {
    // The setting is read before anything is sent to the connection, so when it throws, an
    // existing #synonyms is left as it was.
    const bool recommended = readUseRecommendedNames(run.registry());
    const bool allNames = run.options().synonyms == SynonymHandling::PreferredOnly;
    const auto& sql = run.sql().synonyms;
    // The two choices are independent, which gives four statements: PreferredOnly with a registry
    // value of 1 takes fillAllToRecommended, while distinct names with 0 takes
    // fillNonLatinToPreferred.
    return allNames ? (recommended ? sql.fillAllToRecommended : sql.fillAllToPreferred)
                    : (recommended ? sql.fillNonLatinToRecommended : sql.fillNonLatinToPreferred);
}

void FillSynonymMap(RunContext& run, std::string_view fill) {
    const auto& sql = run.sql().synonyms;
    auto& connection = run.connection();
    // Dropped first, so that create does not meet the table of an earlier run on this connection.
    connection.execute(sql.drop);
    connection.execute(sql.create);
    // Rows handed in by the environment replace the statement, and fill is then ignored. The
    // pointer decides, not the number of rows.
    if (const auto* handed = run.environment().handedSynonyms) {
        db::insertRows(connection, run.sql().parts.insertSynonym, *handed);
        return;
    }
    connection.execute(fill);
}

void DropSynonymMap(RunContext& run) { run.connection().execute(run.sql().synonyms.drop); }

}  // namespace brindle::preparation
