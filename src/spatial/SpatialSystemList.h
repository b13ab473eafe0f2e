// All spatial system definitions of a folder, loaded afresh for each run.
#pragma once

#include "spatial/SpatialSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::platform { class Feedback; }

namespace brindle::spatial {

class GeodeticCalls;

class TSpatialSystemList {
public:
    // Loads every definition "*.xml" of folder on library (for example a
    // GeodeticBinding of the same folder). An empty folder means the current
    // directory. Any failing file ends the construction with its error
    // (EGridloreException, platform::ConversionError). library and feedback (the
    // scripts' messages) must outlive the list.
    TSpatialSystemList(const std::filesystem::path& folder, GeodeticCalls& library,
                       platform::Feedback& feedback);
    ~TSpatialSystemList();
    TSpatialSystemList(const TSpatialSystemList&) = delete;
    TSpatialSystemList& operator=(const TSpatialSystemList&) = delete;

    // The first definition whose code equals code without regard to letter
    // case; null when there is none. Valid as long as the list.
    TSpatialSystem* FindSystem(std::string_view code) const;

    std::size_t size() const { return entries_.size(); }
    // Entries in the order their files were found (by file name); codes may repeat.
    const std::vector<std::pair<std::string, std::unique_ptr<TSpatialSystem>>>& entries() const {
        return entries_;
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TSpatialSystem>>> entries_;
};

}  // namespace brindle::spatial
