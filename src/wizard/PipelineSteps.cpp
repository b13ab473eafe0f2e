#include "wizard/PipelineSteps.h"

#include "preparation/InterimTable.h"
#include "preparation/RunContext.h"
#include "shapefile/GISReadWrite.h"
#include "writers/CsvOutput.h"
#include "writers/DbfConnection.h"
#include "writers/DbfOutput.h"
#include "writers/ShapeOutput.h"

namespace brindle::wizard {
namespace {

// DATA.DBF and TAXA.DBF through a dBase connection on the output folder.
class DbfFolderOutput final : public TDbfOutput {
public:
    explicit DbfFolderOutput(preparation::RunContext& context)
        : context_(context), connection_(context.values().outputFolder) {}

    void WriteDataTable(bool aggregated) override { writers::CreateDbfData(context_, connection_, aggregated); }
    void WriteTaxaTable() override { writers::CreateDbfTaxa(context_, connection_); }
    void Close() override { connection_.close(); }

private:
    preparation::RunContext& context_;
    writers::DbfConnection connection_;
};

}  // namespace

TPipelineSteps::TPipelineSteps(platform::UiServices& ui)
    : shapeWriter_(std::make_unique<shapefile::TSVOGISReadWrite>(ui)) {}

TPipelineSteps::~TPipelineSteps() = default;

void TPipelineSteps::Prepare(preparation::RunContext& context) { preparation::BuildInterimTable(context); }

void TPipelineSteps::WriteCsv(preparation::RunContext& context, bool aggregated) {
    const std::filesystem::path file = context.values().outputFile;
    if (aggregated)
        writers::ExportCsvAggregated(context, file);
    else
        writers::ExportCsvFinest(context, file);
}

void TPipelineSteps::WriteShape(preparation::RunContext& context, bool aggregated) {
    const std::filesystem::path file = context.values().outputFile;
    if (aggregated)
        writers::ExportShapeAggregated(context, file, *shapeWriter_);
    else
        writers::ExportShapeFinest(context, file, *shapeWriter_);
}

std::unique_ptr<TDbfOutput> TPipelineSteps::OpenDbfOutput(preparation::RunContext& context) {
    return std::make_unique<DbfFolderOutput>(context);
}

void TPipelineSteps::DropInterim(preparation::RunContext& context) { writers::DropInterim(context); }

}  // namespace brindle::wizard
