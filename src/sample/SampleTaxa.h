// The taxon dictionary of the sample records database: German plants with their
// Latin names and authorities, German (and some English) common names as names
// of their own, Latin synonyms, and a few taxa whose recommended name differs
// from the list's preferred name.
#pragma once

#include <string>
#include <vector>

namespace brindle::db { class RecordsWriter; }

namespace brindle::sample {

enum class NameRole {
    Preferred,    // the Latin name the list prefers
    Recommended,  // a newer Latin name the host recommends instead of the preferred one
    Synonym,      // a Latin synonym
    German,       // a German common name
    English,      // an English common name
};

// One name of the dictionary as written to the database.
struct SampleTaxonName {
    int taxon = 0;  // index of its taxon, 0-based
    NameRole role = NameRole::Preferred;
    std::string taxonListItemKey;
    std::string name;
    std::string language;
    std::string preferredKey;    // Taxon_List_Item.Preferred_Name
    std::string recommendedKey;  // Index_Taxon_Name.Recommended_Taxon_List_Item_Key
};

// Writes every name and returns them in writing order; the keys are the same
// for every database (they do not depend on the seed).
std::vector<SampleTaxonName> writeSampleTaxa(db::RecordsWriter& writer);

// Number of taxa in the dictionary; a taxon's weight makes common plants frequent.
int sampleTaxonCount();
int sampleTaxonWeight(int taxon);

}  // namespace brindle::sample
