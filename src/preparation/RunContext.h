// What every run step sees of the export wizard: the host connection, the
// option values, the run values, cancel, warnings, progress and messages.
// The wizard implements it; tests and benchmarks use SimpleRunContext.
#pragma once

#include "platform/UiServices.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brindle::db { class Connection; }
namespace brindle::platform { class Registry; }

namespace brindle::preparation {

// Which columns #Report_Output has.
enum class ReportKind { OccurrenceKeyAndType = 0, TaxonOccurrenceKey = 1 };

// The option controls' values, as item indices of their radio groups.
struct RunOptions {
    int outputMode = 0;               // rgOutputMode: 0 finest, 1 aggregated
    int outputFileFormat = 0;         // rgOutputFileFormat: 0 dBase, 1 CSV, 2 shapefile
    int synonymHandling = 0;          // rgSynonymHandling
    std::string outputDir;            // eOutputDir
    int gridSystem = 0;               // rgGridSystem: 0 MTB, 1 MTBQ, 2 MTBQQ, 3 MTBQQQ, 4 MTBQYX
    int nonGermanGridConversion = 0;  // rgNonGermanGridConversion
    int germanGridConversions = 0;    // rgGermanGridConversions
    bool discardQYX = false;          // chkDiscardQYX
    bool discardQQQ = false;          // chkDiscardQQQ
    int resolveConflicts = 0;         // rgResolveConflicts
    std::vector<std::string> mtbsToInclude;  // mmMTBsToInclude lines
};

// Set by Finish before the run starts.
struct RunValues {
    std::string targetGridSystem;  // "MTB" ... "MTBQYX"
    std::string targetRefSystem;   // "QYX" for MTBQYX, otherwise "QQQ"
    int outputPrecision = 0;       // 0 to 3
    std::string outputFolder;      // ends in "/"
    std::string outputFile;        // CSV and shape output
};

class RunContext {
public:
    virtual ~RunContext() = default;

    virtual db::Connection& hostConnection() = 0;
    virtual ReportKind reportKind() const = 0;
    // The host's add-in folder (holds Brindle/, the definitions and locale/), ending in "/".
    virtual std::filesystem::path addinPath() const = 0;
    virtual const platform::Registry& registry() const = 0;
    virtual platform::UiServices& ui() = 0;

    virtual const RunOptions& options() const = 0;
    virtual const RunValues& values() const = 0;

    virtual bool cancelRequested() const = 0;
    // Recorded once however often it is added; shown sorted after a complete export.
    virtual void addRunWarning(const std::string& text) = 0;
    // Shows the (already translated) caption and pumps messages.
    virtual void setProgressCaption(const std::string& text) = 0;
    virtual void showWizardMessage(const std::string& text) = 0;
    virtual void setProgress(int position) = 0;  // 0 to 100
};

}  // namespace brindle::preparation
