#include "platform/tween/ErasedProperty.hpp"

#include <algorithm>

namespace platform {

ErasedProperty ErasedProperty::throughUpcast(Upcast upcast) const {
    if (upcastCount_ < kMaxUpcasts) {
        ErasedProperty derived = *this;
        std::copy_backward(upcasts_.begin(), upcasts_.begin() + upcastCount_,
                           derived.upcasts_.begin() + upcastCount_ + 1);
        derived.upcasts_[0] = upcast;
        ++derived.upcastCount_;
        return derived;
    }
    // A deeper chain than anything drawn here needs: nest the whole property instead.
    return ErasedProperty(
        [inner = *this, upcast](const void* o) { return inner.get(upcast(const_cast<void*>(o))); },
        [inner = *this, upcast](void* o, double v) { inner.set(upcast(o), v); });
}

} // namespace platform
