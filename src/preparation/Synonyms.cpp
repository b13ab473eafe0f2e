// Synonym resolution; see Synonyms.h.
#include "preparation/Synonyms.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "preparation/RunContext.h"

#include <stdexcept>
#include <string>

namespace brindle::preparation {

namespace {

bool readUseRecommendedNames(const platform::Registry& registry) {
    const auto value = registry.readDword(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames);
    if (!value)
        throw std::runtime_error(std::string("Unable to read the registry value \"") + kUseRecommendedTaxonNames +
                                 "\" of " + platform::kHostUserSettingsKey + ": it is missing or not a DWORD");
    return *value != 0;
}

}  // namespace

void ApplySynonyms(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Processing synonyms")));
    const bool recommended = readUseRecommendedNames(run.registry());
    const bool allNames = run.options().synonyms == SynonymHandling::PreferredOnly;
    const auto& sql = run.sql().synonyms;
    const std::string_view fill = allNames ? (recommended ? sql.fillAllToRecommended : sql.fillAllToPreferred)
                                           : (recommended ? sql.fillNonLatinToRecommended : sql.fillNonLatinToPreferred);
    auto& connection = run.connection();
    connection.execute(sql.drop);
    connection.execute(sql.create);
    try {
        connection.execute(fill);
        connection.execute(sql.apply);
    } catch (...) {
        try {
            connection.execute(sql.drop);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    connection.execute(sql.drop);
}

}  // namespace brindle::preparation
