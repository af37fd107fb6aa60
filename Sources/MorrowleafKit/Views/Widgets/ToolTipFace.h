#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// Qt draws every tooltip in one font of the application's: before a tooltip shows, that font takes a face that can
// shape its text (fontFor), so that a name in a script the interface's faces cannot order and join is never asked of
// them (Qt would fall back with a warning on standard error).
namespace ToolTipFace {

// Fits the tooltip font to `text`, the next tooltip's.
void fit(const QString& text);
// Fits it to `text` and shows it, as QToolTip::showText does.
void show(const QPoint& globalPosition, const QString& text, QWidget* widget);
// From now on fits it to each widget's own tooltip as Qt is about to show it (once per process).
void follow();

} // namespace ToolTipFace
