// German grid steps of the preparation; see GermanGrids.h.
#include "preparation/GermanGrids.h"

#include "db/Connection.h"
#include "platform/I18n.h"
#include "preparation/ConversionTables.h"
#include "preparation/RunContext.h"
#include "preparation/Statements.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace brindle::preparation {

namespace sql = statements::sqlite;

namespace {

// The literals of a list, each quoted with its quotes doubled, separated by ", ".
std::string literalList(const std::vector<std::string>& items) {
    std::string list;
    for (const auto& item : items) {
        if (!list.empty()) list += ", ";
        list += db::quoteLiteral(item);
    }
    return list;
}

std::string addinPathText(const RunContext& context) {
    std::string text = context.addinPath().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

void discardFinerThanQuadrant(RunContext& context, const char* system) {
    context.hostConnection().execute(sql::kDiscardGermanFinerThanQuadrant, {system});
}

}  // namespace

void RemoveGermanSlashes(RunContext& context) {
    context.hostConnection().execute(sql::kRemoveSlashes);
}

std::vector<std::string> readCoordSysCodes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + fileName);
    std::vector<std::string> codes;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        codes.push_back(line);
    }
    return codes;
}

void DiscardNonGermanGrids(RunContext& context) {
    context.setProgressCaption(platform::tr(N_("Discarding non-German grid data")));
    context.setProgress(0);
    const auto file = context.addinPath() / "Brindle" / "coordsys.ini";
    if (!std::filesystem::exists(file))
        throw std::runtime_error("coordsys.ini file missing from " + addinPathText(context));
    auto codes = readCoordSysCodes(file.string());
    codes.push_back("QQQ");
    codes.push_back("QYX");
    context.hostConnection().execute(std::string(sql::kDiscardNonGermanGridsBegin) +
                                     literalList(codes) + sql::kDiscardNonGermanGridsEnd);
}

void ProcessGermanGrids(RunContext& context) {
    context.setProgressCaption(platform::tr(N_("Processing German grid data")));
    context.setProgress(0);
    const auto& target = context.values().targetGridSystem;
    const auto& options = context.options();
    if (target == "MTB" || target == "MTBQ") {
        if (options.discardQYX) discardFinerThanQuadrant(context, "QYX");
        if (options.discardQQQ) discardFinerThanQuadrant(context, "QQQ");
    } else if (target == "MTBQQ" || target == "MTBQQQ") {
        if (options.germanGridConversions == 1) discardFinerThanQuadrant(context, "QYX");
    } else if (target == "MTBQYX") {
        if (options.germanGridConversions == 1) discardFinerThanQuadrant(context, "QQQ");
    }
    ConvertGermanGrids(context);
}

void FillConvertor(RunContext& context) {
    auto& connection = context.hostConnection();
    connection.execute(sql::kCreateConvertor);
    for (const auto& row : conversionTableFor(context.values().targetGridSystem))
        connection.execute(sql::kInsertConvertor, {row.fromRef, row.toref});
}

void ConvertGermanGrids(RunContext& context) {
    auto& connection = context.hostConnection();
    const auto& target = context.values().targetGridSystem;
    const std::string& refSystem = context.values().targetRefSystem;
    if (target == "MTB" || target == "MTBQ") {
        connection.execute(sql::kRelabelGermanGrids, {refSystem});
        return;
    }
    if (target != "MTBQQ" && target != "MTBQQQ" && target != "MTBQYX")
        throw std::invalid_argument("Unknown target grid system " + target);

    connection.execute(sql::kDropConvertorIfExists);
    // The guard starts before the table is filled: a failed insert must not leave
    // #convertor behind, or every later run on this connection would fail to create it.
    try {
        FillConvertor(context);
        connection.execute(sql::kConvertGermanGrids, {refSystem});
    } catch (...) {
        try {
            connection.execute(sql::kDropConvertorIfExists);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    connection.execute(sql::kDropConvertor);
}

std::string CleanMtbList(const std::string& text) {
    std::string cleaned;
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') cleaned += c;
    if (!cleaned.empty() && cleaned.back() == ';') cleaned.pop_back();
    return cleaned;
}

std::vector<std::string> splitMtbList(const std::string& cleaned) {
    std::vector<std::string> items;
    if (cleaned.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const auto end = cleaned.find(';', start);
        items.push_back(cleaned.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

void FilterRegion(RunContext& context) {
    context.setProgressCaption(platform::tr(N_("Removing out of range data")));
    context.setProgress(0);
    std::string text;
    for (const auto& line : context.options().mtbsToInclude) text += line;
    const auto sheets = splitMtbList(CleanMtbList(text));
    auto& connection = context.hostConnection();
    if (sheets.empty())
        connection.execute(sql::kFilterRegionToGrid);
    else
        connection.execute(std::string(sql::kFilterRegionToListBegin) + literalList(sheets) +
                           sql::kFilterRegionToListEnd);
}

void ApplyQyxLetterForm(RunContext& context) {
    context.hostConnection().execute(sql::kQyxLetterForm);
}

}  // namespace brindle::preparation
