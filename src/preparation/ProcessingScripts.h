// Runs the six processing scripts of the add-in folder that aggregate #interim
// into #output (aggregated mode).
#pragma once

#include <string>

namespace brindle::db { class DatabaseError; }

namespace brindle::preparation {

class RunContext;

inline constexpr int kProcessingScriptCount = 6;

// The script's text: its lines, each followed by "\r\n". Throws
// std::runtime_error when the file cannot be read.
std::string readProcessingScript(const std::string& fileName);

// Replaces "#outputprecision#", "#discardconflicts#" and "#targetrefsystem#"
// (letter case as written) by the run's values.
std::string prepareProcessingScript(std::string text, int outputPrecision, bool discardConflicts,
                                    const std::string& targetRefSystem);

// processing1.sql ... processing6.sql, in order. A failing script shows "Error
// during processing of script n" and the database's description, then its error
// passes on; the scripts after it do not run.
void RunProcessingScripts(RunContext& run);

// What the wizard shows when script number failed: the script's number and
// the database's own description of the error (that of error when none).
void ShowProcessingScriptError(RunContext& run, int number, const db::DatabaseError& error,
                               const std::string& description);

}  // namespace brindle::preparation
