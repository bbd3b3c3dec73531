#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace keyrush {

// The command-line tool of the people who write the song catalogue: prints a
// track's notes, a song's clock and tiles, the sample names each instrument needs,
// and checks a configuration document. JSON goes to the output stream; a failure
// gives exit code 1 and a message on the error stream.
class CatalogueTool {
public:
    CatalogueTool(std::ostream& out, std::ostream& err);

    [[nodiscard]] int run(const std::vector<std::string>& args);

private:
    int notes(const std::vector<std::string>& args);
    int clock(const std::vector<std::string>& args);
    int tiles(const std::vector<std::string>& args);
    int checkConfig(const std::vector<std::string>& args);
    int sampleNames(const std::vector<std::string>& args);
    int usage(const std::string& message);
    int fail(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace keyrush
