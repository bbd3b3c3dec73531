#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halcyon {

// The low-latency player the note samples go through: sounds loaded one request at a
// time, answered by a load notification with the new sound's id, played by id.
class LowLatencySoundPlayer {
public:
    using LoadListener = std::function<void(int soundId)>; // -1 when the file could not be decoded

    virtual ~LowLatencySoundPlayer() = default;
    // Must come before every other call.
    virtual void setMaxStreams(int count) = 0;
    [[nodiscard]] virtual bool fileExists(const std::string& relativePath) const = 0;
    // Notifications reach the listener in the order of the requests.
    virtual void load(const std::string& relativePath) = 0;
    virtual void setLoadListener(LoadListener listener) = 0;
    // The stream id; startSeconds is when on the frame clock the sound is due (none: at once).
    virtual int play(int soundId, double leftVolume, double rightVolume,
                     std::optional<double> startSeconds = std::nullopt) = 0;
    // atSeconds: when on the frame clock the stream ends (none: at once).
    virtual void stop(int streamId, std::optional<double> atSeconds = std::nullopt) = 0;
    virtual void unload(int soundId) = 0;
};

} // namespace halcyon
