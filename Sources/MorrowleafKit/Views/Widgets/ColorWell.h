#pragma once

#include <QColor>

// A control that shows a colour and hands it to the colour panel (QColorDialog) for choosing: the activity editor's
// native colour well. Implemented by such widgets so that code outside them (the acceptance run, tests) can count
// them, tell which one the panel is choosing for, and choose for it as the panel would.
class ColorWell {
public:
    virtual ~ColorWell() = default;

    // True while the colour panel is choosing a colour for this well.
    virtual bool isColorWellActive() const = 0;
    // Takes the colour as a choice in the panel would, running the well's action (the editor follows it).
    virtual void chooseWellColor(const QColor& color) = 0;
};
