// The context of one export run; see RunContext.h.
#include "preparation/RunContext.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "preparation/GridCentres.h"
#include "spatial/GeoDll32.h"

namespace brindle::preparation {

RunContext::RunContext(const RunEnvironment& environment, RunOptions options, RunFeedback& feedback)
    : environment_(environment),
      sql_(db::statementCatalogue(environment.connection.dialect())),
      options_(std::move(options)),
      feedback_(feedback),
      gridCentreBuilder_([](RunContext& run) { BuildGridCentres(run); }) {}

RunContext::~RunContext() = default;

spatial::GeodeticCalls& RunContext::geodesy() {
    if (geodesy_ == nullptr) {
        binding_ = std::make_unique<spatial::GeodeticBinding>(environment_.addinPath, environment_.ui);
        geodesy_ = binding_.get();
    }
    return *geodesy_;
}

void RunContext::buildGridCentres() { gridCentreBuilder_(*this); }

}  // namespace brindle::preparation
