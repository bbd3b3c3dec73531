#pragma once

#include <functional>
#include <memory>
#include <string>

namespace halcyon {

// A text label held weakly: writing to a label that has gone does nothing.
class TextTarget {
public:
    TextTarget() = default;

    template <class Label>
    TextTarget(const std::shared_ptr<Label>& label) // NOLINT: implicit, like the label itself
        : guard_(label)
        , write_([weak = std::weak_ptr<Label>(label)](const std::string& text) {
            if (auto locked = weak.lock()) {
                locked->setText(text);
            }
        }) {}

    void setText(const std::string& text) const {
        if (write_) {
            write_(text);
        }
    }
    [[nodiscard]] bool alive() const { return write_ && !guard_.expired(); }

private:
    std::weak_ptr<const void> guard_;
    std::function<void(const std::string&)> write_;
};

} // namespace halcyon
