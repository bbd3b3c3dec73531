#pragma once

#include "platform/display/Container.hpp"

namespace keyrush {

// The record the home screen presents the selected song on; it turns, fades and grows as the
// page moves. It remembers the album it was given; the album pictures themselves come with
// the picture cache.
class HomeRecord : public platform::Container {
public:
    static constexpr double SIZE = 320.0;

    HomeRecord();

    // Only a different album replaces what is shown.
    void setAlbum(int albumId);

    int displayingAlbum = -1;
};

} // namespace keyrush
