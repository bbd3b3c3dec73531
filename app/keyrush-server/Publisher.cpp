/*
 * Turns a catalogue text and an optional folder of pictures into one publication, or into a list
 * of reasons why not. The constructor takes the version numbers of the shipped catalogue, and
 * publish compares against them and against what storage holds. Control goes from the text check,
 * to the version check, to the pictures, and reaches storage last, so an earlier problem leaves
 * storage unchanged. Only a run with pictures raises the metadata version and rewrites the
 * document.
 */
#include "app/keyrush-server/Publisher.hpp"

#include "app/keyrush-server/ArchiveBuilder.hpp"
#include "game/appdata/ConfigChecker.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace keyrush::server {
namespace {

using Json = nlohmann::ordered_json;

// Gives nothing when settings is absent or no object, or when the value is absent or no integer. A
// number written as 3.0 counts as absent too, because the JSON library parses it as floating
// point. Callers choose their own fallback.
std::optional<std::int64_t> settingsNumber(const Json& document, const char* key) {
    const auto settings = document.find("settings");
    if (settings == document.end() || !settings->is_object()) {
        return std::nullopt;
    }
    const auto value = settings->find(key);
    if (value == settings->end() || !value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares only the first eight bytes, so the rest of the picture is not examined. A file shorter
// than the signature, an empty one included, compares unequal.
bool isPng(const std::string& bytes) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    return bytes.compare(0, signature.size(), signature) == 0;
}

} // namespace

Publisher::Publisher(Storage& storage, std::string shippedText)
    : storage_(storage) {
    try {
        const Json shipped = Json::parse(shippedText);
        shippedVersion_ = settingsNumber(shipped, "versionNumber");
        shippedMetadataVersion_ = settingsNumber(shipped, "metadataVersionNumber");
    } catch (const Json::exception&) {
        // No shipped catalogue to compare with.
    }
}

std::string Publisher::albumPictureName(std::int64_t album) {
    return "album000" + std::to_string(album) + ".png";
}

Publisher::Outcome Publisher::publish(const std::string& configText,
                                      const std::optional<std::filesystem::path>& picturesDir) {
    Outcome outcome;
    // Every problem of the text is collected before returning, so the maintainer sees them
    // together. The parse further down has no handler of its own and relies on this check having
    // passed.
    for (const ConfigProblem& problem : ConfigChecker::checkText(configText)) {
        outcome.problems.push_back(problem.toString());
    }
    if (!outcome.ok()) {
        return outcome;
    }
    Json document = Json::parse(configText);
    const std::int64_t version = settingsNumber(document, "versionNumber").value_or(0);
    // The floor is the higher of the shipped and the latest published version. With 12 shipped and
    // 15 published it is 15, so 15 is refused and 16 goes on. When neither is known there is no
    // floor, and any version passes here.
    std::optional<std::int64_t> floor = shippedVersion_;
    if (const auto latest = storage_.latestPublication()) {
        floor = std::max(floor.value_or(latest->versionNumber), latest->versionNumber);
    }
    if (floor && version <= *floor) {
        outcome.problems.push_back("settings.versionNumber " + std::to_string(version) +
                                   " is not greater than the published version " + std::to_string(*floor));
        return outcome;
    }

    // Without pictures the text is stored exactly as it was given, formatting included.
    Publication publication{version, settingsNumber(document, "metadataVersionNumber").value_or(0),
                            configText};
    std::optional<std::string> archive;
    if (picturesDir) {
        ArchiveBuilder builder;
        // The album count fixes which names are accepted: three albums allow album0001.png to
        // album0003.png plus the icon. The zeros are a fixed prefix, not padding, so the tenth
        // album is album00010.png.
        const std::int64_t albums = static_cast<std::int64_t>(document["settings"]["albums"].size());
        std::set<std::string> wanted;
        for (std::int64_t album = 1; album <= albums; ++album) {
            wanted.insert(albumPictureName(album));
        }
        wanted.insert(PROMO_ICON_NAME);
        std::error_code error;
        if (!std::filesystem::is_directory(*picturesDir, error)) {
            outcome.problems.push_back("cannot read the pictures folder " + picturesDir->string());
            return outcome;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(*picturesDir, error)) {
            files.push_back(entry.path());
        }
        // Directory iteration has no defined order. Sorting keeps the order of the problems and of
        // the archive entries the same from run to run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::string name = file.filename().string();
            // An unexpected name is a problem, but a wanted picture that is absent is not, so an
            // archive may hold just some of the albums. The loop goes on after a problem to report
            // the other files too.
            if (!wanted.contains(name)) {
                outcome.problems.push_back(name +
                                           " is not a picture of this catalogue (album000N.png for "
                                           "N from 1 to " +
                                           std::to_string(albums) + ", or " + PROMO_ICON_NAME + ")");
                continue;
            }
            const auto bytes = readFile(file);
            if (!bytes) {
                outcome.problems.push_back("cannot read " + file.string());
            } else if (!isPng(*bytes)) {
                outcome.problems.push_back(name + " is not a PNG picture");
            } else {
                builder.add(name, *bytes);
            }
        }
        // Added only when nothing else was reported, since a folder of rejected files already has
        // its reasons listed.
        if (builder.names().empty() && outcome.ok()) {
            outcome.problems.push_back("the pictures folder " + picturesDir->string() + " holds no pictures");
        }
        if (!outcome.ok()) {
            return outcome;
        }
        // The game downloads an archive only when its version is above the one it has.
        const std::int64_t last =
            std::max(storage_.lastMetadataVersion().value_or(0), shippedMetadataVersion_.value_or(0));
        // Takes the document's own number unless that would not exceed the last one. With 6 as the
        // last, a document saying 5 gets 7, and one saying 9 keeps 9.
        publication.metadataVersionNumber = std::max(publication.metadataVersionNumber, last + 1);
        document["settings"]["metadataVersionNumber"] = publication.metadataVersionNumber;
        // The stored text has to carry the same number as the publication record, so the document
        // is written out again. The ordered JSON type keeps the keys in their original order, but
        // the layout becomes two-space indentation.
        publication.configText = document.dump(2) + "\n";
        archive = builder.build();
        outcome.archiveEntries = builder.names();
    }
    // The version check above and this call are separate steps, so another publisher can get in
    // between. Storage's own answer decides.
    if (storage_.publish(publication, archive) == PublishOutcome::VersionNotGreater) {
        outcome.problems.push_back("settings.versionNumber " + std::to_string(version) +
                                   " is not greater than the published version (published meanwhile)");
        return outcome;
    }
    // Filled in only after storage accepted the publication. The archive entries may already be
    // set when that last step is refused, so look at ok() first.
    outcome.published = std::move(publication);
    return outcome;
}

} // namespace keyrush::server
