#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// Something the tween engine moves on every frame. It knows its target only weakly; the
// engine locks the target for the duration of one step and drops the animation once the
// target is gone.
class Animation {
public:
    explicit Animation(std::weak_ptr<void> target)
        : target_(std::move(target)) {}
    virtual ~Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Moves on by dt seconds; returns false once finished. Actions called from here may stop
    // this animation: implementations check stopped() after every action they call.
    virtual bool advance(double dt, void* target) = 0;
    // Called once when the engine takes the animation, with the target alive: a "from"
    // animation jumps to its start values, a throw reads where it starts.
    virtual void begin(void* /*target*/) {}

    [[nodiscard]] const std::weak_ptr<void>& target() const { return target_; }
    [[nodiscard]] std::uint64_t id() const { return id_; }
    void setId(std::uint64_t id) { id_ = id; }
    [[nodiscard]] bool stopped() const { return stopped_; }
    void stop() { stopped_ = true; }

protected:
    // A finished record made ready for another target (records are reused, not reallocated).
    void retarget(std::weak_ptr<void> target) {
        target_ = std::move(target);
        id_ = 0;
        stopped_ = false;
    }

private:
    std::weak_ptr<void> target_;
    std::uint64_t id_ = 0;
    bool stopped_ = false;
};

} // namespace platform
