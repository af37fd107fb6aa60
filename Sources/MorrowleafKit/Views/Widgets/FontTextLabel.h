#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Presentation/Shell/CalendarHomeTypography.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <limits>

// A text in one font: on one line, cut with an ellipsis when its width is short, or wrapped onto as many lines as
// its width needs, with extra room between lines. Wrapped text given less height than its lines need shows the lines
// that fit and ends the last with an ellipsis rather than cutting a line. The text runs in its own direction (a
// Hebrew or Arabic one from the right, cut at its logical end), aligned where the label is told; told the left, a
// right-to-left paragraph of several lines aligns to its start, the right. Static text to accessibility, labelled
// with the whole text unless given another label. It takes no clicks; a cut line shows its whole text as its tooltip
// when asked to.
class FontTextLabel : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    // One of the application's faces (Manrope) at a size in points, with letter tracking.
    static QFont styledFont(double size, CalendarHomeTypography::Weight weight, double tracking = 0);
    // Lays `text` out in lines of `width` from `origin`, drawing it when given a painter; answers its height. A word
    // longer than a line is broken within unless `breaksWithinWords` is false. Lines below `maximumHeight` are left
    // out, the last one kept ending in an ellipsis.
    static double layout(const QString& text, const QFont& font, double width, double lineSpacing,
                         Qt::Alignment alignment, QPainter* painter = nullptr, QPointF origin = {},
                         const QColor& color = Qt::black,
                         double maximumHeight = std::numeric_limits<double>::infinity(), bool breaksWithinWords = true);
    // Draws `text` on one line in `rect` as the label does: in its own direction, aligned by `alignment`, cut at its
    // logical end with an ellipsis when wider than `rect`.
    static void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                         const QFont& font, const QColor& color);

    explicit FontTextLabel(QWidget* parent = nullptr);
    FontTextLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setFont(const QFont& font);
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // Wrapped text with `lineSpacing` points between lines; otherwise one line.
    void setWrapping(bool wraps, double lineSpacing = 0);
    // Whether wrapped text breaks a word longer than its width rather than letting it run past the edge.
    void setBreaksWithinWords(bool breaks);
    // Replaces the text as the accessibility label; empty restores the text.
    void setAccessibleLabel(const QString& label);
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }

    const QString& text() const { return m_text; }
    // The height its lines take at `width` (one line's height when it does not wrap).
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    // The width of the text on one line, and its height at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return m_role; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double lineHeight() const;

    QString m_text;
    QFont m_font;
    // The font the text is shown in: m_font, or a face that can shape the text's script.
    QFont m_shownFont;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wraps = false;
    bool m_breaksWithinWords = false;
    double m_lineSpacing = 0;
    QString m_accessibleLabel;
    QAccessible::Role m_role = QAccessible::StaticText;
};
