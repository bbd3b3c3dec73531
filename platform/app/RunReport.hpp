#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

// The JSON summary of a run, written at exit when --report is given. Every part of the
// program may add to it: report.add("screens", "HomeScreen") appends to the "screens" list.
class RunReport {
public:
    RunReport();

    void set(const std::string& key, nlohmann::json value);
    void add(const std::string& key, nlohmann::json entry);
    void addError(const std::string& message);
    void setFramesRun(std::uint64_t frames);

    [[nodiscard]] const nlohmann::json& document() const { return doc_; }
    [[nodiscard]] std::size_t errorCount() const {
        const auto it = doc_.find("errors");
        return it != doc_.end() && it->is_array() ? it->size() : 0;
    }
    // Writes pretty-printed JSON; false if the file cannot be written.
    [[nodiscard]] bool write(const std::string& path) const;

private:
    nlohmann::json doc_;
};

} // namespace platform
