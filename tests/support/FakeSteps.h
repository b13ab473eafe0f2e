// Export steps for tests of the export job and its faces: they record every
// call, and hooks let a test act inside a step (press Cancel, add warnings,
// fail). The preparation leaves #interim and #taxa on the host's connection,
// and the writer leaves the files of the run's format with their names as
// content.
#pragma once

#include "db/Connection.h"
#include "preparation/Exclusions.h"
#include "preparation/RunContext.h"
#include "run/ExportSteps.h"
#include "writers/OutputFormats.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace brindle_test {

class FakeSteps : public brindle::run::ExportSteps {
public:
    void Prepare(brindle::preparation::RunContext& run) override {
        context = &run;
        run.connection().execute("CREATE TEMP TABLE IF NOT EXISTS [#interim] (Taxon_List_Item_Key CHAR(16))");
        run.connection().execute("CREATE TEMP TABLE IF NOT EXISTS [#taxa] (Taxon_List_Item_Key CHAR(16))");
        record("prepare");
    }
    void Write(brindle::preparation::RunContext& run) override {
        const brindle::preparation::RunOptions& options = run.options();
        run.setProgressCaption("Writing");  // a writer's caption pumps messages, so Cancel is seen
        record("write " + std::string(brindle::writers::outputFormat(options.format).key) +
               (options.aggregated() ? " aggregated" : " finest"));
        for (const auto& file : brindle::writers::outputFiles(options))
            std::ofstream(options.writtenPath(file), std::ios::binary) << file.filename().string();
    }

    brindle::preparation::ExclusionReport LeftOut(brindle::preparation::RunContext&,
                                                  const brindle::preparation::LeftOutSink& list) override {
        record("left out");
        if (list)
            for (const auto& [key, cause] : leftOutList) list(key, cause);
        return leftOut;
    }

    long SquaresWritten(brindle::preparation::RunContext&) override {
        record("squares");
        return squares;
    }

    void record(const std::string& call) {
        calls.push_back(call);
        if (hook) hook(call);
    }

    brindle::preparation::RunContext* context = nullptr;
    std::vector<std::string> calls;
    // What LeftOut answers: by default one occurrence, written; and the
    // occurrences it gives the list.
    brindle::preparation::ExclusionReport leftOut{1, {}};
    std::vector<brindle::preparation::ExcludedOccurrence> leftOutList;
    // What SquaresWritten answers.
    long squares = 1;
    // Called after each call is recorded, with its name.
    std::function<void(const std::string&)> hook;
};

}  // namespace brindle_test
