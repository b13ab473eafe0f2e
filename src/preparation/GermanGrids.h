// The preparation steps on German MTB references in #interim: slash removal,
// the discard of non-German systems, the discard and conversion between the
// QQQ and QYX notations, the region filter and the QYX letter form.
#pragma once

#include <string>
#include <vector>

namespace brindle::preparation {

class RunContext;

// Removes "/" from MTBQ and SPATREF of QQQ and QYX rows.
void RemoveGermanSlashes(RunContext& context);

// Keeps the rows whose SPATREFSYS is QQQ, QYX or one of the codes of coordsys.ini.
// Throws std::runtime_error "coordsys.ini file missing from <AddinPath>" when the file is absent.
void DiscardNonGermanGrids(RunContext& context);

// The codes of coordsys.ini, one a line, each line whole (an empty line is the
// empty code); a carriage return ending a line is not part of it.
std::vector<std::string> readCoordSysCodes(const std::string& fileName);

// The target's discards of finer German references, then ConvertGermanGrids.
void ProcessGermanGrids(RunContext& context);
// Relabels (MTB, MTBQ) or converts (MTBQQ, MTBQQQ, MTBQYX) the German rows.
void ConvertGermanGrids(RunContext& context);
// Creates #convertor and fills it with the target's conversion table.
void FillConvertor(RunContext& context);

// Keeps the rows on the region's sheets: those of mmMTBsToInclude, or the German
// part of the grid when the list is empty.
void FilterRegion(RunContext& context);
// The memo's text without tabs, line breaks and blanks and without one trailing ";".
std::string CleanMtbList(const std::string& text);
// The sheets of a cleaned list; empty text gives none.
std::vector<std::string> splitMtbList(const std::string& cleaned);

// Writes the row digit of QYX references as its letter (1 A, 2 B, 3 C).
void ApplyQyxLetterForm(RunContext& context);

}  // namespace brindle::preparation
