#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

// The outcome of a file, archive or picture operation: a value, or a message saying what
// went wrong. Failures are values here; nothing throws across this boundary.
template <class T> class [[nodiscard]] IoResult {
public:
    static IoResult success(T value) { return IoResult(std::in_place_index<0>, std::move(value)); }
    static IoResult failure(std::string message) {
        return IoResult(std::in_place_index<1>, std::move(message));
    }

    [[nodiscard]] bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] T& value() & { return std::get<0>(state_); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_);
    }

private:
    template <std::size_t I, class V>
    IoResult(std::in_place_index_t<I> index, V&& v)
        : state_(index, std::forward<V>(v)) {}

    std::variant<T, std::string> state_;
};

// Success or a message, for operations without a value.
using IoStatus = IoResult<std::monostate>;
inline IoStatus ioOk() {
    return IoStatus::success({});
}

} // namespace platform
