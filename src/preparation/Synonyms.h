// Which taxon keys give way to the keys of preferred or recommended names, so
// that the records of one taxon come together: #synonyms, read when #interim
// is built.
#pragma once

#include <string_view>

namespace brindle::preparation {

class RunContext;

inline constexpr const char* kUseRecommendedTaxonNames = "Use Recommended Taxon Names";

// The statement that fills #synonyms for this run. Only preferred names
// (rgSynonymHandling item 1) folds every name; distinct names folds only names
// in a language other than Latin. The host's "Use Recommended Taxon Names"
// chooses recommended over preferred names; a missing or non-DWORD value
// throws std::runtime_error, so a run can ask before it changes anything.
std::string_view ChooseSynonymMap(const RunContext& run);
// Creates #synonyms anew with every taxon of the host's determinations whose
// key changes, by the chosen statement.
void FillSynonymMap(RunContext& run, std::string_view fill);
// Drops #synonyms; nothing happens when it is gone.
void DropSynonymMap(RunContext& run);

}  // namespace brindle::preparation
