// Darwin Core values into the host's; see TermMapping.h.
#include "dwc/TermMapping.h"

#include "db/RecordsWriter.h"
#include "geodll/geodll.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace brindle::dwc {
namespace {

// ASCII only: a word that begins with a letter outside ASCII counts as not lower, and after the
// genus splitScientificName takes such a word for the start of an authority.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Lower case, with only letters and digits left: "MTB-Quadrant" -> "mtbquadrant".
std::string folded(std::string_view text) {
    // Bytes from 0x80 up are kept, so the letters of UTF-8 words such as "Krüger" are not lost.
    // The casts to unsigned char are needed because the ctype functions are undefined for negative
    // characters.
    std::string key;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Splits at runs of white space and yields no empty word, which callers rely on when they look at
// a word's first character. A blank text gives an empty list.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) result.emplace_back(text.substr(start, i - start));
    }
    return result;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// Words that stand inside a name between its epithets.
constexpr std::array<std::string_view, 17> kRankMarkers{
    "subsp.", "ssp.", "var.", "subvar.", "f.", "fo.", "forma", "subf.", "cv.", "convar.", "nothosubsp.",
    "nothovar.", "sect.", "subg.", "ser.", "×", "x"};

bool isRankMarker(std::string_view word) {
    for (const auto marker : kRankMarkers)
        if (word == marker) return true;
    return false;
}

// Particles that begin an author's name in lower case: "de Candolle".
bool isAuthorParticle(std::string_view word) {
    return word == "de" || word == "van" || word == "von" || word == "du" || word == "da" || word == "der" ||
           word == "ex" || word == "le";
}

// The forms of the attributes a name ends in, and the host's spelling of each.
struct AttributeForm {
    std::string_view suffix;
    const char* attribute;
};
constexpr std::array<AttributeForm, 9> kAttributes{{{"agg.", "agg."},
                                                    {"aggr.", "agg."},
                                                    {"s. str.", "s. str."},
                                                    {"s.str.", "s. str."},
                                                    {"sensu stricto", "s. str."},
                                                    {"s. l.", "s. l."},
                                                    {"s.l.", "s. l."},
                                                    {"s. lat.", "s. l."},
                                                    {"sensu lato", "s. l."}}};

// The first form that matches ends the search. A blank must stand before the suffix and something
// before the blank, so neither a lone "agg." nor a word that merely ends in those letters is
// split. "Rubus fruticosus agg." has 21 characters and the one at index 16 is the blank, so the
// name becomes "Rubus fruticosus" and the attribute "agg.".
void splitAttribute(TaxonName& name) {
    for (const auto& form : kAttributes) {
        const std::string_view text = name.name;
        if (text.size() > form.suffix.size() + 1 && text.ends_with(form.suffix) &&
            text[text.size() - form.suffix.size() - 1] == ' ') {
            name.name = platform::withoutSpaceAround(text.substr(0, text.size() - form.suffix.size()));
            name.attribute = form.attribute;
            return;
        }
    }
}

}  // namespace

TaxonName splitScientificName(std::string_view scientificName, std::string_view authorship,
                              std::string_view taxonRank) {
    TaxonName result;
    const std::string_view full = platform::withoutSpaceAround(scientificName);
    authorship = platform::withoutSpaceAround(authorship);
    // A separate authorship settles where the name ends: it is taken off the end of the full name
    // if it stands there, and a name without it stays as it is. "Quercus robur L." with "L." gives
    // "Quercus robur".
    if (!authorship.empty()) {
        result.authority = authorship;
        std::string_view name = full;
        if (name.size() > authorship.size() && name.ends_with(authorship)) name.remove_suffix(authorship.size());
        result.name = joined(words(name));
    } else {
        // The first word is the genus (or a higher taxon); epithets and rank
        // markers follow in lower case, and the authority begins at the first
        // other word. An infraspecific part after the species' authority
        // (an autonym, "Quercus robur L. subsp. robur") belongs to the name,
        // and only an authority after it stays.
        const std::vector<std::string> parts = words(full);
        std::vector<std::string> name;
        std::vector<std::string> authority;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& word = parts[i];
            // Tells an epithet from what else can follow in lower case: a particle opens an
            // author's name, and a rank marker brings its own epithet. It decides below whether
            // "f." is the rank forma or the end of an author such as "L. f.".
            const bool epithetFollows = i + 1 < parts.size() && isLower(parts[i + 1][0]) &&
                                        !isAuthorParticle(parts[i + 1]) && !isRankMarker(parts[i + 1]);
            if (i == 0) {
                name.push_back(word);
            } else if (authority.empty() && isAuthorParticle(word) && i + 1 < parts.size() && !isLower(parts[i + 1][0])) {
                // In "Rosa canina de Vries" the particle is in lower case like an epithet, but the
                // capital after it shows that the authority begins here.
                authority.push_back(word);
            } else if (isRankMarker(word) && (authority.empty() || epithetFollows)) {
                // In "Quercus robur L. subsp. robur" the authority holds "L." when "subsp." comes
                // and an epithet follows, so it is dropped and the name goes on to "Quercus robur
                // subsp. robur". Once the authority has begun, a marker without an epithet after
                // it does not get here: the "f." of "Carex flava L. f." stays in the authority.
                if (!authority.empty() && epithetFollows) authority.clear();
                name.push_back(word);
                // The epithet is taken together with its marker and the index moved past it, so
                // the loop does not judge it a second time.
                if (epithetFollows) name.push_back(parts[++i]);
            } else if (authority.empty() && (isLower(word[0]) || word.starts_with("×"))) {
                name.push_back(word);
            } else {
                // From its first word on, the authority also keeps words in lower case, such as an
                // "ex" between two authors.
                authority.push_back(word);
            }
        }
        result.name = joined(name);
        result.authority = joined(authority);
    }
    splitAttribute(result);
    // The rank fills in an attribute where the name states none; a name that says "s. str." keeps
    // it even with the rank "species aggregate".
    const std::string rank = folded(taxonRank);
    if (result.attribute.empty() && (rank == "aggregate" || rank == "speciesaggregate" || rank == "agg"))
        result.attribute = "agg.";
    return result;
}

namespace {

// One end of a date: the year, and the month and day where given.
struct DatePart {
    int year = 0;
    int month = 0;  // 0: the whole year
    int day = 0;    // 0: the whole month
};

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!isDigit(c)) return false;
    return true;
}

int number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool valid(const DatePart& part) {
    using namespace std::chrono;
    if (part.year < 1 || part.year > 9999) return false;
    if (part.month == 0) return part.day == 0;
    if (part.month > 12) return false;
    if (part.day == 0) return true;
    // The calendar settles the length of the month, leap years included: 2000-02-29 passes,
    // 2001-02-29 does not.
    return year_month_day{year{part.year}, month{static_cast<unsigned>(part.month)}, day{static_cast<unsigned>(part.day)}}.ok();
}

// "2001", "2001-05", "2001-05-03", "20010503", "03.05.2001"; a time after "T" or a blank is cut off.
std::optional<DatePart> readDatePart(std::string_view text) {
    text = platform::withoutSpaceAround(text);
    const std::size_t time = text.find_first_of("T ");
    if (time != std::string_view::npos) text = text.substr(0, time);
    DatePart part;
    // The length is tested before the points are looked at, so the indexes lie inside the text.
    // Day and month need two digits each: "3.5.2001" matches no form and is refused.
    if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
        if (!allDigits(text.substr(0, 2)) || !allDigits(text.substr(3, 2)) || !allDigits(text.substr(6, 4)))
            return std::nullopt;
        part = {number(text.substr(6, 4)), number(text.substr(3, 2)), number(text.substr(0, 2))};
    } else if (text.size() == 8 && allDigits(text)) {
        part = {number(text.substr(0, 4)), number(text.substr(4, 2)), number(text.substr(6, 2))};
    } else {
        // The remaining forms have 4, 7 or 10 characters. "2001-5-3" is refused, as "5-" is no
        // two-digit month.
        if (text.size() < 4 || !allDigits(text.substr(0, 4))) return std::nullopt;
        part.year = number(text.substr(0, 4));
        if (text.size() > 4) {
            if (text.size() < 7 || text[4] != '-' || !allDigits(text.substr(5, 2))) return std::nullopt;
            part.month = number(text.substr(5, 2));
            if (text.size() > 7) {
                if (text.size() != 10 || text[7] != '-' || !allDigits(text.substr(8, 2))) return std::nullopt;
                part.day = number(text.substr(8, 2));
            }
        }
    }
    // A zero written for the month or day counts as not given: "2001-05-00" is the whole of May,
    // while "2001-00-05" is refused.
    if (part.month == 0 && part.day != 0) return std::nullopt;
    return valid(part) ? std::optional<DatePart>(part) : std::nullopt;
}

int firstDay(const DatePart& part) {
    return db::dayNumber(part.year, part.month == 0 ? 1 : part.month, part.day == 0 ? 1 : part.day);
}

int lastDay(const DatePart& part) {
    using namespace std::chrono;
    if (part.month == 0) return db::dayNumber(part.year, 12, 31);
    if (part.day != 0) return db::dayNumber(part.year, part.month, part.day);
    const year_month_day_last last{year{part.year}, month_day_last{month{static_cast<unsigned>(part.month)}}};
    return db::dayNumber(part.year, part.month, static_cast<int>(static_cast<unsigned>(last.day())));
}

// The letter for one end of a date: year, month or day. readEventDate writes it once for a single
// period and doubled for a range.
char precision(const DatePart& part) { return part.month == 0 ? 'Y' : part.day == 0 ? 'O' : 'D'; }

// The end of an interval may leave out what it shares with the start: "2001-05-03/10", "2001-05-03/06-10".
std::string completedEnd(std::string_view start, std::string_view end) {
    start = platform::withoutSpaceAround(start);
    end = platform::withoutSpaceAround(end);
    const std::size_t time = start.find_first_of("T ");
    if (time != std::string_view::npos) start = start.substr(0, time);
    if (end.size() >= 4 && allDigits(end.substr(0, 4))) return std::string(end);
    // The end replaces as many characters of the start as it has. For "2001-05-03" and "06-10" the
    // first 10 - 5 = 5 characters, "2001-", are kept, which gives "2001-06-10"; with "10" eight
    // are kept, which gives "2001-05-10".
    if (end.size() < start.size() && start.size() == 10) return std::string(start.substr(0, start.size() - end.size())) + std::string(end);
    return std::string(end);
}

}  // namespace

std::optional<VagueDate> readEventDate(std::string_view eventDate, std::string_view year, std::string_view month,
                                       std::string_view day) {
    eventDate = platform::withoutSpaceAround(eventDate);
    DatePart from;
    DatePart to;
    // A filled eventDate decides alone: when it cannot be read, year, month and day are not tried
    // in its place.
    if (!eventDate.empty()) {
        const std::size_t slash = eventDate.find('/');
        const auto start = readDatePart(eventDate.substr(0, slash));
        if (!start) return std::nullopt;
        from = to = *start;
        if (slash != std::string_view::npos) {
            const std::string_view endText = platform::withoutSpaceAround(eventDate.substr(slash + 1));
            // A time alone after the slash ends the same day.
            if (endText.find(':') == std::string_view::npos || endText.find('-') != std::string_view::npos) {
                const auto end = readDatePart(completedEnd(eventDate.substr(0, slash), endText));
                if (!end) return std::nullopt;
                to = *end;
            }
        }
    } else {
        year = platform::withoutSpaceAround(year);
        month = platform::withoutSpaceAround(month);
        day = platform::withoutSpaceAround(day);
        // An empty VagueDate is not the same as nullopt: a row that states no date passes as
        // undated, while a month or day without a year is unreadable.
        if (year.empty()) {
            if (!month.empty() || !day.empty()) return std::nullopt;
            return VagueDate{};
        }
        // The length limits keep number far from overflow. A month or day of one digit is taken
        // here, unlike in readDatePart.
        if (!allDigits(year) || (!month.empty() && !allDigits(month)) || (!day.empty() && !allDigits(day)) ||
            year.size() > 4 || month.size() > 2 || day.size() > 2)
            return std::nullopt;
        from = {number(year), month.empty() ? 0 : number(month), day.empty() ? 0 : number(day)};
        if ((from.month == 0 && from.day != 0) || !valid(from)) return std::nullopt;
        to = from;
    }
    VagueDate date;
    // The range runs from the first day of the start to the last day of the end, so
    // "2001-05/2001-07" covers 1 May to 31 July.
    date.start = firstDay(from);
    date.end = lastDay(to);
    if (*date.end < *date.start) return std::nullopt;
    // Ends of unlike precision, as in "2001/2001-05-03", become a range of days, "DD". Ends that
    // name the same period give one letter: "2001-05" is "O". Otherwise the letter is doubled:
    // "2001-05/2001-07" is "OO".
    const char kind = precision(from);
    if (kind != precision(to))
        date.type = "DD";
    else if (*date.start == firstDay(to) && *date.end == lastDay(from))
        date.type = std::string(1, kind);
    else
        date.type = std::string(2, kind);
    return date;
}

bool namesMtbGrid(std::string_view system) {
    const std::string key = folded(system);
    for (const std::string_view prefix : {"mtb", "tk25", "messtischblatt", "qqq", "qyx", "topographischekarte125000"})
        if (key.starts_with(prefix)) return true;
    return false;
}

std::optional<GridReference> readMtbReference(std::string_view text, std::string_view system) {
    text = platform::withoutSpaceAround(text);
    // A reference may repeat the grid's name before it: "MTB 3920/4".
    while (!text.empty() && !isDigit(text.front())) text.remove_prefix(1);
    if (text.size() < 4 || !allDigits(text.substr(0, 4))) return std::nullopt;
    std::string rest;
    // Separators are dropped, so "3920/4-1", "3920 41" and "392041" leave the same "41".
    for (const char c : text.substr(4)) {
        if (c == '/' || c == '-' || c == '.' || c == ' ' || c == '_' || c == ':') continue;
        rest += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string sheet(text.substr(0, 4));
    const auto quadrant = [](char c) { return c >= '1' && c <= '4'; };
    // An empty rest passes as well: a bare sheet is a reference without quadrants.
    const bool quadrants = rest.size() <= 3 && std::all_of(rest.begin(), rest.end(), quadrant);
    const std::string key = folded(system);
    const bool minuteSystem = key.find("qyx") != std::string::npos || key.find("minute") != std::string::npos;
    // A letter in second place marks a minute field whatever the system says. It is kept as a
    // digit: in "3920/4B2" the B becomes '1' + 1 = '2', which gives "3920422".
    if (rest.size() >= 2 && rest.size() <= 3 && quadrant(rest[0]) && rest[1] >= 'A' && rest[1] <= 'C' &&
        (rest.size() == 2 || (rest[2] >= '1' && rest[2] <= '5')))
        return GridReference{sheet + rest[0] + static_cast<char>('1' + (rest[1] - 'A')) + rest.substr(2), "QYX"};
    // Must come before the quadrant case: "3920/422" fits both, and the system's text alone tells
    // a minute field from three quadrant digits.
    if (minuteSystem && rest.size() == 3 && quadrant(rest[0]) && rest[1] >= '1' && rest[1] <= '3' && rest[2] >= '1' &&
        rest[2] <= '5')
        return GridReference{sheet + rest, "QYX"};
    if (quadrants) return GridReference{sheet + rest, "QQQ"};
    return std::nullopt;
}

std::string withMinuteRowLetter(const GridReference& reference) {
    std::string text = reference.reference;
    // Undoes what readMtbReference did to the letter: in "3920422" index 5 holds the row, and its
    // '2' becomes 'B'. The length test guards the index; a QQQ reference passes through unchanged.
    if (reference.system == "QYX" && text.size() >= 6) text[5] = static_cast<char>('A' + (text[5] - '1'));
    return text;
}

std::optional<unsigned> referenceSystemOf(std::string_view geodeticDatum) {
    std::string key;
    for (const char c : geodeticDatum)
        if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key.starts_with("EPSG")) key = key.substr(4);
    // A datum that is empty or called unknown counts as WGS 84, so such a row is not left out as
    // UnknownDatum.
    if (key.empty() || key == "UNKNOWN" || key == "NOTRECORDED" || key.starts_with("WGS84") ||
        key.starts_with("WGS1984") || key.starts_with("WORLDGEODETICSYSTEM1984"))
        return GEODLL_REFSYS_WGS84;
    if (key.starts_with("ETRS")) return GEODLL_REFSYS_ETRS89;
    if (key.starts_with("DHDN") || key.starts_with("POTSDAM") || key.starts_with("GAUSSKR") ||
        key.starts_with("DEUTSCHESHAUPTDREIECKSNETZ"))
        return GEODLL_REFSYS_DHDN;
    if (!allDigits(key)) return std::nullopt;
    // Cut to six digits, which fit an int, so stoi cannot throw on a long number.
    const int code = std::stoi(key.substr(0, std::min<std::size_t>(key.size(), 6)));
    // Codes of projected systems are accepted for the datum they rest on: 25832, a UTM zone,
    // counts as ETRS89 and 31467, a Gauss-Krüger zone, as DHDN.
    if (code == 4326 || (code >= 32601 && code <= 32660)) return GEODLL_REFSYS_WGS84;
    if (code == 4258 || code == 4936 || code == 4937 || (code >= 25828 && code <= 25838)) return GEODLL_REFSYS_ETRS89;
    if (code == 4314 || (code >= 31466 && code <= 31469) || (code >= 31492 && code <= 31495))
        return GEODLL_REFSYS_DHDN;
    return std::nullopt;
}

namespace {

enum class Projection { None, GaussKrueger, Utm };

Projection projectionOf(std::string_view system) {
    const std::string key = folded(system);
    if (key.find("utm") != std::string::npos) return Projection::Utm;
    if (key.find("gauss") != std::string::npos || key.find("gau\xc3\x9f") != std::string::npos ||
        key.starts_with("gk") || key.find("krger") != std::string::npos || key.find("kruger") != std::string::npos ||
        key.find("krueger") != std::string::npos || key.find("krüger") != std::string::npos)
        return Projection::GaussKrueger;
    return Projection::None;
}

// The zone a system's text or an EPSG code names: "GK3", "UTM 32N",
// "zone 32", EPSG:31467, EPSG:25832; 0 for none.
int zoneNamed(std::string_view system, std::string_view srs) {
    std::string digits;
    for (const char c : srs)
        if (isDigit(c)) digits += c;
    // A known EPSG code goes before the system's text. 31467 - 31464 and 31493 - 31490 both give
    // zone 3, and 25832 and 32632 leave 32 when divided by 100.
    if (digits.size() == 5) {
        const int code = number(digits);
        if (code >= 31466 && code <= 31469) return code - 31464;
        if (code >= 31492 && code <= 31495) return code - 31490;
        if ((code >= 25828 && code <= 25838) || (code >= 32601 && code <= 32660)) return code % 100;
    }
    // The last number of the system's text.
    std::string last;
    std::string current;
    // The blank added at the end closes a number the text ends in, as in "GK3". Taking the last
    // number passes over an earlier one: "ETRS89 / UTM zone 32N" gives 32, not 89.
    for (const char c : std::string(system) + ' ') {
        if (isDigit(c)) {
            current += c;
        } else if (!current.empty()) {
            last = current;
            current.clear();
        }
    }
    // More than two digits are no zone, and the 0 returned then fails the zone tests of
    // readProjectedCoordinates.
    return last.empty() || last.size() > 2 ? 0 : number(last);
}

bool wgs84Named(std::string_view system, std::string_view srs) {
    const std::string key = folded(system) + folded(srs);
    return key.find("wgs") != std::string::npos || key.find("326") != std::string::npos;
}

// The numbers of a text, and a zone with a latitude band before them ("32U").
bool readNumbers(std::string_view text, std::vector<double>& numbers, int& bandZone) {
    bandZone = 0;
    for (const std::string& word : words(std::string(text.begin(), text.end()))) {
        std::string token = word;
        while (!token.empty() && (token.back() == ',' || token.back() == ';')) token.pop_back();
        if (token.empty()) continue;
        // A zone with its band counts only before the first number, and once. It goes to bandZone
        // and not to numbers, so "32U 512345 5763241" gives two numbers and the zone 32.
        if (numbers.empty() && bandZone == 0 && token.size() >= 2 && token.size() <= 3 &&
            std::isalpha(static_cast<unsigned char>(token.back())) && allDigits(token.substr(0, token.size() - 1))) {
            bandZone = number(token.substr(0, token.size() - 1));
            continue;
        }
        double value = 0;
        if (!platform::tryParseFloat(token, value, platform::kDecimalPoint) || !std::isfinite(value)) return false;
        numbers.push_back(value);
    }
    return true;
}

std::string metres(double value) {
    char text[32];
    // Rounded first, as printf may turn a half to the even side: 512344.5 becomes 512345 and not
    // 512344.
    std::snprintf(text, sizeof text, "%.0f", std::round(value));
    return text;
}

}  // namespace

bool namesProjectedGrid(std::string_view system) { return projectionOf(system) != Projection::None; }

std::optional<ProjectedPoint> readProjectedCoordinates(std::string_view text, std::string_view system,
                                                       std::string_view verbatimSrs) {
    const Projection projection = projectionOf(system);
    if (projection == Projection::None) return std::nullopt;
    std::vector<double> numbers;
    int bandZone = 0;
    if (!readNumbers(text, numbers, bandZone)) return std::nullopt;
    ProjectedPoint point;
    if (projection == Projection::GaussKrueger) {
        if (numbers.size() != 2 || bandZone != 0) return std::nullopt;
        point.easting = numbers[0];
        point.northing = numbers[1];
        // An easting without its zone takes the one the system names.
        if (point.easting < 1e6) point.easting += 1e6 * zoneNamed(system, verbatimSrs);
        // The millions of the easting are the zone: 567890 with "GK3" has become 3567890 and gives
        // 3. Without a named zone nothing was added, so the zone is 0 and the next line refuses
        // the point.
        point.zone = static_cast<int>(std::floor(point.easting / 1e6));
        if (point.zone < 1 || point.zone > 120 || point.northing <= 0) return std::nullopt;
        point.referenceSystem = GEODLL_REFSYS_DHDN;
        point.reference = metres(point.easting) + " " + metres(point.northing);
        point.system = "GK" + std::to_string(point.zone);
        return point;
    }
    // "32 512345 5763241": the zone as a number of its own.
    if (numbers.size() == 3 && bandZone == 0 && numbers[0] == std::floor(numbers[0])) {
        // The number moves to bandZone so that "32 512345 5763241" and "32U 512345 5763241" go on
        // alike.
        bandZone = static_cast<int>(numbers[0]);
        numbers.erase(numbers.begin());
    }
    if (numbers.size() != 2) return std::nullopt;
    point.utm = true;
    point.zone = bandZone != 0 ? bandZone : zoneNamed(system, verbatimSrs);
    point.easting = numbers[0];
    point.northing = numbers[1];
    if (point.zone < 1 || point.zone > 60 || point.easting <= 0 || point.easting >= 1e6 || point.northing <= 0)
        return std::nullopt;
    point.referenceSystem = wgs84Named(system, verbatimSrs) ? GEODLL_REFSYS_WGS84 : GEODLL_REFSYS_ETRS89;
    point.reference = std::to_string(point.zone) + " " + metres(point.easting) + " " + metres(point.northing);
    point.system = "UTM";
    return point;
}

namespace {

// The host's letters: I native (indigen), E established alien (eingebürgert),
// S synanthropic (synanthrop), U casual (unbeständig), K cultivated
// (kultiviert), A planted out in the wild (angesalbt).
constexpr StatusRule kStatusTable[] = {
    {"degreeOfEstablishment", "native", 'I'},
    {"degreeOfEstablishment", "captive", 'K'},
    {"degreeOfEstablishment", "cultivated", 'K'},
    {"degreeOfEstablishment", "released", 'A'},
    {"degreeOfEstablishment", "failing", 'U'},
    {"degreeOfEstablishment", "casual", 'U'},
    {"degreeOfEstablishment", "reproducing", 'E'},
    {"degreeOfEstablishment", "established", 'E'},
    {"degreeOfEstablishment", "naturalised", 'E'},
    {"degreeOfEstablishment", "colonising", 'E'},
    {"degreeOfEstablishment", "invasive", 'E'},
    {"degreeOfEstablishment", "widespreadInvasive", 'E'},
    {"establishmentMeans", "native", 'I'},
    {"establishmentMeans", "nativeReintroduced", 'I'},
    {"establishmentMeans", "introduced", 'S'},
    {"establishmentMeans", "introducedAssistedColonisation", 'A'},
    {"establishmentMeans", "naturalised", 'E'},
    {"establishmentMeans", "invasive", 'E'},
    {"establishmentMeans", "managed", 'K'},
    {"establishmentMeans", "cultivated", 'K'},
    {"establishmentMeans", "vagrant", 'U'},
};

// A vocabulary value compared as GBIF writes it and as people type it:
// "http://rs.gbif.org/vocabulary/gbif/establishment_means/introduced",
// "Introduced", "widespread invasive", "naturalized".
std::string vocabularyKey(std::string_view value) {
    value = platform::withoutSpaceAround(value);
    // Keeps what follows the last slash, hash or colon, so a full address and a prefixed term are
    // both reduced to the bare value.
    const std::size_t slash = value.find_last_of("/#:");
    if (slash != std::string_view::npos) value = value.substr(slash + 1);
    std::string key = folded(value);
    // American spellings of the same values.
    if (key == "naturalized") key = "naturalised";
    if (key == "colonizing") key = "colonising";
    if (key == "introducedassistedcolonization") key = "introducedassistedcolonisation";
    return key;
}

std::optional<char> letterFor(std::string_view term, std::string_view value) {
    const std::string key = vocabularyKey(value);
    if (key.empty()) return std::nullopt;
    // The table's values are folded too, so "widespread invasive" meets "widespreadInvasive". The
    // term must match as well, for a word such as "introduced" has a letter under one term alone.
    for (const auto& rule : kStatusTable)
        if (term == rule.term && key == folded(rule.value)) return rule.letter;
    return std::nullopt;
}

}  // namespace

std::span<const StatusRule> statusTable() { return kStatusTable; }

std::optional<char> statusLetter(std::string_view establishmentMeans, std::string_view degreeOfEstablishment) {
    // The degree goes first: "introduced" alone gives S, but with the degree "invasive" the row
    // gets E. A degree the table does not know leaves the choice to the means.
    if (const auto letter = letterFor("degreeOfEstablishment", degreeOfEstablishment)) return letter;
    return letterFor("establishmentMeans", establishmentMeans);
}

// An empty or unknown status does not count as absent, so the row is not left out for it.
bool isAbsent(std::string_view occurrenceStatus) { return folded(occurrenceStatus) == "absent"; }

bool isGermanOrUnstated(std::string_view language) {
    const std::string key = folded(language);
    // The separator is looked for in the unfolded text, as folding drops it: "de-AT" folds to
    // "deat". The length of five is tested before index 2 is read.
    const std::string_view text = platform::withoutSpaceAround(language);
    // "de-AT", "de_CH": German of a country.
    const bool regional = text.size() == 5 && (text[2] == '-' || text[2] == '_') && key.starts_with("de");
    return key.empty() || key == "de" || key == "deu" || key == "ger" || key == "german" || key == "deutsch" ||
           regional;
}

}  // namespace brindle::dwc
