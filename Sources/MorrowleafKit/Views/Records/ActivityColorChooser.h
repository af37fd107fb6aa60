#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Widgets/ColorWell.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QColorDialog;

// The hidden control under an activity row's custom colour: a click opens the one shared colour panel (the
// application's own, never the platform's, without opacity) on the well's colour, and the panel's colours come back
// to the well that opened it last, as long as that well exists and has not been deactivated. A well exists only
// while its row is being edited; the panel closes when its well goes. Keyboard input stays with the well's text
// field: a colour chosen puts focus there, and Return in the panel goes there.
class ActivityColorWell : public QWidget, public ColorWell {
    Q_OBJECT

public:
    explicit ActivityColorWell(std::function<void(const std::string&)> onSelect, QWidget* parent = nullptr);
    ~ActivityColorWell() override;

    // How many wells exist in the process.
    static int liveCount();
    // The shared panel, made on first use.
    static QColorDialog& panel();
    // The well the panel sends its colours to, if any.
    static ActivityColorWell* activeWell();

    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }
    void setOnSelect(std::function<void(const std::string&)> onSelect) { m_onSelect = std::move(onSelect); }
    void setTextField(QWidget* field) { m_textField = field; }
    QWidget* textField() const { return m_textField; }
    // Opens the panel for this well.
    void activate();
    // The panel stops sending colours here.
    void deactivate();
    bool isActive() const { return activeWell() == this; }

    bool isColorWellActive() const override { return isActive(); }
    void chooseWellColor(const QColor& color) override { colorChanged(color); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void colorChanged(const QColor& color);

    QColor m_color;
    std::function<void(const std::string&)> m_onSelect;
    QPointer<QWidget> m_textField;
};

// The strip of colour choices of an activity row: the seven palette swatches and a custom-colour control whose well
// opens the colour panel. The chosen colour carries a ring (on the custom control when no swatch has exactly that
// text). Only an interactive chooser takes clicks, takes focus and shows to accessibility; only then does its
// custom control hold a well.
class ActivityColorChooser : public QWidget {
    Q_OBJECT

public:
    static constexpr int itemSide = 32;
    static constexpr int spacing = 4;

    // Made for the activity its labels name and its colour, so that its choices are named and marked once.
    ActivityColorChooser(std::string contextName, std::string selectedHex, QWidget* parent = nullptr);

    // Whether a colour text is none of the palette's, compared as exact text.
    static bool isCustomColor(const std::string& hex);
    // White on dark colours, "#565362" on light ones.
    static QColor customIconColor(const std::string& hex);

    void setSelectedHex(const std::string& hex);
    const std::string& selectedHex() const { return m_selectedHex; }
    void setContextName(const std::string& name);
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_isInteractive; }
    void setOnSelect(std::function<void(const std::string&)> onSelect);
    // The text field keyboard input goes back to once a colour is chosen in the panel, a window of its own.
    void setTextField(QWidget* field);
    ActivityColorWell* well() const { return m_well; }
    // The seven swatches and the custom control, in order.
    std::vector<QWidget*> choiceButtons() const;

    QSize sizeHint() const override;

private:
    class Choice;

    void refresh();

    std::string m_selectedHex;
    std::string m_contextName;
    bool m_isInteractive = false;
    std::function<void(const std::string&)> m_onSelect;
    QPointer<QWidget> m_textField;
    std::array<Choice*, 8> m_choices{};
    QPointer<ActivityColorWell> m_well;
};
