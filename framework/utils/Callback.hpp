#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>

namespace halcyon {

template <class Signature> class Callback;

// A comparable action. A member function bound to an object compares equal to the same
// method bound to the same object, so it can be removed by value. A free function or a
// lambda gets a fresh identity token: keep the Callback to remove it later. A bound
// callback holds its object weakly and does nothing once the object has gone.
template <class... Args> class Callback<void(Args...)> {
public:
    Callback() = default;

    template <class F> static Callback fromFunction(F&& function) {
        Callback cb;
        cb.function_ = std::forward<F>(function);
        cb.token_ = nextToken();
        return cb;
    }

    template <class T> static Callback bind(const std::shared_ptr<T>& object, void (T::*method)(Args...)) {
        static_assert(sizeof(method) <= kMethodBytes, "member pointer larger than expected");
        Callback cb;
        std::weak_ptr<T> weak = object;
        cb.guard_ = object;
        cb.guarded_ = true;
        cb.object_ = object.get();
        cb.methodType_ = typeid(method);
        std::memcpy(cb.method_.data(), &method, sizeof(method));
        cb.function_ = [weak, method](Args... args) {
            if (auto locked = weak.lock()) {
                ((*locked).*method)(std::forward<Args>(args)...);
            }
        };
        return cb;
    }

    // A lambda that must not run once `guard` has gone (typically it captures it).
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
        if (a.token_ != 0 || b.token_ != 0) {
            return a.token_ == b.token_;
        }
        if (a.object_ == nullptr && b.object_ == nullptr) {
            return a.empty() && b.empty();
        }
        return a.object_ == b.object_ && a.methodType_ == b.methodType_ && a.method_ == b.method_;
    }

private:
    static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);

    static std::uint64_t nextToken() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    std::function<void(Args...)> function_;
    std::weak_ptr<const void> guard_;
    bool guarded_ = false;
    const void* object_ = nullptr;
    std::type_index methodType_ = typeid(void);
    std::array<unsigned char, kMethodBytes> method_{};
    std::uint64_t token_ = 0;
};

} // namespace halcyon
