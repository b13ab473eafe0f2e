// The context of one export run; see RunContext.h.
#include "preparation/RunContext.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "preparation/GridCentres.h"
#include "preparation/RunParts.h"
#include "spatial/GeoDll32.h"

#include <algorithm>

namespace brindle::preparation {

RunContext::RunContext(const RunEnvironment& environment, RunOptions options, platform::Feedback& feedback)
    : environment_(environment),
      sql_(db::statementCatalogue(environment.connection.dialect())),
      options_(std::move(options)),
      feedback_(feedback),
      gridCentreBuilder_([](RunContext& run) { BuildGridCentres(run); }),
      lastMove_(std::chrono::steady_clock::now()) {
    // The check holds this context's address, so the context must stay in place while the
    // connection can call it; copying is deleted for that reason.
    environment_.connection.setInterruptCheck([this] { return heartbeat(); });
}

// The connection outlives the run, and a check left behind would call into a destroyed context.
RunContext::~RunContext() { environment_.connection.setInterruptCheck({}); }

bool RunContext::cancelRequested() const { return feedback_.cancelRequested(); }

void RunContext::addRunWarning(const std::string& text) { feedback_.warn(text); }

// A new caption counts as a sign of life and restarts the half second that heartbeat waits before
// it creeps.
void RunContext::setProgressCaption(const std::string& text) {
    lastMove_ = std::chrono::steady_clock::now();
    feedback_.setCaption(text);
}

void RunContext::showWizardMessage(const std::string& text) { feedback_.tell(text, platform::tr("Brindle")); }

// Target and position become equal, so the bar stands still until expectProgress names a further
// target.
void RunContext::setProgress(int position) {
    progress_ = expected_ = position;
    lastMove_ = std::chrono::steady_clock::now();
    feedback_.setProgress(position);
}

// The target never falls behind the bar: at 33, a call with 16 leaves it at 33 and nothing creeps.
void RunContext::expectProgress(int position) { expected_ = std::max(position, progress_); }

bool RunContext::heartbeat() {
    feedback_.pump();
    const auto now = std::chrono::steady_clock::now();
    // Half a second without a move: an eighth of the way left, at least a point.
    if (progress_ < expected_ - 1 && now - lastMove_ >= std::chrono::milliseconds(500)) {
        // From 0 towards 50 the steps are 49 / 8 = 6, then 43 / 8 = 5, slowing to single points
        // and ending at 49. The last point is left to setProgress.
        progress_ += std::max(1, (expected_ - 1 - progress_) / 8);
        lastMove_ = now;
        feedback_.setProgress(progress_);
    }
    // One statement is stopped per cancel; the clean-up after it runs to its end.
    if (!feedback_.cancelRequested() || cancelDelivered_) return false;
    cancelDelivered_ = true;
    return true;
}

// A library set by useGeodesy makes the pointer non-null, so nothing is bound here. Otherwise
// binding_ owns the library and geodesy_ only points to it.
spatial::GeodeticCalls& RunContext::geodesy() {
    if (geodesy_ == nullptr) {
        binding_ = std::make_unique<spatial::GeodeticBinding>(environment_.addinPath, feedback_);
        geodesy_ = binding_.get();
    }
    return *geodesy_;
}

db::RowSet RunContext::rows(std::string_view statement, const db::Parameters& parameters) {
    if (parts_.empty()) return connection().query(statement, parameters);
    return partRows(*this, statement, parameters);
}

void RunContext::buildGridCentres() {
    // The builder must run first, because the parts are handed what it made.
    gridCentreBuilder_(*this);
    if (!parts_.empty()) HandGridCentresToParts(*this);
}

}  // namespace brindle::preparation
