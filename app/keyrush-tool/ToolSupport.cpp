#include "app/keyrush-tool/ToolSupport.hpp"

#include "game/models/AppData.hpp"

#include <fstream>
#include <ostream>
#include <sstream>

namespace keyrush::tool {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return std::nullopt;
    }
    return text.str();
}

std::optional<std::map<std::string, std::string>> readOptions(const std::vector<std::string>& args,
                                                              const std::set<std::string>& required,
                                                              std::string& error,
                                                              const std::set<std::string>& optional) {
    std::map<std::string, std::string> options;
    for (std::size_t at = 1; at < args.size(); at += 2) {
        if (required.count(args[at]) == 0 && optional.count(args[at]) == 0) {
            error = std::string("unknown argument \"") + args[at] + "\"";
            return std::nullopt;
        }
        if (at + 1 >= args.size()) {
            error = args[at] + " needs a value";
            return std::nullopt;
        }
        options[args[at]] = args[at + 1];
    }
    for (const auto& name : required) {
        if (options.count(name) == 0) {
            error = std::string("missing ") + name;
            return std::nullopt;
        }
    }
    return options;
}

bool loadCatalogue(const std::string& path, std::ostream& err) {
    const auto text = readFile(path);
    if (!text) {
        err << "keyrush-tool: cannot read " << path << "\n";
        return false;
    }
    const LoadResult result = AppData::getInstance().loadDocumentText(*text);
    if (!result.ok()) {
        err << "keyrush-tool: " << path << " does not load:\n";
        for (const ConfigProblem& problem : result.problems) {
            err << "  " << problem.toString() << "\n";
        }
        return false;
    }
    return true;
}

} // namespace keyrush::tool
