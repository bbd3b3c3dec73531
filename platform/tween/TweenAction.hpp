#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// An action an animation calls (at a step's start, on each update, at the end). It keeps a
// callable of up to kInlineSize bytes in place - a weak reference and a pointer or two, the
// usual captures here - so starting an animation with actions allocates nothing; the standard
// library's function keeps only small trivially copyable callables in place. Bigger callables
// go to the heap. Copyable like std::function; an empty one is false.
class TweenAction {
public:
    static constexpr std::size_t kInlineSize = 48;

    TweenAction() noexcept = default;
    TweenAction(std::nullptr_t) noexcept {} // NOLINT(google-explicit-constructor)
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TweenAction> && std::is_invocable_v<std::decay_t<F>&> &&
             std::is_copy_constructible_v<std::decay_t<F>>)
        TweenAction(F&& action) { // NOLINT(google-explicit-constructor)
        using Callable = std::decay_t<F>;
        if constexpr (std::is_constructible_v<bool, const Callable&>) {
            if (!static_cast<bool>(action)) {
                return; // an empty function or a null pointer is no action
            }
        }
        if constexpr (fitsInPlace<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(action));
            ops_ = &kInPlace<Callable>;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(action)));
            ops_ = &kOnHeap<Callable>;
        }
    }
    TweenAction(const TweenAction& other) {
        if (other.ops_ != nullptr) {
            other.ops_->copy(other.storage_, storage_);
            ops_ = other.ops_;
        }
    }
    TweenAction(TweenAction&& other) noexcept { takeFrom(other); }
    TweenAction& operator=(const TweenAction& other) {
        if (this != &other) {
            TweenAction copy(other);
            reset();
            takeFrom(copy);
        }
        return *this;
    }
    TweenAction& operator=(TweenAction&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    TweenAction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~TweenAction() { reset(); }

    [[nodiscard]] explicit operator bool() const noexcept { return ops_ != nullptr; }
    // Throws std::bad_function_call when empty, as std::function does.
    void operator()() const {
        if (ops_ == nullptr) {
            throw std::bad_function_call();
        }
        ops_->call(storage_);
    }

private:
    struct Ops {
        void (*call)(void* storage);
        void (*copy)(const void* from, void* to);
        void (*move)(void* from, void* to) noexcept; // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <class C>
    static constexpr bool
        fitsInPlace = sizeof(C) <= kInlineSize &&
                      alignof(C) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<C>;

    template <class C> static C& held(void* storage) { return *std::launder(static_cast<C*>(storage)); }

    template <class C>
    static constexpr Ops kInPlace{
        [](void* s) { held<C>(s)(); },
        [](const void* from, void* to) { ::new (to) C(held<C>(const_cast<void*>(from))); },
        [](void* from, void* to) noexcept {
            ::new (to) C(std::move(held<C>(from)));
            held<C>(from).~C();
        },
        [](void* s) noexcept {
            held<C>(s).~C();
        }};
    template <class C>
    static constexpr Ops kOnHeap{
        [](void* s) { (*held<C*>(s))(); },
        [](const void* from, void* to) { ::new (to) C*(new C(*held<C*>(const_cast<void*>(from)))); },
        [](void* from, void* to) noexcept { ::new (to) C*(held<C*>(from)); },
        [](void* s) noexcept {
            delete held<C*>(s);
        }};

    void takeFrom(TweenAction& other) noexcept {
        if (other.ops_ != nullptr) {
            other.ops_->move(other.storage_, storage_);
            ops_ = other.ops_;
            other.ops_ = nullptr;
        }
    }
    void reset() noexcept {
        if (ops_ != nullptr) {
            const Ops* ops = ops_;
            ops_ = nullptr;
            ops->destroy(storage_);
        }
    }

    alignas(std::max_align_t) mutable std::byte storage_[kInlineSize];
    const Ops* ops_ = nullptr;
};

} // namespace platform
