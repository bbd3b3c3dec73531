// Dispatching an event allocates nothing, whatever the length of its type name.
#include "platform/display/Container.hpp"
#include "platform/display/Event.hpp"
#include "platform/display/Stage.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform {
namespace {

class Listening : public Container {
public:
    // Appends piece by piece into reserved space, so the listener itself adds nothing to the
    // allocation count.
    void onEvent(Event& e) { heard.append(e.type()).append(";"); }
    std::string heard;
};

TEST(EventAllocationTest, DispatchingAnEventOfALongTypeNameAllocatesNothing) {
    auto node = std::make_shared<Listening>();
    // "removedFromStage" has 16 characters, one more than libstdc++ stores inside a std::string,
    // so a copy of the name would show up in the count.
    for (const char* type : {Event::REMOVED_FROM_STAGE, Event::ADDED_TO_STAGE, Event::CLICK}) {
        node->addEventListener(type, Listener(node.get(), &Listening::onEvent));
    }
    node->heard.reserve(256);
    for (const char* type : {Event::REMOVED_FROM_STAGE, Event::ADDED_TO_STAGE, Event::CLICK}) {
        // Counted from before the event is built, so construction and dispatch are both covered.
        // Registering the listeners and reserving the text came earlier because they may allocate.
        const auto before = allocation_counter::count();
        Event e(type);
        node->dispatchEvent(e);
        EXPECT_EQ(allocation_counter::count() - before, 0U) << type;
        EXPECT_EQ(e.type(), type);
    }
    EXPECT_EQ(node->heard, "removedFromStage;addedToStage;click;");
}

// Once a subtree has joined and left the stage, doing it again allocates nothing, and every
// node of it still hears both.
TEST(EventAllocationTest, ASubtreeJoinsAndLeavesTheStageAgainWithoutAllocating) {
    auto stage = std::make_shared<Stage>();
    auto root = std::make_shared<Listening>();
    auto child = std::make_shared<Listening>();
    auto grandchild = std::make_shared<Listening>();
    root->addChild(child);
    child->addChild(grandchild);
    for (const auto& node : {root, child, grandchild}) {
        node->addEventListener(Event::ADDED_TO_STAGE, Listener(node.get(), &Listening::onEvent));
        node->addEventListener(Event::REMOVED_FROM_STAGE, Listener(node.get(), &Listening::onEvent));
        // Four rounds of both names take 4 * 30 = 120 characters, well within the 256 reserved.
        node->heard.reserve(256);
    }
    // A first round outside the count, so that storage set up on first use and kept afterwards is
    // not charged to the repeated rounds.
    stage->addChild(root);
    stage->removeChild(root.get());
    const auto before = allocation_counter::count();
    for (int i = 0; i < 3; ++i) {
        stage->addChild(root);
        EXPECT_EQ(grandchild->stage(), stage.get()) << i;
        stage->removeChild(root.get());
        EXPECT_EQ(grandchild->stage(), nullptr) << i;
    }
    EXPECT_EQ(allocation_counter::count() - before, 0U);
    for (const auto& node : {root, child, grandchild}) {
        std::string expected;
        // Four rounds are expected, the uncounted first one and the three counted ones.
        for (int i = 0; i < 4; ++i) {
            expected += "addedToStage;removedFromStage;";
        }
        EXPECT_EQ(node->heard, expected);
    }
}

} // namespace
} // namespace platform
