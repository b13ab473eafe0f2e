/*
 * Holds a fixed table of plants and writes it as taxon names through a RecordsWriter. The table is
 * walked once in order, and each name of a plant takes the next key number, so keys depend on
 * table order and on which optional names are present. Each name written is also added to the
 * returned list, together with the keys that link it to its taxon's preferred and recommended
 * names. The weights play no part in the writing; they are handed out separately, by the same
 * taxon index that the returned names carry.
 */
#include "sample/SampleTaxa.h"

#include "db/RecordsWriter.h"

#include <array>

namespace brindle::sample {

using namespace db;
namespace {

// Both pointers refer to string literals, or are null where a taxon has no such name.
struct LatinName {
    const char* name;
    const char* authority;
};

// One plant with all its names. The preferred and German names are required, because the writing
// code uses them without a null check; the others may be absent as noted.
struct TaxonData {
    LatinName preferred;
    const char* attribute;  // nullptr: none
    const char* german;
    const char* english;    // nullptr: none
    LatinName synonym;      // name nullptr: none
    LatinName recommended;  // name nullptr: the preferred name is recommended
    int weight;             // relative frequency in the records
};

// Fills the synonym or recommended slot of a taxon that has none; the writing loop tests the null
// name.
constexpr LatinName kNone{nullptr, nullptr};

// A plant's position is its taxon index. Inserting, removing or moving an entry, or adding an
// optional name, shifts the keys of the names after it. Keep the array size equal to the number of
// entries: a larger size compiles, but leaves trailing entries with null names.
const std::array<TaxonData, 40> kTaxa{{
    {{"Bellis perennis", "L."}, nullptr, "Gänseblümchen", "Daisy", kNone, kNone, 40},
    {{"Taraxacum officinale", "F. H. Wigg."}, "agg.", "Wiesen-Löwenzahn", "Dandelion", kNone, kNone, 45},
    {{"Urtica dioica", "L."}, nullptr, "Große Brennnessel", "Common Nettle", kNone, kNone, 50},
    {{"Anemone nemorosa", "L."}, nullptr, "Busch-Windröschen", "Wood Anemone", kNone, kNone, 25},
    {{"Ranunculus acris", "L."}, nullptr, "Scharfer Hahnenfuß", "Meadow Buttercup", kNone, kNone, 30},
    {{"Ranunculus ficaria", "L."}, nullptr, "Scharbockskraut", "Lesser Celandine", kNone, {"Ficaria verna", "Huds."}, 20},
    {{"Galium aparine", "L."}, nullptr, "Kletten-Labkraut", "Cleavers", kNone, kNone, 30},
    {{"Plantago lanceolata", "L."}, nullptr, "Spitz-Wegerich", "Ribwort Plantain", kNone, kNone, 35},
    {{"Plantago major", "L."}, nullptr, "Breit-Wegerich", nullptr, kNone, kNone, 30},
    {{"Trifolium pratense", "L."}, nullptr, "Rot-Klee", "Red Clover", kNone, kNone, 30},
    {{"Trifolium repens", "L."}, nullptr, "Weiß-Klee", "White Clover", kNone, kNone, 30},
    {{"Achillea millefolium", "L."}, "agg.", "Gewöhnliche Schafgarbe", "Yarrow", kNone, kNone, 28},
    {{"Leucanthemum vulgare", "Lam."}, nullptr, "Wiesen-Margerite", "Oxeye Daisy", {"Chrysanthemum leucanthemum", "L."}, kNone, 18},
    {{"Centaurea jacea", "L."}, nullptr, "Wiesen-Flockenblume", nullptr, kNone, kNone, 15},
    {{"Lamium album", "L."}, nullptr, "Weiße Taubnessel", "White Dead-nettle", kNone, kNone, 20},
    {{"Aegopodium podagraria", "L."}, nullptr, "Giersch", "Ground-elder", kNone, kNone, 25},
    {{"Alliaria petiolata", "(M. Bieb.) Cavara & Grande"}, nullptr, "Knoblauchsrauke", "Garlic Mustard", {"Sisymbrium alliaria", "(L.) Scop."}, kNone, 18},
    {{"Primula veris", "L."}, nullptr, "Echte Schlüsselblume", "Cowslip", kNone, kNone, 10},
    {{"Arnica montana", "L."}, nullptr, "Arnika", nullptr, kNone, kNone, 3},
    {{"Digitalis purpurea", "L."}, nullptr, "Roter Fingerhut", "Foxglove", kNone, kNone, 8},
    {{"Drosera rotundifolia", "L."}, nullptr, "Rundblättriger Sonnentau", "Round-leaved Sundew", kNone, kNone, 3},
    {{"Menyanthes trifoliata", "L."}, nullptr, "Fieberklee", "Bogbean", kNone, kNone, 3},
    {{"Calluna vulgaris", "(L.) Hull"}, nullptr, "Besenheide", "Heather", {"Erica vulgaris", "L."}, kNone, 12},
    {{"Vaccinium myrtillus", "L."}, nullptr, "Heidelbeere", "Bilberry", kNone, kNone, 14},
    {{"Fagus sylvatica", "L."}, nullptr, "Rotbuche", "Beech", kNone, kNone, 25},
    {{"Quercus robur", "L."}, nullptr, "Stiel-Eiche", "Pedunculate Oak", {"Quercus pedunculata", "Ehrh."}, kNone, 25},
    {{"Betula pendula", "Roth"}, nullptr, "Hänge-Birke", "Silver Birch", {"Betula verrucosa", "Ehrh."}, kNone, 20},
    {{"Sambucus nigra", "L."}, nullptr, "Schwarzer Holunder", "Elder", kNone, kNone, 22},
    {{"Hedera helix", "L."}, nullptr, "Efeu", "Ivy", kNone, kNone, 20},
    {{"Convallaria majalis", "L."}, nullptr, "Maiglöckchen", "Lily-of-the-valley", kNone, kNone, 8},
    {{"Polygonatum multiflorum", "(L.) All."}, nullptr, "Vielblütige Weißwurz", nullptr, kNone, kNone, 8},
    {{"Orchis mascula", "(L.) L."}, nullptr, "Stattliches Knabenkraut", "Early-purple Orchid", kNone, kNone, 4},
    {{"Dactylorhiza majalis", "(Rchb.) P. F. Hunt & Summerh."}, nullptr, "Breitblättriges Knabenkraut", nullptr, {"Orchis majalis", "Rchb."}, kNone, 4},
    {{"Pulsatilla vulgaris", "Mill."}, nullptr, "Gewöhnliche Kuhschelle", "Pasqueflower", {"Anemone pulsatilla", "L."}, kNone, 2},
    {{"Polygonum bistorta", "L."}, nullptr, "Wiesen-Knöterich", "Common Bistort", kNone, {"Bistorta officinalis", "Delarbre"}, 8},
    {{"Fallopia japonica", "(Houtt.) Ronse Decr."}, nullptr, "Japanischer Staudenknöterich", "Japanese Knotweed", kNone, {"Reynoutria japonica", "Houtt."}, 10},
    {{"Impatiens glandulifera", "Royle"}, nullptr, "Drüsiges Springkraut", "Himalayan Balsam", kNone, kNone, 12},
    {{"Heracleum mantegazzianum", "Sommier & Levier"}, nullptr, "Riesen-Bärenklau", "Giant Hogweed", kNone, kNone, 6},
    {{"Caltha palustris", "L."}, nullptr, "Sumpf-Dotterblume", "Marsh-marigold", kNone, kNone, 10},
    {{"Iris pseudacorus", "L."}, nullptr, "Sumpf-Schwertlilie", "Yellow Iris", kNone, kNone, 10},
}};

// Keys: Taxon, Taxon_Version and Taxon_List_Item rows share their number.
struct KeyMaker {
    // Starts at 1 and is never reset, so no number is used twice within a run of writeSampleTaxa.
    std::uint64_t next = 1;
    struct Keys {
        std::string taxon, version, item;
    };
    // Makes the three keys of one name from a single number; the prefixes tell the tables apart.
    // Each call uses up a number, so call it once per name written.
    Keys take() {
        const std::uint64_t n = next++;
        return {makeKey("BRNDLTX0", n), makeKey("BRNDLTV0", n), makeKey("BRNDLTL0", n)};
    }
};

}  // namespace

int sampleTaxonCount() { return static_cast<int>(kTaxa.size()); }

// The weight is relative to those of the other taxa, not a percentage: 50 for Urtica dioica
// against 25 for Anemone nemorosa. An index outside the table throws std::out_of_range; a negative
// one becomes a huge size_t and fails the same way.
int sampleTaxonWeight(int taxon) { return kTaxa.at(static_cast<std::size_t>(taxon)).weight; }

// The order within a taxon is preferred, recommended, German, English, synonym, with absent names
// skipped. Nothing here depends on a seed or on the database, so the keys repeat from run to run.
std::vector<SampleTaxonName> writeSampleTaxa(RecordsWriter& writer) {
    std::vector<SampleTaxonName> names;
    KeyMaker keys;
    for (int t = 0; t < sampleTaxonCount(); ++t) {
        const TaxonData& data = kTaxa[static_cast<std::size_t>(t)];
        const auto preferred = keys.take();
        // The recommended keys are needed before any row is written, since the preferred row
        // already refers to them. They therefore take the number right after the preferred ones:
        // Ranunculus ficaria has 16, Ficaria verna 17 and the German name 18. Without a separate
        // recommended name, the preferred keys serve for both.
        const auto recommended = data.recommended.name ? keys.take() : preferred;
        const std::string preferredName = data.preferred.name;

        // Writes one name and records it in the result in the same step, which keeps list and
        // database in the same order. Null authority and attribute become empty strings. The
        // German name accompanies each row, whatever that row's own language.
        auto write = [&](const KeyMaker::Keys& k, NameRole role, const char* name, const char* authority,
                         const char* language, const char* attribute, const std::string& preferredKey,
                         const std::string& recommendedKey, const std::string& preferredText) {
            writer.addTaxonName({k.taxon, k.version, k.item, name, authority ? authority : "", language,
                                 attribute ? attribute : "", preferredKey, recommendedKey, preferredText,
                                 data.german});
            names.push_back({t, role, k.item, name, language, preferredKey, recommendedKey});
        };

        // The preferred name refers to itself as preferred. It is the one row that carries the
        // attribute, such as "agg.".
        write(preferred, NameRole::Preferred, data.preferred.name, data.preferred.authority, "la", data.attribute,
              preferred.item, recommended.item, preferredName);
        // The newer name is entered as a preferred name in its own right, with its own item key in
        // both links. It is tied to the old name through the recommended key that the taxon's rows
        // share, not through the preferred key.
        if (data.recommended.name)
            write(recommended, NameRole::Recommended, data.recommended.name, data.recommended.authority, "la",
                  nullptr, recommended.item, recommended.item, data.recommended.name);
        // Common names are rows with keys of their own, pointing back to the Latin preferred item.
        // They have no authority.
        write(keys.take(), NameRole::German, data.german, nullptr, "de", nullptr, preferred.item, recommended.item,
              preferredName);
        if (data.english)
            write(keys.take(), NameRole::English, data.english, nullptr, "en", nullptr, preferred.item,
                  recommended.item, preferredName);
        // A synonym keeps its own authority but links to the preferred and recommended items, so
        // it can be resolved to either.
        if (data.synonym.name)
            write(keys.take(), NameRole::Synonym, data.synonym.name, data.synonym.authority, "la", nullptr,
                  preferred.item, recommended.item, preferredName);
    }
    return names;
}

}  // namespace brindle::sample
