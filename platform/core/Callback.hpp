#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace platform {

// Who registered a function and which of its functions it is: two callbacks made with equal
// tokens are the same callback, so the registrar can remove it later.
struct CallbackToken {
    const void* owner = nullptr;
    std::uint64_t key = 0;

    friend bool operator==(const CallbackToken&, const CallbackToken&) = default;
};

template <class Signature> class Callback;

// The program's one comparable callback, so that a listener or a frame task can be removed by
// value. A member function bound to an object equals the same method bound to the same object
// (the method may be declared in a base class); a function equals another made with the same
// token; copies compare equal. A callback bound to a shared object, or guarded by one, does
// nothing once that object has gone.
template <class... Args> class Callback<void(Args...)> {
public:
    using Function = std::function<void(Args...)>;

    Callback() = default;

    // Binds a method of an object whose lifetime the registrar guarantees (a display object
    // listening to itself or to its own parts).
    template <class T, class U>
    requires std::is_base_of_v<U, T> Callback(T* object, void (U::*method)(Args...))
        : function_([target = static_cast<U*>(object), method](Args... args) {
            (target->*method)(std::forward<Args>(args)...);
        }) {
        storeMethod(static_cast<const U*>(object), method);
    }

    // Binds a method of a shared object, held weakly.
    template <class T, class U>
    requires std::is_base_of_v<U, T> Callback(const std::shared_ptr<T>& object, void (U::*method)(Args...))
        : function_([weak = std::weak_ptr<T>(object), method](Args... args) {
            if (auto locked = weak.lock()) {
                (static_cast<U*>(locked.get())->*method)(std::forward<Args>(args)...);
            }
        }) {
        storeMethod(static_cast<const U*>(object.get()), method);
    }

    Callback(CallbackToken token, Function function)
        : function_(std::move(function))
        , object_(token.owner)
        , token_(token.key)
        , kind_(Kind::Token) {}

    // Deleted so that an anonymous lambda cannot be registered without an identity.
    template <class F> explicit Callback(F) = delete;

    // A function with a fresh identity of its own: keep the Callback to remove it later.
    template <class F> static Callback fromFunction(F&& function) {
        return Callback(CallbackToken{&tokenCounter(), ++tokenCounter()},
                        Function(std::forward<F>(function)));
    }

    template <class T, class U>
    static Callback bind(const std::shared_ptr<T>& object, void (U::*method)(Args...)) {
        Callback cb(object, method);
        cb.guard_ = object;
        cb.guarded_ = true;
        return cb;
    }

    // A function that must not run once `guard` has gone (typically it captures it).
    template <class T, class F> static Callback guarded(const std::shared_ptr<T>& guard, F&& function) {
        Callback cb = fromFunction(std::forward<F>(function));
        cb.guard_ = guard;
        cb.guarded_ = true;
        return cb;
    }

    void operator()(Args... args) const {
        if (!function_ || expired()) {
            return;
        }
        function_(std::forward<Args>(args)...);
    }

    [[nodiscard]] bool empty() const { return !function_; }
    explicit operator bool() const { return static_cast<bool>(function_); }
    [[nodiscard]] bool expired() const { return guarded_ && guard_.expired(); }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.kind_ != b.kind_) {
            return false;
        }
        switch (a.kind_) {
        case Kind::Token:
            return a.object_ == b.object_ && a.token_ == b.token_;
        case Kind::Bound:
            return a.object_ == b.object_ && a.methodType_ == b.methodType_ && a.method_ == b.method_;
        case Kind::Plain:
            break;
        }
        return a.empty() && b.empty();
    }

private:
    enum class Kind : std::uint8_t { Plain, Bound, Token };
    static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);

    template <class M> void storeMethod(const void* object, M method) {
        static_assert(sizeof(M) <= kMethodBytes, "member function pointer larger than expected");
        object_ = object;
        methodType_ = typeid(M);
        std::memcpy(method_.data(), &method, sizeof(M));
        kind_ = Kind::Bound;
    }

    // Fresh tokens of one signature never repeat within a run.
    static std::atomic<std::uint64_t>& tokenCounter() {
        static std::atomic<std::uint64_t> counter{0};
        return counter;
    }

    Function function_;
    std::weak_ptr<const void> guard_;
    bool guarded_ = false;
    const void* object_ = nullptr;
    std::type_index methodType_ = typeid(void);
    std::array<unsigned char, kMethodBytes> method_{};
    std::uint64_t token_ = 0;
    Kind kind_ = Kind::Plain;
};

} // namespace platform
