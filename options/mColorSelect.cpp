#include "mColorSelect.h"

#include "QtSettingsRedirect.h"

#include <QColor>
#include <QColorDialog>

namespace mColorSelect {

namespace {

// The custom colours live for the run only: a zero-initialised static is "all black, prepared".
std::array<std::int32_t, kCustomColorCount> &Slots()
{
    static std::array<std::int32_t, kCustomColorCount> customSlots{};
    return customSlots;
}

} // namespace

QColor ToQColor(std::int32_t bgr)
{
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

std::int32_t FromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red())
                                     | (static_cast<std::uint32_t>(rgb.green()) << 8)
                                     | (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

std::array<std::int32_t, kCustomColorCount> CustomColors() { return Slots(); }

std::int32_t SelectColor(std::int32_t startColor, QWidget *form)
{
    // The custom colours must never reach Qt's own settings file.
    const QtSettingsRedirect redirect;
    // Without the redirection Qt would save the custom colours for good: better to
    // show no dialog, which reads as a cancel.
    if (!redirect.Valid())
        return startColor;

    auto &customSlots = Slots();
    for (int i = 0; i < kCustomColorCount; ++i)
        QColorDialog::setCustomColor(i, ToQColor(customSlots[i]));

    std::int32_t result = startColor;
    {
        QColorDialog dialog(ToQColor(startColor), form);
        // The platform dialogs have no custom customSlots to hand over; Qt's own one always
        // shows its custom part, so nothing needs unfolding.
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted)
            result = FromQColor(dialog.selectedColor());
        for (int i = 0; i < kCustomColorCount; ++i)
            customSlots[i] = FromQColor(QColorDialog::customColor(i));
    }
    return result;
}

} // namespace mColorSelect
