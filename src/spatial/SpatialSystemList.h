// All spatial system definitions of a folder, loaded afresh for each run.
#pragma once

#include "spatial/SpatialSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::platform { class UiServices; }

namespace brindle::spatial {

class GeodeticCalls;

class TSpatialSystemList {
public:
    // Binds the geodetic library if this process has not yet done so (looking
    // for it in folder first), then loads every definition "*.xml" of folder.
    // An empty folder means the current directory. Any failing file ends the
    // construction with its error (EGridloreException, platform::ConversionError);
    // ui receives the library's and the scripts' messages and must outlive the list.
    TSpatialSystemList(const std::filesystem::path& folder, platform::UiServices& ui);
    // The same on a given library, which must outlive the list.
    TSpatialSystemList(const std::filesystem::path& folder, GeodeticCalls& library,
                       platform::UiServices& ui);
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
    void load(const std::filesystem::path& folder, GeodeticCalls& library, platform::UiServices& ui);

    std::vector<std::pair<std::string, std::unique_ptr<TSpatialSystem>>> entries_;
};

}  // namespace brindle::spatial
