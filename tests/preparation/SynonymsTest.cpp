// Synonyms: the four maps, chosen by rgSynonymHandling and the host's "Use
// Recommended Taxon Names", taken when #interim is built.
#include "PreparationFixture.h"

#include "preparation/InterimTable.h"

namespace brindle::preparation::testing {
namespace {

constexpr const char* kLatin = "TLIBELLISPER0001";     // preferred Latin name
constexpr const char* kSynonym = "TLIBELLISHOR0001";   // Latin synonym
constexpr const char* kUpperLa = "TLIBELLISUPP0001";   // Latin synonym, language written "LA"
constexpr const char* kEnglish = "TLIDAISY00000001";   // English common name
constexpr const char* kGerman = "TLIGAENSEBL00001";    // German common name
constexpr const char* kRecommended = "TLIBELLISREC0001";

class SynonymsTest : public PreparationTest {
protected:
    SynonymsTest() {
        int n = 0;
        for (const auto& [item, language] : std::vector<std::pair<const char*, const char*>>{
                 {kLatin, "la"}, {kSynonym, "la"}, {kUpperLa, "LA"}, {kEnglish, "en"}, {kGerman, "de"},
                 {kRecommended, "la"}}) {
            ++n;
            db::TaxonNameRow name;
            name.taxonKey = key("TAX", std::to_string(n));
            name.taxonVersionKey = key("TVK", std::to_string(n));
            name.taxonListItemKey = item;
            name.name = std::string("name ") + item;
            name.language = language;
            name.preferredKey = kLatin;
            name.recommendedKey = kRecommended;
            writer.addTaxonName(name);
            add({.id = std::to_string(n), .taxon = item, .spatialRef = "3920"});
        }
        CreateInterimTable(run());
    }

    std::vector<std::string> keys() {
        return rows("SELECT Taxon_List_Item_Key FROM [#interim] ORDER BY Taxon_Occurrence_Key");
    }
};

TEST_F(SynonymsTest, OptionAndHostSettingChooseOneOfFourStatements) {
    struct Case {
        int item;
        bool recommended;
        std::vector<std::string> expected;  // for kLatin, kSynonym, kUpperLa, kEnglish, kGerman, kRecommended
    };
    const std::vector<Case> cases = {
        {1, true, {kRecommended, kRecommended, kRecommended, kRecommended, kRecommended, kRecommended}},
        {1, false, {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin}},
        {0, true, {kLatin, kSynonym, kUpperLa, kRecommended, kRecommended, kRecommended}},
        {0, false, {kLatin, kSynonym, kUpperLa, kLatin, kLatin, kRecommended}},
        {2, false, {kLatin, kSynonym, kUpperLa, kLatin, kLatin, kRecommended}}};
    for (const auto& c : cases) {
        options.synonyms = c.item == 1 ? SynonymHandling::PreferredOnly : SynonymHandling::DistinctNames;
        setUseRecommendedNames(c.recommended);
        CreateInterimTable(run());
        EXPECT_EQ(keys(), c.expected) << "item " << c.item << ", recommended " << c.recommended;
    }
    EXPECT_FALSE(connection.tableExists("#synonyms"));
}

TEST_F(SynonymsTest, MissingOrNonDwordSettingEndsTheRunBeforeAnyStatement) {
    options.synonyms = SynonymHandling::PreferredOnly;
    const auto before = keys();
    registry.deleteValue(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames);
    EXPECT_THROW(CreateInterimTable(run()), std::runtime_error);
    registry.writeString(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames, "1");
    EXPECT_THROW(CreateInterimTable(run()), std::runtime_error);
    EXPECT_EQ(keys(), before);
}

}  // namespace
}  // namespace brindle::preparation::testing
