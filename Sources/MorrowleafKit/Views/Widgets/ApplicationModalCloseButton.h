#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Style/ModalCloseButtonStyle.h"
#include "Views/Widgets/StyledButton.h"

#include <functional>

// The round close button of a modal dialog: the close glyph (12 points for settings, 10 for the image preview) in a
// 40-point circle, labelled and tooltipped with `label`, with the pointing cursor.
class ApplicationModalCloseButton : public StyledButton {
    Q_OBJECT

public:
    static constexpr int side = 40;

    ApplicationModalCloseButton(const QString& label, ModalCloseButtonStyle::Variant variant,
                                std::function<void()> action, QWidget* parent = nullptr);
};
