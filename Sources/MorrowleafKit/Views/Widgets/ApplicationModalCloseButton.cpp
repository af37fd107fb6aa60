#include "Views/Widgets/ApplicationModalCloseButton.h"

#include "Views/Interaction/ApplicationPointingCursor.h"
#include "Views/Style/ModalCloseGlyph.h"

ApplicationModalCloseButton::ApplicationModalCloseButton(const QString& label, ModalCloseButtonStyle::Variant variant,
                                                         std::function<void()> action, QWidget* parent)
    : StyledButton(std::make_shared<ModalCloseButtonStyle>(variant), parent) {
    setFixedSize(side, side);
    setAccessibleLabel(label);
    const double glyph = variant == ModalCloseButtonStyle::Variant::settings ? 12 : 10;
    setLabel([glyph](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        const QRectF square(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph);
        ModalCloseGlyph::draw(painter, square, color);
    });
    applicationPointingCursor(this);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}
