// The preparation steps on the references in #interim: the discard of
// non-German systems, the discard and conversion between the QQQ and QYX
// notations, the region filter and the QYX letter form.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brindle::preparation {

class RunContext;
struct RunOptions;

// Keeps the rows whose SPATREFSYS is QQQ, QYX or one of the codes of coordsys.ini.
// Throws std::runtime_error "coordsys.ini file missing from <AddinPath>" when the file is absent.
void DiscardNonGermanGrids(RunContext& run);

// The codes of coordsys.ini, one a line, each line whole (an empty line is the
// empty code); a carriage return ending a line is not part of it.
std::vector<std::string> readCoordSysCodes(const std::string& fileName);

// The target's discards of German references, then ConvertGermanGrids.
void ProcessGermanGrids(RunContext& run);
// Relabels (grids without conversions) or converts (the others) the German rows.
void ConvertGermanGrids(RunContext& run);
// Creates #convertor and fills it with the target's conversion table.
void FillConvertor(RunContext& run);

// Keeps the rows on the region's sheets, or on the German part of the grid when
// the run names none.
void FilterRegion(RunContext& run);

// Writes the row digit of QYX references as its letter (1 A, 2 B, 3 C).
void ApplyQyxLetterForm(RunContext& run);

// Minute rows given as letters (39203B5) become the host's digits (3920325),
// before any step reads a German reference. (A reference that names no
// square never reaches #interim's working rows: the fill marks it.)
void ReadMinuteRowsAsDigits(RunContext& run);

// What the fill of #interim does at once where no later step reads the rows
// between: the letter form of the squares in finest mode, where only the
// region reads them, by their sheet (a converted square takes its letter form
// as the conversions are applied); and in aggregated mode the system of every
// German square, for a target that takes both notations alike.
bool FillWritesLetterForm(const RunOptions& options);
std::optional<std::string> SystemTheFillGivesGermanSquares(const RunOptions& options);

}  // namespace brindle::preparation
