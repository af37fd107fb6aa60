#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Presentation/Shell/CalendarHomeTypography.h"
#include "Views/Style/ViewAccessibility.h"

#include <QFont>
#include <QWidget>
#include <limits>
#include <string>

// Text that wraps over as many lines as the width needs, with extra room between lines: a static text to
// accessibility, labelled with the whole text unless given another label. Its height follows its width; given less
// height than that, it shows the lines that fit and ends the last with an ellipsis rather than cutting a line.
class WrappedTextLabel : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit WrappedTextLabel(QWidget* parent = nullptr);

    // The application's face for the text's ASCII characters (the rest falls back as the font database decides).
    static QFont styledFont(double size, CalendarHomeTypography::Weight weight);
    // Lays `text` out in lines of `width` from `origin`, drawing it when given a painter; answers its height. Lines
    // below `maximumHeight` are left out, the last one kept ending in an ellipsis.
    static double layout(const QString& text, const QFont& font, double width, double lineSpacing,
                         Qt::Alignment alignment, QPainter* painter = nullptr, QPointF origin = {},
                         const QColor& color = Qt::black,
                         double maximumHeight = std::numeric_limits<double>::infinity());

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setFont(const QFont& font);
    void setColor(const QColor& color);
    void setLineSpacing(double spacing);
    void setAlignment(Qt::Alignment alignment);
    void setAccessibleLabel(const QString& label);

    // The height the text takes at a width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // The width of the longest line unwrapped, and its height at that width.
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    // The font the text is shown in: m_font, or a face that can shape the text's script.
    QFont m_shownFont;
    QColor m_color = Qt::black;
    double m_lineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_accessibleLabel;
};
