// The run's options: where its files are written, and the region list.
#include "preparation/RunOptions.h"

namespace brindle::preparation {

std::filesystem::path RunOptions::writtenPath(const std::filesystem::path& finalFile) const {
    if (stagingFolder.empty()) return finalFile;
    return std::filesystem::path(stagingFolder) / finalFile.filename();
}

std::string CleanMtbList(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') cleaned += c;
    if (!cleaned.empty() && cleaned.back() == ';') cleaned.pop_back();
    return cleaned;
}

std::vector<std::string> splitMtbList(const std::string& cleaned) {
    std::vector<std::string> items;
    if (cleaned.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const auto end = cleaned.find(';', start);
        items.push_back(cleaned.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

}  // namespace brindle::preparation
