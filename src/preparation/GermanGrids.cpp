// German grid steps of the preparation; see GermanGrids.h.
#include "preparation/GermanGrids.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/I18n.h"
#include "preparation/Exclusions.h"
#include "preparation/RunContext.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace brindle::preparation {

namespace {

// The literals of a list, each quoted with its quotes doubled, separated by ", ".
std::string literalList(const std::vector<std::string>& items) {
    // The separator test works for an empty item too: quoted, it is still two characters, so the
    // list is no longer empty. An empty input gives an empty text, which the callers must not put
    // between the two halves of a statement.
    std::string list;
    for (const auto& item : items) {
        if (!list.empty()) list += ", ";
        list += db::quoteLiteral(item);
    }
    return list;
}

// Used for the error message only; an empty path comes out as "/".
std::string addinPathText(const RunContext& run) {
    std::string text = run.addinPath().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

// One statement serves both notations: the system code goes in as its parameter, and the same code
// picks the cause under which the removed rows are recorded.
void discardFinerThanQuadrant(RunContext& run, std::string_view refSystem) {
    RemoveFromInterim(run,
                      refSystem == kMinuteRefSystem ? ExclusionCause::FinerQyxDiscarded
                                                    : ExclusionCause::FinerQqqDiscarded,
                      run.sql().germanGrids.discardFinerThanQuadrant, {std::string(refSystem)});
}

}  // namespace

std::vector<std::string> readCoordSysCodes(const std::string& fileName) {
    // Binary mode leaves line ends as they are on every platform, so the carriage return is taken
    // off below and nowhere else.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw platform::Error("Cannot open file " + fileName);
    std::vector<std::string> codes;
    std::string line;
    // A line end closing the file adds no entry, but an empty line within it does: "A", "", "B" on
    // three lines give three codes.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        codes.push_back(line);
    }
    return codes;
}

void DiscardNonGermanGrids(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Discarding non-German grid data")));
    run.setProgress(0);
    run.expectProgress(100);
    const auto file = run.addinPath() / "Brindle" / "coordsys.ini";
    if (!std::filesystem::exists(file)) throw platform::Error("coordsys.ini file missing from " + addinPathText(run));
    auto codes = readCoordSysCodes(file.string());
    // Without these two, German rows would stay only if the file happened to list their systems.
    // They also keep the list from being empty when the file is.
    codes.emplace_back(kQuadrantRefSystem);
    codes.emplace_back(kMinuteRefSystem);
    const auto& sql = run.sql().germanGrids;
    RemoveFromInterim(run, ExclusionCause::NonGermanDiscarded,
                      std::string(sql.discardNonGermanBegin) + literalList(codes) + std::string(sql.discardNonGermanEnd));
}

void ProcessGermanGrids(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Processing German grid data")));
    run.setProgress(0);
    run.expectProgress(100);
    const RunOptions& options = run.options();
    const GridSystem& target = options.gridSystem();
    // Grids without conversions (MTB, MTBQ) have a separate discard option for each notation, and
    // both may apply. The others can discard only the notation that is not their own: for MTBQYX
    // that is QQQ.
    if (!target.convertsGermanNotations()) {
        if (options.discardQyx) discardFinerThanQuadrant(run, kMinuteRefSystem);
        if (options.discardQqq) discardFinerThanQuadrant(run, kQuadrantRefSystem);
    } else if (options.otherGermanNotation == GridHandling::Discard) {
        discardFinerThanQuadrant(run, target.otherRefSystem());
    }
    // Last, so that the conversion works only on rows the discards have left.
    ConvertGermanGrids(run);
}

// Expects that #convertor does not exist yet and that the target has conversions: for MTB and MTBQ
// the pointer called below is null. ConvertGermanGrids sees to both.
void FillConvertor(RunContext& run) {
    auto& connection = run.connection();
    const auto& sql = run.sql().germanGrids;
    connection.execute(sql.createConvertor);
    db::Transaction transaction(connection);
    for (const auto& row : run.options().gridSystem().conversions())
        connection.execute(sql.insertConvertor, {row.fromRef, row.toref});
    transaction.commit();
}

void ConvertGermanGrids(RunContext& run) {
    auto& connection = run.connection();
    const auto& sql = run.sql().germanGrids;
    const GridSystem& target = run.options().gridSystem();
    const std::string refSystem(target.refSystem);
    if (!target.convertsGermanNotations()) {
        // An aggregated run to MTB or MTBQ had its German squares given this system by the fill,
        // so there is nothing left to relabel.
        if (!SystemTheFillGivesGermanSquares(run.options())) connection.execute(sql.relabel, {refSystem});
        return;
    }
    connection.execute(sql.dropConvertor);
    // The guard starts before the table is filled: a failed insert must not leave
    // #convertor behind, or every later run on this connection would fail to create it.
    try {
        FillConvertor(run);
        connection.execute(sql.convert, {refSystem});
    } catch (...) {
        try {
            connection.execute(sql.dropConvertor);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    // Outside the try, so a failure of this drop is reported as itself.
    connection.execute(sql.dropConvertor);
}

void FilterRegion(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Removing out of range data")));
    run.setProgress(0);
    run.expectProgress(100);
    const auto& sheets = run.options().regionSheets;
    const auto& sql = run.sql().germanGrids;
    // No sheets means no list to write into the statement; the whole grid is then the limit, and
    // the removed rows get a cause of their own.
    if (sheets.empty())
        RemoveFromInterim(run, ExclusionCause::OutsideGrid, sql.filterRegionToGrid);
    else
        RemoveFromInterim(run, ExclusionCause::OutsideRegion,
                          std::string(sql.filterRegionToListBegin) + literalList(sheets) +
                              std::string(sql.filterRegionToListEnd));
}

void ReadMinuteRowsAsDigits(RunContext& run) {
    run.connection().execute(run.sql().germanGrids.minuteRowDigits, {FillWritesLetterForm(run.options()) ? 1 : 0});
}

void ApplyQyxLetterForm(RunContext& run) {
    // Finest mode already has its letters from the fill and the applied conversions. Aggregated
    // rows keep digits until this last step.
    if (!FillWritesLetterForm(run.options())) run.connection().execute(run.sql().germanGrids.qyxLetterForm);
}

bool FillWritesLetterForm(const RunOptions& options) { return !options.aggregated(); }

std::optional<std::string> SystemTheFillGivesGermanSquares(const RunOptions& options) {
    const GridSystem& target = options.gridSystem();
    // Aggregated MTB gives "QQQ"; aggregated MTBQQ gives none, because its conversion still has to
    // tell the two notations apart.
    if (!options.aggregated() || target.convertsGermanNotations()) return std::nullopt;
    return std::string(target.refSystem);
}

}  // namespace brindle::preparation
