#pragma once

#include <QString>

class QWidget;

// Tooltips drawn otherwise than they read: a name or a date inside the sentence is drawn set apart in its own
// direction (Text::isolated), which Qt's tooltip, a left-to-right paragraph, would otherwise break up. The widget's
// tooltip, its help to accessibility, stays the plain text, and readers hear the plain text when the tooltip shows.
namespace DrawnToolTip {

// `widget`'s tooltip is `toolTip`, drawn as `drawn`.
void set(QWidget* widget, const QString& toolTip, const QString& drawn);

} // namespace DrawnToolTip
