#pragma once

#include "Views/Style/PlainButtonStyle.h"

// The platform's plain button, without its focus ring.
class PlainUnringedButtonStyle : public PlainButtonStyle {
public:
    void drawOverlay(QPainter&, const QRectF&, const ButtonState&) const override {}
};
