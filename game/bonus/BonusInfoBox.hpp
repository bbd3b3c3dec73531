#pragma once

#include "platform/display/Clip.hpp"

#include <memory>
#include <string>

namespace platform {
class TextLabel;
}

namespace keyrush {

class BonusItem;

// The card under the wheel. Look 1 tells how to spin, 2 counts down to the next spin, 3 shows a
// message alone, 4 shows the prize picture with its message. `message` serves every look. Its
// origin is the card's centre.
class BonusInfoBox : public platform::Clip {
public:
    static constexpr int FRAME_HOW_TO = 1;
    static constexpr int FRAME_TIMER = 2;
    static constexpr int FRAME_TIMER_WITH_MESSAGE = 3;
    static constexpr int FRAME_REWARD = 4;
    static constexpr double WIDTH = 600.0;
    static constexpr double HEIGHT = 130.0;
    static constexpr double MESSAGE_SIZE = 32.0;

    BonusInfoBox();

    // Shows a look with its message; the message keeps its place on the card as its text changes.
    void showFrame(int frame, const std::string& text);
    void setMessage(const std::string& text);
    // The message's text size relative to the look's own (the song prize's longer text is smaller).
    void setMessageSizeOffset(double offset);

    std::shared_ptr<platform::TextLabel> message;
    std::shared_ptr<platform::TextLabel> caption; // look 2's title
    std::shared_ptr<BonusItem> icon;              // look 4's prize

protected:
    void onFrame(int frame) override;

private:
    void placeMessage();

    double sizeOffset_ = 0.0;
};

} // namespace keyrush
