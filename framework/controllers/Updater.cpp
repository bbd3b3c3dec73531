/*
 * Calls the frame tasks in list order whenever the stage's enter-frame event or the frame loop's
 * task phase fires. Pausing and resuming move a record between the running and the paused list by
 * pointer identity, while removal goes by function and owner class. The pass reads the list's size
 * afresh at each step, so a task added while it runs can still get its turn in the same frame.
 */
#include "framework/controllers/Updater.hpp"

#include "framework/controllers/EventAdapter.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(halcyon::Updater, "halcyon.controllers::Updater")

namespace halcyon {

namespace {
// Owners match by class, not by instance; two types registered under one qualified name also
// match. An empty reference matches only another empty one.
bool sameOwnerClass(const ObjectRef& a, const ObjectRef& b) {
    if (a.empty() || b.empty()) {
        return a.empty() == b.empty();
    }
    if (a.type() == b.type()) {
        return true;
    }
    const auto& registry = ClassRegistry::instance();
    return registry.qualifiedName(a.type()) == registry.qualifiedName(b.type());
}
} // namespace

void Updater::init(platform::Stage& stage) {
    if (hookedStage_ == &stage) {
        return;
    }
    hookedStage_ = &stage;
    // The callback holds a weak pointer, so the hook does not keep the updater alive. The updater
    // must already be owned by a shared_ptr here.
    std::weak_ptr<Updater> weak = std::static_pointer_cast<Updater>(shared_from_this());
    listen(stage, platform::Event::ENTER_FRAME, EventCallback::fromFunction([weak](platform::Event& event) {
               if (auto self = weak.lock()) {
                   self->onEnterFrame(FrameEvent{event.frameSeconds, ++self->frame_});
               }
           }));
}

void Updater::init(platform::FrameLoop& loop) {
    if (hookedLoop_ == &loop) {
        return;
    }
    hookedLoop_ = &loop;
    std::weak_ptr<Updater> weak = std::static_pointer_cast<Updater>(shared_from_this());
    loop.add(platform::FramePhase::Tasks, [weak](double dt) {
        if (auto self = weak.lock()) {
            self->onEnterFrame(FrameEvent{dt, ++self->frame_});
        }
    });
}

std::shared_ptr<TaskRecord> Updater::addTask(TaskFunc func, ObjectRef owner) {
    auto record = std::make_shared<TaskRecord>(TaskRecord{std::move(func), std::move(owner)});
    tasks_.push_back(record);
    return record;
}

// Removes the first match only and leaves the shared cursor one before the erased slot. With tasks
// A, B, C, when B at index 1 removes itself the cursor becomes 0, and the pass steps to index 1,
// now C. Without a match the cursor stops at the list's size, which ends a running pass.
void Updater::removeTask(const TaskFunc& func, const ObjectRef& owner) {
    for (cursor_ = 0; cursor_ < static_cast<std::ptrdiff_t>(tasks_.size()); ++cursor_) {
        const auto& record = tasks_[static_cast<std::size_t>(cursor_)];
        if (record->func == func && sameOwnerClass(record->owner, owner)) {
            tasks_.erase(tasks_.begin() + cursor_);
            --cursor_;
            return;
        }
    }
}

void Updater::pauseTask(const std::shared_ptr<TaskRecord>& record) {
    auto it = std::find(tasks_.begin(), tasks_.end(), record);
    if (it == tasks_.end()) {
        return;
    }
    tasks_.erase(it);
    paused_.push_back(record);
}

void Updater::resumeTask(const std::shared_ptr<TaskRecord>& record) {
    auto it = std::find(paused_.begin(), paused_.end(), record);
    if (it == paused_.end()) {
        return;
    }
    paused_.erase(it);
    // The record goes to the end, so it now runs after tasks it used to precede.
    tasks_.push_back(record);
}

void Updater::removeTasksFromObjectType(std::type_index type) {
    for (cursor_ = 0; cursor_ < static_cast<std::ptrdiff_t>(tasks_.size()); ++cursor_) {
        if (tasks_[static_cast<std::size_t>(cursor_)]->owner.isExactly(type)) {
            tasks_.erase(tasks_.begin() + cursor_);
            // Stepping back makes the loop look at the record that slid into the erased slot.
            --cursor_;
        }
    }
}

void Updater::discardPaused(const std::shared_ptr<TaskRecord>& record) {
    auto it = std::find(paused_.begin(), paused_.end(), record);
    if (it != paused_.end()) {
        paused_.erase(it);
    }
}

void Updater::removeAllTasks() {
    tasks_.clear();
    paused_.clear();
}

void Updater::onEnterFrame(const FrameEvent& event) {
    for (cursor_ = 0; cursor_ < static_cast<std::ptrdiff_t>(tasks_.size()); ++cursor_) {
        // Hold the record: the task may remove itself while it runs.
        std::shared_ptr<TaskRecord> record = tasks_[static_cast<std::size_t>(cursor_)];
        if (record->owner.expired()) {
            continue; // its owner has gone; the record waits for its class to be cleared
        }
        record->func(event);
    }
}

bool Updater::isPaused(const std::shared_ptr<TaskRecord>& record) const {
    return std::find(paused_.begin(), paused_.end(), record) != paused_.end();
}

bool Updater::isScheduled(const std::shared_ptr<TaskRecord>& record) const {
    return std::find(tasks_.begin(), tasks_.end(), record) != tasks_.end();
}

} // namespace halcyon
