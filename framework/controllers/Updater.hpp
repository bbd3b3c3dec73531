#pragma once

#include "framework/controllers/FrameEvent.hpp"
#include "framework/utils/Callback.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/ObjectRef.hpp"
#include "framework/utils/Singleton.hpp"

#include <cstddef>
#include <memory>
#include <typeindex>
#include <vector>

namespace platform {
class FrameLoop;
class Stage;
} // namespace platform

namespace halcyon {

using TaskFunc = Callback<void(const FrameEvent&)>;

struct TaskRecord {
    TaskFunc func;
    ObjectRef owner;
};

// Runs the frame tasks once per frame. The cursor is shared by the pass and by the
// removals, so a removal during a pass moves the pass: that is the contract the
// callers were written against (see the tests for each case), so keep it.
class Updater : public Object, public Singleton<Updater> {
public:
    Updater() = default;

    // Runs the pass on every "enterFrame" of the display root. Idempotent.
    void init(platform::Stage& stage);
    // Without a display: runs the pass in the frame loop's task phase. Idempotent per loop.
    void init(platform::FrameLoop& loop);

    std::shared_ptr<TaskRecord> addTask(TaskFunc func, ObjectRef owner = {});
    void removeTask(const TaskFunc& func, const ObjectRef& owner);
    void pauseTask(const std::shared_ptr<TaskRecord>& record);
    void resumeTask(const std::shared_ptr<TaskRecord>& record);
    void removeTasksFromObjectType(std::type_index type);
    void removeAllTasks();
    // Forgets a paused record (its owner is going); the pass and its cursor are not affected.
    void discardPaused(const std::shared_ptr<TaskRecord>& record);

    // One frame pass.
    void onEnterFrame(const FrameEvent& event);

    [[nodiscard]] std::size_t taskCount() const { return tasks_.size(); }
    [[nodiscard]] std::size_t pausedCount() const { return paused_.size(); }
    [[nodiscard]] bool isPaused(const std::shared_ptr<TaskRecord>& record) const;
    [[nodiscard]] bool isScheduled(const std::shared_ptr<TaskRecord>& record) const;

private:
    std::vector<std::shared_ptr<TaskRecord>> tasks_;
    std::vector<std::shared_ptr<TaskRecord>> paused_;
    std::ptrdiff_t cursor_ = 0;
    platform::FrameLoop* hookedLoop_ = nullptr;
    platform::Stage* hookedStage_ = nullptr;
    std::uint64_t frame_ = 0;
};

} // namespace halcyon
