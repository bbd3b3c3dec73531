#pragma once

#include <memory>

namespace halcyon {

// Base of framework objects that own tasks or listeners without being display objects.
// Display objects take part through their own polymorphic base; everything here only
// needs "polymorphic and held by shared_ptr".
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
};

} // namespace halcyon
