// Dispatching an event allocates nothing, whatever the length of its type name.
#include "platform/display/Container.hpp"
#include "platform/display/Event.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform {
namespace {

class Listening : public Container {
public:
    void onEvent(Event& e) { heard.append(e.type()).append(";"); }
    std::string heard;
};

TEST(EventAllocationTest, DispatchingAnEventOfALongTypeNameAllocatesNothing) {
    auto node = std::make_shared<Listening>();
    for (const char* type : {Event::REMOVED_FROM_STAGE, Event::ADDED_TO_STAGE, Event::CLICK}) {
        node->addEventListener(type, Listener(node.get(), &Listening::onEvent));
    }
    node->heard.reserve(256);
    for (const char* type : {Event::REMOVED_FROM_STAGE, Event::ADDED_TO_STAGE, Event::CLICK}) {
        const auto before = allocation_counter::count();
        Event e(type);
        node->dispatchEvent(e);
        EXPECT_EQ(allocation_counter::count() - before, 0U) << type;
        EXPECT_EQ(e.type(), type);
    }
    EXPECT_EQ(node->heard, "removedFromStage;addedToStage;click;");
}

} // namespace
} // namespace platform
