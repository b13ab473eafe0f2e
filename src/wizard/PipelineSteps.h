// The run's real steps: the preparation pipeline and the writer of the run's format.
#pragma once

#include "wizard/ExportSteps.h"

#include <memory>

namespace brindle::platform { class UiServices; }
namespace brindle::shapefile { class TSVOGISReadWrite; }

namespace brindle::wizard {

class PipelineSteps final : public ExportSteps {
public:
    // ui is where the shapefile writer reports its file errors; it must outlive the steps.
    explicit PipelineSteps(platform::UiServices& ui);
    ~PipelineSteps() override;

    void Prepare(preparation::RunContext& run) override;
    void Write(preparation::RunContext& run) override;
    preparation::ExclusionReport LeftOut(preparation::RunContext& run) override;

private:
    // One shapefile writer for the wizard's life, as the dialog keeps one.
    std::unique_ptr<shapefile::TSVOGISReadWrite> shapeWriter_;
};

}  // namespace brindle::wizard
