// A plain RunContext; see SimpleRunContext.h.
#include "preparation/SimpleRunContext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace brindle::preparation {

namespace {

// Works on its own copy, so the caller's text keeps its case. The lambda takes unsigned char
// because std::tolower is undefined for negative values, which a plain char can hold for letters
// beyond ASCII.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

SimpleRunContext::SimpleRunContext(db::Connection& connection, platform::UiServices& ui,
                                   std::filesystem::path addinPath, platform::Registry registry)
    : connection_(connection), ui_(ui), addinPath_(std::move(addinPath)),
      registry_(std::move(registry)) {}

// The list stays sorted by lower-cased text, which the binary search relies on. With "Beta" held,
// "beta" finds an equal key and is dropped, so the first spelling stays.
void SimpleRunContext::addRunWarning(const std::string& text) {
    const std::string key = lowerCase(text);
    const auto at = std::lower_bound(
        runWarnings_.begin(), runWarnings_.end(), key,
        [](const std::string& held, const std::string& k) { return lowerCase(held) < k; });
    if (at != runWarnings_.end() && lowerCase(*at) == key) return;
    runWarnings_.insert(at, text);
}

// Records the caption before pumping, so a handler run by processMessages already finds it in
// captions().
void SimpleRunContext::setProgressCaption(const std::string& text) {
    captions_.push_back(text);
    ui_.processMessages();
}

void SimpleRunContext::showWizardMessage(const std::string& text) { messages_.push_back(text); }

void SimpleRunContext::setProgress(int position) { progress_.push_back(position); }

void SimpleRunContext::setTargetGridSystem(const std::string& gridSystem) {
    static constexpr std::array<const char*, 5> kSystems = {"MTB", "MTBQ", "MTBQQ", "MTBQQQ",
                                                            "MTBQYX"};
    const auto at = std::find(kSystems.begin(), kSystems.end(), gridSystem);
    // Throws before the first assignment, so an unknown name leaves options and values unchanged.
    if (at == kSystems.end()) throw std::invalid_argument("Unknown grid system " + gridSystem);
    const int index = static_cast<int>(at - kSystems.begin());
    options_.gridSystem = index;
    values_.targetGridSystem = gridSystem;
    values_.targetRefSystem = gridSystem == "MTBQYX" ? "QYX" : "QQQ";
    // "MTBQQ" has index 2 and gives precision 2; "MTBQYX" has index 4 and is held at 3, like
    // "MTBQQQ".
    values_.outputPrecision = std::min(index, 3);
}

}  // namespace brindle::preparation
