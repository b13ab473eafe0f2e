// Replaces the taxon list item keys of #interim by the keys of preferred or
// recommended names, so that the records of one taxon come together.
#pragma once

namespace brindle::preparation {

class RunContext;

inline constexpr const char* kUseRecommendedTaxonNames = "Use Recommended Taxon Names";

// Only preferred names (rgSynonymHandling item 1) folds every name; distinct
// names folds only names in a language other than Latin. The host's "Use Recommended Taxon Names" chooses
// recommended over preferred names; a missing or non-DWORD value throws
// std::runtime_error before any statement runs.
void ApplySynonyms(RunContext& run);

}  // namespace brindle::preparation
