#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"

#include <QColor>
#include <QFont>
#include <QVariantAnimation>
#include <QWidget>
#include <string>
#include <string_view>

// A small notice laid over a page: an icon and one line of text on a white capsule with a soft shadow. It takes no
// clicks, so what lies beneath stays within reach, and to accessibility it is one element labelled with its message.
// Whoever shows it decides when it goes, and where it lies while it comes and goes: it fades in and out by itself
// (painting at its presence, no effect) and reports its presence so that its owner can move it along. The widget
// leaves room around the capsule for the shadow; its element's frame is the capsule alone.
class ApplicationToastView : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    static constexpr int shadowMargin = 14;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 10;
    static constexpr int iconSide = 16;
    static constexpr int iconSpacing = 8;
    static constexpr int fadeMilliseconds = 180;

    explicit ApplicationToastView(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    const QString& message() const { return m_message; }
    // A system symbol and its tint.
    void setIcon(std::string_view symbol, const QColor& tint);
    void setTitleColor(const QColor& color);
    void setTitleFont(const QFont& font);
    const QFont& titleFont() const { return m_titleFont; }
    // The widest the capsule may be; a longer message is cut off at its end with an ellipsis.
    void setMaximumCapsuleWidth(int width);
    int maximumCapsuleWidth() const { return m_maximumCapsuleWidth; }

    // In over fadeMilliseconds (from where it is now), or out and then hidden; at once when not animated. Shown while
    // already up, it is news again: a reader hears it again.
    void setShown(bool shown, bool animated);
    bool isShown() const { return m_isShown; }
    // From 0 (out) to 1 (in, also for a toast simply shown); the capsule is painted at this opacity.
    double presence() const { return m_presence; }

    // The capsule in the widget's coordinates, and the line as drawn in it.
    QRect capsuleRect() const;
    QString displayedText() const;
    QSize capsuleSize() const;
    // The capsule with room for its shadow.
    QSize sizeHint() const override;

    // An alert inside the window, which a reader speaks as it appears.
    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
    bool ignoresAccessibleChildren() const override { return true; }
    QMargins accessibleFrameMargins() const override;

Q_SIGNALS:
    void presenceChanged(double presence);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textRoom() const;
    void setPresence(double presence);

    QString m_message;
    std::string m_symbol;
    QColor m_iconTint;
    QColor m_titleColor;
    QFont m_titleFont;
    int m_maximumCapsuleWidth = QWIDGETSIZE_MAX;
    bool m_isShown = true;
    double m_presence = 1;
    QVariantAnimation m_fade;
};
