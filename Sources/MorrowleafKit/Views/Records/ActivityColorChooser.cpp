/*
 * Draws an activity's strip of round colour choices and hands the picked colour, as text, to a
 * callback. A swatch reports through its clicked signal. The custom control instead activates a
 * well, which opens the one shared colour dialog, and the dialog's colour changes come back to
 * whichever well was activated last. The strip does not mark a pick itself: the ring moves only
 * when setSelectedHex() is called with the new text. refresh() derives names, focus policy and the
 * well's existence from the stored fields, so the setters that affect these end in it.
 */
#include "Views/Records/ActivityColorChooser.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/ActivityPreset.h"
#include "Platform/QtText.h"
#include "Platform/Text.h"
#include "Presentation/Records/ActivityColor.h"
#include "Views/Interaction/KeyboardFocus.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Widgets/DrawnToolTip.h"
#include "Views/Widgets/KeyboardFocusButton.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <optional>

namespace {

// Raised in the well's constructor and lowered in its destructor. There is no lock, because
// widgets live on the GUI thread.
int& wellCount() {
    static int count = 0;
    return count;
}

// At most one well is current. The guarded pointer also reads as null once that well is destroyed,
// so callers test it at each use.
QPointer<ActivityColorWell>& currentWell() {
    static QPointer<ActivityColorWell> well;
    return well;
}

// Empty until panel() first makes the dialog, and empty again after the dialog is deleted at quit.
// Code that only wants to close the panel reads this instead of calling panel(), which would
// create one.
QPointer<QColorDialog>& sharedPanel() {
    static QPointer<QColorDialog> dialog;
    return dialog;
}

// Puts keyboard input back in the text field a colour was chosen for.
void focusTextField(QWidget* field) {
    // Null is accepted because the well holds its field through a guarded pointer, which empties
    // when the field is destroyed.
    if (field != nullptr && !field->hasFocus()) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

// Return in the panel goes to the text field of the well it chooses for (which submits the edit), once the panel's
// own controls have passed it on.
class PanelReturnKey : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the dialog itself, so it sees the key presses that reach the dialog. Returning
    // false leaves a key to the dialog's usual handling, which is what happens when no well is
    // current or its field has gone.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isActivationKey(*static_cast<QKeyEvent*>(event))) {
            return false;
        }
        ActivityColorWell* well = currentWell();
        QWidget* field = well != nullptr ? well->textField() : nullptr;
        if (field == nullptr) {
            return false;
        }
        // The panel is a separate window, so the field's window has to become the active one
        // before focus there can receive typing.
        field->window()->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The field gets a new press with the same key, modifiers and text, delivered before
        // sendEvent() returns. Handling it may end the edit, so neither the field nor the well is
        // touched afterwards. Returning true then keeps the dialog from acting on the same Return.
        QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(field, &press);
        return true;
    }
};

} // namespace

// ---- The well -------------------------------------------------------------------------------------------------

ActivityColorWell::ActivityColorWell(std::function<void(const std::string&)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect)) {
    ++wellCount();
    AccessibilityIdentity::setHidden(this, true);
}

// Deactivating first closes the panel if it was choosing for this well, so no later colour is sent
// to a destroyed object.
ActivityColorWell::~ActivityColorWell() {
    deactivate();
    --wellCount();
}

int ActivityColorWell::liveCount() {
    return wellCount();
}

QColorDialog& ActivityColorWell::panel() {
    QPointer<QColorDialog>& dialog = sharedPanel();
    if (dialog.isNull()) {
        dialog = new QColorDialog();
        // Closing the panel only hides it, so the same dialog and its connections serve the next
        // well.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Without buttons there is no step of confirming: each colour change in the panel counts
        // as a choice at once.
        dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        dialog->setWindowTitle(QStringLiteral("Colors"));
        // The current well is looked up at each change rather than captured, so this single
        // connection serves whichever well took the panel last. With no current well the change is
        // dropped.
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [](const QColor& color) {
            if (ActivityColorWell* well = currentWell()) {
                well->colorChanged(color);
                focusTextField(well->textField());
            }
        });
        // The dialog is the filter's parent and deletes it along with itself.
        dialog->installEventFilter(new PanelReturnKey(dialog));
        // Gone when the application quits: a window of its own, it would outlive the application, and the fonts it
        // holds Qt's font cache with it.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog,
                         [panel = dialog.data()] { delete panel; });
    }
    return *dialog;
}

ActivityColorWell* ActivityColorWell::activeWell() {
    return currentWell().data();
}

// Only stores the colour. A panel that is already open keeps showing its own until activate() runs
// again.
void ActivityColorWell::setColor(const QColor& color) {
    m_color = color;
}

// Takes the panel over from any other well, which is not told: its isActive() simply turns false.
// Since this well is current before the dialog receives its colour, an unblocked change signal
// would come straight back into colorChanged().
void ActivityColorWell::activate() {
    currentWell() = this;
    QColorDialog& dialog = panel();
    {
        // Showing the well's colour is no choice of the person's.
        const QSignalBlocker blocker(dialog);
        dialog.setCurrentColor(m_color);
    }
    // Read before show(), after which the dialog would count as visible in either case.
    const bool wasOpen = dialog.isVisible();
    dialog.show();
    // Above the window it chooses for, not lost behind it.
    if (QWindow* handle = dialog.windowHandle(); handle != nullptr && window()->windowHandle() != nullptr) {
        // Native window handles exist only once a window has been created, so this comes after
        // show(), and either handle may still be missing.
        handle->setTransientParent(window()->windowHandle());
    }
    // show() does nothing for a dialog that is already visible, so an open panel has to be raised
    // explicitly to come forward.
    if (wasOpen) {
        dialog.raise();
    }
}

// Only the current well may close the panel. If well A opened it and well B then took it over,
// deleting A returns here early and leaves the panel open for B.
void ActivityColorWell::deactivate() {
    if (currentWell() != this) {
        return;
    }
    // Cleared before the dialog hides, so a colour signal sent during hiding finds no well.
    currentWell() = nullptr;
    // The edit it chose for has ended: a colour picked later would go nowhere.
    if (QColorDialog* dialog = sharedPanel().data(); dialog != nullptr && dialog->isVisible()) {
        dialog->hide();
    }
}

// A press that is dragged off the well and released outside its rectangle opens nothing.
void ActivityColorWell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
    }
}

// Reached from the panel's signal and from chooseWellColor(). The latter does not ask whether this
// well is current.
void ActivityColorWell::colorChanged(const QColor& color) {
    // Picked colours are always opaque, and one without an sRGB form gives no text.
    const std::optional<ActivityColor> picked = ActivityColor::fromQColor(color);
    const std::optional<std::string> hex = picked ? picked->activityHex() : std::nullopt;
    // Calling an empty std::function throws, so a well without a callback ignores the colour.
    if (hex && m_onSelect) {
        m_onSelect(*hex);
    }
}

// ---- One choice -----------------------------------------------------------------------------------------------

// A swatch of one palette colour, or (without one) the custom control with its pencil.
class ActivityColorChooser::Choice : public KeyboardFocusButton, public AccessibleView {
public:
    // The palette entry is referenced, not copied, so it must outlive the button. A null entry
    // marks the custom control.
    Choice(ActivityColorChooser* chooser, const ActivityPresetPalette::PaletteColor* color)
        : KeyboardFocusButton(chooser), m_chooser(chooser), m_color(color) {
        setFixedSize(itemSide, itemSide);
    }

    // Worked out from the chooser's text on each call, so painting and accessibility agree without
    // a stored flag. The custom control is selected exactly when no palette entry has that text.
    bool isChoiceSelected() const {
        return m_color != nullptr ? m_chooser->selectedHex() == m_color->hex : isCustomColor(m_chooser->selectedHex());
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override {
        return QString::fromUtf8(isChoiceSelected() ? AccessibilityLabels::selected : AccessibilityLabels::notSelected);
    }
    bool isAccessibleValueAState() const override { return true; }
    // One of exclusive choices: selected while its colour is the chosen one.
    bool isExclusiveChoice() const override { return true; }
    void updateAccessibleState(QAccessible::State& state) const override { state.selected = isChoiceSelected(); }
    // Tells accessibility when the chosen colour became or stopped being this one; what it was when made is no
    // change.
    void followSelection() {
        // The first call, from the chooser's constructor, finds no earlier value and only records
        // one. If it recorded false and the swatch is later chosen, the second call sees false
        // become true and announces it.
        const bool selected = isChoiceSelected();
        if (m_wasSelected == selected) {
            return;
        }
        const bool isChange = m_wasSelected.has_value();
        m_wasSelected = selected;
        if (isChange) {
            announceSelectionChange(this);
        }
    }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override { activate(); }

    // A swatch chooses its colour; the custom control opens the panel (its well takes the pointer's clicks).
    void activate() {
        // Keys and accessibility presses do not pass through the mouse-transparency attribute, so
        // a chooser that is not interactive has to be refused here as well.
        if (!isEnabled() || !m_chooser->isInteractive()) {
            return;
        }
        if (m_color != nullptr) {
            // Going through click() emits the same clicked signal as the pointer, so the callback
            // has one path.
            click();
        } else if (ActivityColorWell* well = m_chooser->well()) {
            well->activate();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // In the 32 by 32 item the centre is (16, 16), so the disc covers 4 to 28 on both axes.
        // The well is given the same square in refresh().
        const QRectF swatch(bounds.center().x() - 12, bounds.center().y() - 12, 24, 24);
        // One branch builds a string, so the whole expression is a temporary value, which the
        // reference keeps alive to the end of the method.
        const std::string& hex = m_color != nullptr ? std::string(m_color->hex) : m_chooser->selectedHex();
        painter.setPen(Qt::NoPen);
        painter.setBrush(activityQColor(hex));
        painter.drawEllipse(swatch);
        if (m_color == nullptr) {
            SymbolPainter::draw(painter, "pencil", swatch, customIconColor(hex), 11, SymbolPainter::Weight::semibold);
        }
        if (isChoiceSelected()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(CalendarHomeStyle::color("#565362"), 2));
            // The circle runs from 1 to 31, and its 2-wide pen therefore fills 0 to 32, just
            // inside the item.
            painter.drawEllipse(swatch.adjusted(-3, -3, 3, 3));
        }
        if (showsKeyboardFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.8), 2));
            // This is the same circle as the selection ring. It is drawn later, so on a chosen
            // swatch with keyboard focus the translucent accent lies over the ring.
            painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Space and Return, the keys that press a focused control.
        if ((event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) || isActivationKey(*event)) {
            event->accept();
            // Repeats of a held key are accepted but do nothing, so holding Return chooses once.
            if (!event->isAutoRepeat()) {
                activate();
            }
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        // QAbstractButton clicks when Space is released. Here the press has already acted, so the
        // release is swallowed to avoid a second choice.
        if (event->key() == Qt::Key_Space) {
            event->accept();
            return;
        }
        QAbstractButton::keyReleaseEvent(event);
    }
    // Limits clicks to the circle of radius 16 instead of the whole square. Point (16, 1) is 15
    // from the centre, and 225 is within 256, so it hits; corner (0, 0) gives 512 and misses.
    bool hitButton(const QPoint& position) const override {
        const QPointF centre = QRectF(rect()).center();
        const QPointF offset = QPointF(position) - centre;
        return offset.x() * offset.x() + offset.y() * offset.y() <= (itemSide / 2.0) * (itemSide / 2.0);
    }

private:
    ActivityColorChooser* m_chooser;
    const ActivityPresetPalette::PaletteColor* m_color;
    // Empty until followSelection() has run once, which tells the initial state from a change.
    std::optional<bool> m_wasSelected;
};

// ---- The chooser ----------------------------------------------------------------------------------------------

ActivityColorChooser::ActivityColorChooser(std::string contextName, std::string selectedHex, QWidget* parent)
    : QWidget(parent), m_selectedHex(std::move(selectedHex)), m_contextName(std::move(contextName)) {
    // Slots with a palette entry become swatches and those past the palette's end become the
    // custom control.
    for (std::size_t index = 0; index < m_choices.size(); ++index) {
        const ActivityPresetPalette::PaletteColor* color =
            index < ActivityPresetPalette::colors.size() ? &ActivityPresetPalette::colors[index] : nullptr;
        auto* choice = new Choice(this, color);
        // Each step is 32 + 4, so index 3 starts at 108 and the last of the eight at 252.
        choice->move(static_cast<int>(index) * (itemSide + spacing), 0);
        if (color != nullptr) {
            const std::string hex(color->hex);
            // The choice is made where the person is: the focus stays on the swatch.
            connect(choice, &QAbstractButton::clicked, this, [this, hex] {
                // The callback is read at click time, so setOnSelect() need not touch the
                // swatches.
                if (m_isInteractive && m_onSelect) {
                    m_onSelect(hex);
                }
            });
        }
        m_choices[index] = choice;
    }
    setFixedSize(sizeHint());
    // Runs once every slot is filled, because refresh() dereferences each choice. The chooser
    // starts out not interactive, so no well is made yet.
    refresh();
}

// The comparison is case-sensitive: a palette colour written in other letter case counts as
// custom.
bool ActivityColorChooser::isCustomColor(const std::string& hex) {
    for (const auto& color : ActivityPresetPalette::colors) {
        if (hex == color.hex) {
            return false;
        }
    }
    return true;
}

QColor ActivityColorChooser::customIconColor(const std::string& hex) {
    const ActivityColor color = ActivityColor::fromActivityHex(hex);
    // The weights add up to 1 and green dominates. Full green alone gives 0.7152 and a dark
    // pencil, full red alone 0.2126 and a white one.
    const double luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
    return luminance < 0.55 ? QColor(Qt::white) : CalendarHomeStyle::color("#565362");
}

QSize ActivityColorChooser::sizeHint() const {
    const int count = static_cast<int>(m_choices.size());
    // Gaps lie only between items: eight choices give 8 * 32 + 7 * 4 = 284 wide.
    return QSize(count * itemSide + (count - 1) * spacing, itemSide);
}

// An unchanged text returns without work. A new one moves the ring, lets the affected choices
// announce it and updates the well's colour.
void ActivityColorChooser::setSelectedHex(const std::string& hex) {
    if (m_selectedHex != hex) {
        m_selectedHex = hex;
        refresh();
    }
}

void ActivityColorChooser::setContextName(const std::string& name) {
    if (m_contextName != name) {
        m_contextName = name;
        refresh();
    }
}

void ActivityColorChooser::setInteractive(bool interactive) {
    if (m_isInteractive != interactive) {
        m_isInteractive = interactive;
        refresh();
    }
}

// The well keeps its own copy of the callback, so an existing one is updated too. A well made
// later takes the stored one in refresh().
void ActivityColorChooser::setOnSelect(std::function<void(const std::string&)> onSelect) {
    m_onSelect = std::move(onSelect);
    if (!m_well.isNull()) {
        m_well->setOnSelect(m_onSelect);
    }
}

void ActivityColorChooser::setTextField(QWidget* field) {
    m_textField = field;
    if (!m_well.isNull()) {
        m_well->setTextField(field);
    }
}

std::vector<QWidget*> ActivityColorChooser::choiceButtons() const {
    return {m_choices.begin(), m_choices.end()};
}

// May run any number of times: names, tooltips, focus policy and the well are all derived again
// from the current fields.
void ActivityColorChooser::refresh() {
    const QString context = QString::fromStdString(m_contextName);
    // The tooltips draw the name as one unit in its own direction; they read it as it is.
    const QString drawnContext = qText(Text::isolated(m_contextName));
    for (std::size_t index = 0; index < m_choices.size(); ++index) {
        Choice* choice = m_choices[index];
        if (index < ActivityPresetPalette::colors.size()) {
            const QString name = qText(ActivityPresetPalette::colors[index].name);
            setAccessibleNameIfChanged(choice, QString::fromUtf8(AccessibilityLabels::chooseActivityColorPrefix) +
                                                   name + QStringLiteral(", ") + context);
            DrawnToolTip::set(choice, QStringLiteral("Choose ") + name + QStringLiteral(" for ") + context,
                              QStringLiteral("Choose ") + name + QStringLiteral(" for ") + drawnContext);
        } else {
            setAccessibleNameIfChanged(choice,
                                       QString::fromUtf8(AccessibilityLabels::openSystemColorPanelPrefix) + context);
            DrawnToolTip::set(choice, QStringLiteral("Choose a custom color for ") + context,
                              QStringLiteral("Choose a custom color for ") + drawnContext);
        }
        choice->followSelection();
        // Tab focus alone means that a mouse click on a choice does not pull the focus out of the
        // text field.
        choice->setFocusPolicy(m_isInteractive ? Qt::TabFocus : Qt::NoFocus);
        choice->update();
    }
    // The chooser takes clicks and shows to accessibility only while its row is edited; only then is there a well.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_isInteractive);
    AccessibilityIdentity::setHidden(this, !m_isInteractive);
    if (m_isInteractive && m_well.isNull()) {
        // The well is a child of the last choice, the custom control, and lies over its pencil to
        // take the pointer's clicks.
        m_well = new ActivityColorWell(m_onSelect, m_choices.back());
        m_well->setTextField(m_textField);
        m_well->setGeometry(4, 4, 24, 24);
        // A child added to a parent that is already shown stays hidden until it is shown itself.
        m_well->show();
    } else if (!m_isInteractive && !m_well.isNull()) {
        m_well->deactivate();
        // Deleted at once, not later. The guarded pointer then reads null, which the check below
        // and the next refresh() rely on.
        delete m_well.data();
    }
    if (!m_well.isNull()) {
        m_well->setColor(activityQColor(m_selectedHex));
    }
}
