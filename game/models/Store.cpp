#include "game/models/Store.hpp"

#include "framework/controllers/AudioPool.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(keyrush::Store, "keyrush.models::Store")

namespace keyrush {

void Store::setAudioEnabled(bool enabled) {
    audioEnabled_ = enabled;
    halcyon::AudioPool::getInstance().enabled = enabled;
}

} // namespace keyrush
