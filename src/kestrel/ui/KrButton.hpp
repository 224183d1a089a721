#pragma once

#include "kestrel/text/KrText.hpp"
#include "kestrel/ui/KrTypedButton.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrel {

/// The button with a text label: 80 pixels wide, centred, dark grey, size 8 in the default font,
/// one pixel left of and three below the button's corner (four when pressed).
///
/// Built with `kestrel::make<KrButton>(X, Y, Text, OnClick)`.
class KrButton : public KrTypedButton<KrText> {
    KIT_CLASS(KrButton, KrTypedButton<KrText>)

public:
    KrButton() = default;
    ~KrButton() override = default;
    void construct(double X = 0, double Y = 0, const std::optional<std::string>& Text = std::nullopt,
                   std::function<void()> OnClick = nullptr);

    /// Makes the label with the text.
    virtual void initLabel(const std::string& Text);
    virtual std::string get_text() const;
    virtual std::string set_text(const std::string& Text);

    /// Also fits the label to the button's width.
    void resetHelpers() override;
};

} // namespace kestrel
