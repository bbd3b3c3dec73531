/*
 * Stores a callable of any suitable type behind one fixed signature by pairing raw storage with a
 * pointer to a static table of operations for that type. The storage holds either the callable
 * itself or a pointer to one on the heap, and the constructor picks the matching table. Calls,
 * copies, moves and destruction all go through that table, so the rest of the class need not know
 * which form is in use. A null table pointer means empty, and the storage is then never read.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <class Signature, std::size_t InlineSize = 48> class InPlaceFunction;

// A callable kept in place when it is up to InlineSize bytes - a weak reference and a pointer
// or two, the usual captures here - so making, copying and calling one allocates nothing; the
// standard library's function keeps only small trivially copyable callables in place. Bigger
// callables go to the heap. Copyable like std::function; an empty one is false.
template <class R, class... Args, std::size_t InlineSize> class InPlaceFunction<R(Args...), InlineSize> {
public:
    static constexpr std::size_t kInlineSize = InlineSize;

    InPlaceFunction() noexcept = default;
    InPlaceFunction(std::nullptr_t) noexcept {} // NOLINT(google-explicit-constructor)
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, InPlaceFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...> &&
             std::is_copy_constructible_v<std::decay_t<F>>)
        InPlaceFunction(F&& action) { // NOLINT(google-explicit-constructor)
        using Callable = std::decay_t<F>;
        // Asks only types that convert to bool, such as function pointers and std::function; a
        // capturing lambda normally has no such conversion and skips the test.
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
    InPlaceFunction(const InPlaceFunction& other) {
        if (other.ops_ != nullptr) {
            other.ops_->copy(other.storage_, storage_);
            // Set only after the copy has succeeded, since copying may throw.
            ops_ = other.ops_;
        }
    }
    InPlaceFunction(InPlaceFunction&& other) noexcept { takeFrom(other); }
    InPlaceFunction& operator=(const InPlaceFunction& other) {
        if (this != &other) {
            // Copies into a local first: if that throws, this object still holds its old callable.
            // The steps after it cannot throw.
            InPlaceFunction copy(other);
            reset();
            takeFrom(copy);
        }
        return *this;
    }
    InPlaceFunction& operator=(InPlaceFunction&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    InPlaceFunction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~InPlaceFunction() { reset(); }

    [[nodiscard]] explicit operator bool() const noexcept { return ops_ != nullptr; }
    // Throws std::bad_function_call when empty, as std::function does.
    R operator()(Args... args) const {
        if (ops_ == nullptr) {
            throw std::bad_function_call();
        }
        return ops_->call(storage_, std::forward<Args>(args)...);
    }

private:
    // One table exists per callable type and storage form, so copying ops_ along with the storage
    // is enough to carry the type over.
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        void (*copy)(const void* from, void* to);
        void (*move)(void* from, void* to) noexcept; // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };

    // With the default 48 bytes, a 40-byte capture can stay in place and a 64-byte one goes to the
    // heap. A move that might throw also rules out in-place storage, because moving an
    // InPlaceFunction is noexcept; on the heap only the pointer moves.
    template <class C>
    static constexpr bool
        fitsInPlace = sizeof(C) <= kInlineSize &&
                      alignof(C) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<C>;

    // C must be the exact type built in the storage: the callable for kInPlace, a pointer to it
    // for kOnHeap.
    template <class C> static C& held(void* storage) { return *std::launder(static_cast<C*>(storage)); }

    template <class C>
    static constexpr Ops kInPlace{
        [](void* s, Args&&... args) -> R { return std::invoke(held<C>(s), std::forward<Args>(args)...); },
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
        [](void* s, Args&&... args) -> R { return std::invoke(*held<C*>(s), std::forward<Args>(args)...); },
        [](const void* from, void* to) { ::new (to) C*(new C(*held<C*>(const_cast<void*>(from)))); },
        [](void* from, void* to) noexcept { ::new (to) C*(held<C*>(from)); },
        [](void* s) noexcept {
            delete held<C*>(s);
        }};

    // This object must be empty on entry, as the storage is overwritten without destroying what it
    // held. The move operation has already ended the source's object, so clearing other.ops_ keeps
    // it from being destroyed twice.
    void takeFrom(InPlaceFunction& other) noexcept {
        if (other.ops_ != nullptr) {
            other.ops_->move(other.storage_, storage_);
            ops_ = other.ops_;
            other.ops_ = nullptr;
        }
    }
    void reset() noexcept {
        if (ops_ != nullptr) {
            const Ops* ops = ops_;
            // Cleared before destroy, so code run by the callable's destructor already sees this
            // object as empty.
            ops_ = nullptr;
            ops->destroy(storage_);
        }
    }

    // Mutable because the const call operator invokes the callable as non-const, letting it change
    // its own state.
    alignas(std::max_align_t) mutable std::byte storage_[kInlineSize];
    const Ops* ops_ = nullptr;
};

} // namespace platform
