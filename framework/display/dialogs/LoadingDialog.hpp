#pragma once

#include "framework/display/Relayout.hpp"
#include "framework/display/dialogs/Shadow.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace halcyon {

// A spinner with a line of text over its own shadow. It is an overlay but not a dialog:
// removing all dialogs keeps it; whoever shows it removes it.
class LoadingDialog : public platform::Clip, public Relayout {
public:
    LoadingDialog();
    void relayout() override;

    std::shared_ptr<Shadow> shadow;
    std::shared_ptr<platform::Clip> spinner;
    std::shared_ptr<platform::TextLabel> label;
};

} // namespace halcyon
