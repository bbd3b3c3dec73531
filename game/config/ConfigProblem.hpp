#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace keyrush {

// One fault of a configuration document: where it is (song, key path, character
// position in a track text, counted from 0) and what is wrong.
struct ConfigProblem {
    std::string song;
    std::string key;
    std::optional<std::size_t> position;
    std::string message;
    // A run of the same fault, reported once: it recurs `count` times up to endPosition.
    std::optional<std::size_t> endPosition;
    std::size_t count = 1;

    [[nodiscard]] std::string toString() const;
};

// The outcome of loading a document: empty problems means the models were built.
struct [[nodiscard]] LoadResult {
    std::vector<ConfigProblem> problems;

    [[nodiscard]] bool ok() const { return problems.empty(); }
    // The first problem and how many more there are, for an alert or a log line.
    [[nodiscard]] std::string message() const;
};

} // namespace keyrush
