// The run's real steps: the preparation pipeline and the three writers.
#pragma once

#include "wizard/ExportSteps.h"

#include <memory>

namespace brindle::platform { class UiServices; }
namespace brindle::shapefile { class TSVOGISReadWrite; }

namespace brindle::wizard {

class TPipelineSteps final : public TExportSteps {
public:
    // ui is where the shapefile writer reports its file errors; it must outlive the steps.
    explicit TPipelineSteps(platform::UiServices& ui);
    ~TPipelineSteps() override;

    void Prepare(preparation::RunContext& context) override;
    void WriteCsv(preparation::RunContext& context, bool aggregated) override;
    void WriteShape(preparation::RunContext& context, bool aggregated) override;
    std::unique_ptr<TDbfOutput> OpenDbfOutput(preparation::RunContext& context) override;
    void DropInterim(preparation::RunContext& context) override;

private:
    // One shapefile writer for the wizard's life, as the dialog keeps one.
    std::unique_ptr<shapefile::TSVOGISReadWrite> shapeWriter_;
};

}  // namespace brindle::wizard
