/*
 * Gives `KrTypedButton<KrText>` a text label: `construct` builds the button, shifts the label
 * offsets and makes the label; the text accessors go through the label and give an empty string
 * without one.
 */
#include "kestrel/ui/KrButton.hpp"

#include "kestrel/util/KrNumber.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrButton, "kestrel.ui.KrButton")

void KrButton::construct(double X, double Y, const std::optional<std::string>& Text,
                         std::function<void()> OnClick) {
    KrTypedButton<KrText>::construct(X, Y, std::move(OnClick));
    for (KrPoint* point : labelOffsets) {
        // The base offsets (0, 0), (0, 0), (0, 1) become (-1, 3), (-1, 3), (-1, 4).
        point->set(point->x - 1, point->y + 3);
    }
    initLabel(Text.value_or(""));
}

void KrButton::initLabel(const std::string& Text) {
    set_label(make<KrText>(x + labelOffsets[0]->x, y + labelOffsets[0]->y, 80.0, Text, 8.0, true));
    label->setFormat(std::nullopt, 8, 0x333333, std::string("center"));
    // The status is NORMAL here, set by the base `construct`, so the label starts at alpha 0.8.
    label->set_alpha(status >= 0 && status < static_cast<std::int32_t>(labelAlphas.size())
                         ? labelAlphas[static_cast<std::size_t>(status)]
                         : 0);
}

std::string KrButton::get_text() const {
    return label ? label->get_text() : std::string();
}

std::string KrButton::set_text(const std::string& Text) {
    return label ? label->set_text(Text) : std::string();
}

void KrButton::resetHelpers() {
    KrTypedButton<KrText>::resetHelpers();
    if (label) {
        label->frameWidth = KrNumber::toInt(width);
        label->set_fieldWidth(label->frameWidth);
        label->set_size(label->get_size());
    }
}

} // namespace kestrel
