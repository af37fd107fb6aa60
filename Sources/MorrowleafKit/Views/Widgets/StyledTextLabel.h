#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/StyledText.h"

#include <QWidget>
#include <string>

// One line of styled text as a widget of its text's size: static text to accessibility, labelled with the text
// unless given another label.
class StyledTextLabel : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit StyledTextLabel(QWidget* parent = nullptr);
    StyledTextLabel(const QColor& color, QWidget* parent);

    void setText(const std::string& text, double size, CalendarHomeTypography::Weight weight, double tracking = 0);
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // A parent that draws the text itself (so that it may reach beyond the label) leaves the label empty.
    void setDrawsItself(bool drawsItself);
    // Replaces the text as the accessibility label; empty restores the text.
    void setAccessibleLabel(const QString& label);
    // A heading (a page's or a dialog's title) rather than plain static text.
    void setHeading(bool heading) { m_isHeading = heading; }

    const std::string& text() const { return m_text; }
    const StyledText& styledText() const { return m_styled; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override {
        return m_isHeading ? QAccessible::Heading : QAccessible::StaticText;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    std::string m_text;
    StyledText m_styled;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_accessibleLabel;
    bool m_drawsItself = true;
    bool m_isHeading = false;
};
