// Synonym resolution; see Synonyms.h.
#include "preparation/Synonyms.h"

#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "preparation/RunContext.h"
#include "preparation/Statements.h"

#include <stdexcept>
#include <string>

namespace brindle::preparation {

namespace sql = statements::sqlite;

namespace {

bool readUseRecommendedNames(const platform::Registry& registry) {
    const auto value = registry.readDword(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames);
    if (!value)
        throw std::runtime_error(std::string("Unable to read the registry value \"") +
                                 kUseRecommendedTaxonNames + "\" of " +
                                 platform::kHostUserSettingsKey + ": it is missing or not a DWORD");
    return *value != 0;
}

}  // namespace

void ApplySynonyms(RunContext& context) {
    context.setProgressCaption(platform::tr(N_("Processing synonyms")));
    const bool recommended = readUseRecommendedNames(context.registry());
    const bool preferredOnly = context.options().synonymHandling == 1;
    const char* statement =
        preferredOnly ? (recommended ? sql::kSynonymsAllRecommended : sql::kSynonymsAllPreferred)
                      : (recommended ? sql::kSynonymsNonLatinRecommended
                                     : sql::kSynonymsNonLatinPreferred);
    context.hostConnection().execute(statement);
}

}  // namespace brindle::preparation
