#pragma once

#include <stdexcept>
#include <string>

namespace keyrush::tools {

// A recipe, names file or option the tool cannot use; the message names the file and line.
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace keyrush::tools
