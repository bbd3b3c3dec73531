#pragma once

namespace halcyon {

// An overlay component laid out from the viewport's figures (bars, dialogs, shadows, the
// curtain, backgrounds) that can lay itself out again when the window changes shape.
class Relayout {
public:
    virtual ~Relayout() = default;
    virtual void relayout() = 0;

protected:
    Relayout() = default;
    Relayout(const Relayout&) = default;
    Relayout& operator=(const Relayout&) = default;
};

} // namespace halcyon
