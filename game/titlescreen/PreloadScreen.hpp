#pragma once

#include "framework/display/prototypes/Screen.hpp"
#include "platform/display/Clip.hpp"
#include "platform/net/HttpHandle.hpp"
#include "platform/time/DelayedCallHandle.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halcyon {
class UISelectionController;
}
namespace platform {
class TextLabel;
class HttpClient;
} // namespace platform

namespace keyrush {

class AnimatedPiano;
class PreloadEnvironment;

// The title screen and the start-up behind it: the logo's intro, the choice between the shipped
// catalogue and a downloaded one, a newer copy from the server within 7 seconds, the models
// built once from whichever copy wins, a newer content archive, the start song's samples for
// the piano, and the play button that leads on.
class PreloadScreen : public halcyon::Screen {
public:
    static constexpr const char* CONFIG_FILE_PATH = "assets/config.json";
    static constexpr const char* ZIP_FILE_PATH = "assets/metadata.zip";
    static constexpr const char* ASSETS_FOLDER = "assets";
    static constexpr const char* ZIP_FILE_NAME = "metadata.zip";
    static constexpr std::int64_t REMOTE_TIMEOUT_MS = 7000;
    static constexpr const char* CONNECTING_TEXT = "Connecting to server...";
    static constexpr const char* LOADING_TEXT = "Loading game resources: ";

    using Json = nlohmann::ordered_json;

    // A configuration document and the text it was read from.
    struct Document {
        Json json;
        std::string text;
        [[nodiscard]] int versionNumber() const;
        [[nodiscard]] int metadataVersionNumber() const;
    };

    PreloadScreen();
    explicit PreloadScreen(PreloadEnvironment& environment);
    ~PreloadScreen() override;

    void onEnter() override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    // The logo, the wheel, the label, the piano and the play button follow the new height.
    void relayout() override;
    // The piano's samples are loaded: the piano and the play button come in.
    void showPiano();

    // Parts (the application object writes progress into the label and stops the piano).
    std::shared_ptr<platform::Container> logo;
    std::shared_ptr<platform::TextLabel> label;
    std::shared_ptr<platform::Clip> loadingWheel;
    std::shared_ptr<platform::Clip> playButton;
    std::shared_ptr<AnimatedPiano> piano;
    std::vector<std::shared_ptr<platform::DisplayObject>> hearts;
    std::vector<std::shared_ptr<platform::DisplayObject>> members;

    std::optional<Document> localData;
    std::optional<Document> remoteData;
    std::filesystem::path writableDirectory;
    bool timeoutExpired = false;

    [[nodiscard]] int modelBuilds() const { return modelBuilds_; }

private:
    void _construct();
    void _adjustProportions();
    void _playIntro();
    void _showMembers();
    void _startLoading();
    void _loadRemoteData();
    void _onRemoteTimeout();
    void _onRemoteError();
    void _onRemoteData(const std::string& text);
    // Builds the models from one document; once per start, whatever asks again.
    void _initializeData(const Document& document, bool checkArchive);
    void _downloadArchive(const Document& document);
    void _onArchiveLoaded(const std::string& bytes, int version);
    void _loadPictures();
    void _setupPiano();
    void _onPianoArrived();
    void _onPlaySelected();
    void _log(const std::string& message) const;
    [[nodiscard]] std::optional<Document> _readDocument(const std::filesystem::path& path) const;
    [[nodiscard]] std::shared_ptr<PreloadScreen> self();

    PreloadEnvironment* env_ = nullptr;
    std::unique_ptr<PreloadEnvironment> ownEnvironment_;
    platform::HttpClient* http_ = nullptr;
    std::shared_ptr<halcyon::UISelectionController> selection_;
    platform::HttpHandle currentLoader_;
    platform::DelayedCallHandle timer_;
    bool modelsBuilt_ = false;
    int modelBuilds_ = 0;
    bool skipping_ = false;
    bool leaving_ = false;
    // The extra height and the stretch the parts are placed and scaled for.
    double placedForExtra_ = 0.0;
    double placedForStretch_ = 0.0;
};

} // namespace keyrush
