#pragma once

#include "platform/display/Event.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

// Who registered a lambda and which of its lambdas it is: two listeners made with equal
// tokens are the same listener, so the registrar can remove it later.
struct ListenerToken {
    const void* owner = nullptr;
    std::uint64_t key = 0;

    friend bool operator==(const ListenerToken&, const ListenerToken&) = default;
};

// A comparable callback. A bound member function equals another binding of the same object
// and method; a function equals another made with the same token. Copies compare equal.
class Listener {
public:
    using Function = std::function<void(Event&)>;

    // Binds a method of an object whose lifetime the registrar guarantees (a display object
    // listening to itself or to its own parts). The method may be declared in a base class.
    template <class T, class U>
    requires std::is_base_of_v<U, T> Listener(T* object, void (U::*method)(Event&))
        : fn_([target = static_cast<U*>(object), method](Event& e) { (target->*method)(e); })
        , object_(static_cast<const void*>(static_cast<U*>(object))) {
        storeMethod(method);
    }

    // Binds a method of a shared object; the call is skipped once the object has gone.
    template <class T, class U>
    requires std::is_base_of_v<U, T> Listener(const std::shared_ptr<T>& object, void (U::*method)(Event&))
        : fn_([weak = std::weak_ptr<T>(object), method](Event& e) {
            if (auto self = weak.lock()) {
                (static_cast<U*>(self.get())->*method)(e);
            }
        })
        , object_(static_cast<const void*>(static_cast<U*>(object.get()))) {
        storeMethod(method);
    }

    Listener(ListenerToken token, Function fn)
        : fn_(std::move(fn))
        , object_(token.owner)
        , token_(token.key) {}

    // Deleted so that an anonymous lambda cannot be registered without an identity.
    template <class F> explicit Listener(F) = delete;

    void operator()(Event& e) const {
        if (fn_) {
            fn_(e);
        }
    }

    [[nodiscard]] bool operator==(const Listener& o) const {
        return bound_ == o.bound_ && object_ == o.object_ && token_ == o.token_ && method_ == o.method_;
    }

private:
    template <class M> void storeMethod(M method) {
        static_assert(sizeof(M) <= sizeof(method_), "member function pointer larger than expected");
        std::memcpy(method_.data(), &method, sizeof(M));
        bound_ = true;
    }

    Function fn_;
    const void* object_ = nullptr;
    std::uint64_t token_ = 0;
    std::array<unsigned char, 2 * sizeof(void*)> method_{};
    bool bound_ = false;
};

} // namespace platform
