#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

namespace keyrush {

// The store model of this launch. For now it holds the sound switch, which the note
// players and the menu melody read and which switches the interface sounds.
class Store : public halcyon::Object, public halcyon::Singleton<Store> {
public:
    Store() = default;

    [[nodiscard]] bool audioEnabled() const { return audioEnabled_; }
    // Not saved: every launch starts with sound on.
    void setAudioEnabled(bool enabled);

private:
    bool audioEnabled_ = true;
};

} // namespace keyrush
