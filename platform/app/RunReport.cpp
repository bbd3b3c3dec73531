/*
 * Builds a run's summary in one JSON object that the setters fill by key, then writes it out as
 * text in one go.
 */
#include "platform/app/RunReport.hpp"

#include "platform/io/JsonFile.hpp"

#include <fstream>

namespace platform {

RunReport::RunReport()
    : doc_{{"frames", 0}, {"errors", nlohmann::json::array()}} {}

void RunReport::set(const std::string& key, nlohmann::json value) {
    doc_[key] = std::move(value);
}

void RunReport::add(const std::string& key, nlohmann::json entry) {
    nlohmann::json& list = doc_[key];
    // Indexing a missing key creates it as null, which becomes an empty list here.
    if (list.is_null()) {
        list = nlohmann::json::array();
    } else if (!list.is_array()) {
        // After set("k", 1), add("k", 2) leaves [1, 2].
        list = nlohmann::json::array({list}); // keep what was set before
    }
    list.push_back(std::move(entry));
}

void RunReport::addError(const std::string& message) {
    add("errors", message);
}

void RunReport::setFramesRun(std::uint64_t frames) {
    doc_["frames"] = frames;
}

bool RunReport::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out << JsonFile::text(doc_, 2) << '\n';
    // Flushing first lets a failed write show in the returned state.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace platform
