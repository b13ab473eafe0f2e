/*
 * Checks text without touching anything outside the call: a region list is stripped of blanks and
 * line breaks, cut at its semicolons, and each piece then has to pass the same integer test.
 */
#include "wizard/WizardValidation.h"

#include "platform/Regional.h"

#include <cstdint>

namespace brindle::wizard {

std::string CleanMtbList(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') clean += c;
    // One trailing separator is forgiven, no more: "7120;" becomes "7120", while "7120;;" keeps a
    // semicolon and later fails on its empty piece.
    if (!clean.empty() && clean.back() == ';') clean.pop_back();
    return clean;
}

bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    if (platform::tryParseInt(text, value)) return true;
    // The platform conversion knows "$" and "0x"; a bare "x" also marks hexadecimal.
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    std::string rest = text.substr(start);
    std::string sign;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        sign = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    // The marker is swapped for "$" with the sign kept in front: " -x1F" is retried as "-$1F". A
    // lone "x" has no digits and fails here.
    if (rest.size() < 2 || (rest[0] != 'x' && rest[0] != 'X')) return false;
    return platform::tryParseInt(sign + "$" + rest.substr(1), value);
}

bool IsValidMtbList(const std::string& text) {
    const std::string list = CleanMtbList(text);
    if (list.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(';', start);
        const std::string piece = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.size() != 4 || !IsInteger(piece)) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace brindle::wizard
