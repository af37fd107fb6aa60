#include "Views/Records/ActivityPresetRow.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/QtText.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"
#include "Views/Interaction/SystemAccessibilitySettings.h"
#include "Views/Pictures/DropShadow.h"
#include "Views/Records/ActivityColorChooser.h"
#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/SymbolPainter.h"
#include "Views/Style/SystemFont.h"
#include "Views/Widgets/AccessibleWidget.h"
#include "Views/Widgets/DrawnToolTip.h"
#include "Views/Widgets/FontTextLabel.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QShowEvent>
#include <QTimer>
#include <QValidator>
#include <functional>
#include <utility>

namespace {

constexpr int horizontalPadding = 18;
constexpr int verticalPadding = 12;
constexpr int itemSpacing = 16;
constexpr int iconWidth = 18;
constexpr int deleteSide = 32;
constexpr int minimumNameWidth = 120;
constexpr int minimumSpacer = 10;
constexpr int dropTargetMilliseconds = 120;

QColor mixed(const QColor& from, const QColor& to, double amount) {
    const auto mix = [amount](float a, float b) { return static_cast<float>(a + (b - a) * amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

QFont nameFont(const QString& name) {
    return fontFor(systemFont(16, QFont::Medium), name);
}

// The delete button: the trash on a faint rose card while hovered or focused; nearly invisible while the row is
// at rest, though still in place, focusable and clickable.
class DeleteButtonStyle : public ButtonStyle {
public:
    explicit DeleteButtonStyle(const ActivityPresetRow* row) : m_row(row) {}

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override {
        if (state.isHovered || state.isFocused) {
            painter.fillPath(roundedRectanglePath(bounds, 10), CalendarHomeStyle::color("#FFF0EF"));
        }
    }
    double opacity(const ButtonState& state) const override {
        return m_row->isDeleteShown() || state.isFocused ? 1 : 0.001;
    }
    QPainterPath hitShape(const QRectF& bounds) const override { return roundedRectanglePath(bounds, 10); }

private:
    const ActivityPresetRow* m_row;
};

// The two tries of one caret placement share whether the first succeeded.
struct ActivityNameCursorPlacement {
    bool didSucceed = false;
};

// Sees each new text of the name field before the field lays it out, however it came (typed, pasted, dropped, set
// through accessibility), and lets every text of whole characters through: the field takes a face that can shape the
// text there. A text with half a surrogate pair is no name anyone typed, and would reach the store with "?" for it.
class NameFaceFitting : public QValidator {
public:
    NameFaceFitting(std::function<void(const QString&)> fit, QObject* parent)
        : QValidator(parent), m_fit(std::move(fit)) {}

    State validate(QString& input, int&) const override {
        if (!input.isValidUtf16()) {
            return Invalid;
        }
        m_fit(input);
        return Acceptable;
    }

private:
    std::function<void(const QString&)> m_fit;
};

} // namespace

ActivityPresetRow::ActivityPresetRow(ApplicationRuntime& runtime, std::optional<VisibleActivityPreset> preset,
                                     std::optional<VisibleActivityPresetEditSession> session, QWidget* parent)
    : QWidget(parent), m_runtime(runtime), m_preset(std::move(preset)), m_session(std::move(session)) {
    setAttribute(Qt::WA_Hover);
    m_icon = new AccessibleWidget(QAccessible::Graphic, this);
    m_icon->setPaint([this](QPainter& painter, const QRectF& bounds) {
        SymbolPainter::draw(painter, m_preset ? "line.3.horizontal" : "plus.circle.fill", bounds,
                            CalendarHomeStyle::color("#AAA7B0"), 16);
    });
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameText = new AccessibleWidget(QAccessible::StaticText, this);
    m_nameText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameText->setPaint([this](QPainter& painter, const QRectF& bounds) {
        const QString whole = QString::fromStdString(displayName());
        FontTextLabel::drawLine(painter, bounds, Qt::AlignLeft | Qt::AlignVCenter, whole, nameFont(whole),
                                CalendarHomeStyle::color("#4B4852"));
    });
    m_chooser = new ActivityColorChooser(m_preset ? m_preset->name : std::string(AccessibilityLabels::newActivity),
                                         displayColorHex(), this);
    m_chooser->setOnSelect([this](const std::string& hex) { m_runtime.updateActivityPresetEditColor(hex); });
    m_delete = new StyledButton(std::make_shared<DeleteButtonStyle>(this), this);
    m_delete->setFixedSize(deleteSide, deleteSide);
    m_delete->setLabelColor(CalendarHomeStyle::color("#D37A72"));
    m_delete->setLabel([](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        SymbolPainter::draw(painter, "trash", rect, color, 13);
    });
    connect(m_delete, &QAbstractButton::clicked, this, &ActivityPresetRow::pressDelete);
    // While a validation message stands, the name field says so to a screen reader, as the toast shows it.
    connect(&m_runtime, &ApplicationRuntime::activityValidationFeedbackChanged, this,
            &ActivityPresetRow::updateFieldValidation);
    m_dropTargetAnimation.setDuration(dropTargetMilliseconds);
    m_dropTargetAnimation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_dropTargetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dropTargetLook = value.toDouble();
        if (parentWidget() != nullptr) {
            parentWidget()->update();
        }
    });
    refresh();
}

Uuid ActivityPresetRow::rowID() const {
    return m_session ? m_session->id : m_preset ? m_preset->id : Uuid();
}

std::string ActivityPresetRow::displayName() const {
    return m_session ? m_session->name : m_preset ? m_preset->name : std::string();
}

std::string ActivityPresetRow::displayColorHex() const {
    return m_session ? m_session->colorHex : m_preset ? m_preset->colorHex : std::string("#9B8ED0");
}

QString ActivityPresetRow::rowAccessibilityLabel() const {
    if (!m_session) {
        return QString::fromUtf8(AccessibilityLabels::editActivityPrefix) + QString::fromStdString(displayName());
    }
    return QStringLiteral("Editing activity, ") +
           (m_preset ? QString::fromStdString(m_preset->name) : QString::fromUtf8(AccessibilityLabels::newActivity));
}

bool ActivityPresetRow::isDeleteShown() const {
    return m_session.has_value() || m_isRowHovered || m_isOverlayHovered;
}

void ActivityPresetRow::setPreset(std::optional<VisibleActivityPreset> preset) {
    if (preset != m_preset) {
        m_preset = std::move(preset);
        refresh();
    }
}

void ActivityPresetRow::setEditSession(std::optional<VisibleActivityPresetEditSession> session) {
    if (session == m_session) {
        return;
    }
    const bool started = session.has_value() && !m_session.has_value();
    const bool ended = !session.has_value() && m_session.has_value();
    m_session = std::move(session);
    if (ended && m_preset) {
        // The focus stays with the activity, on its row, and moves there before the field and the colours go: a
        // focused control that hides hands the focus down the Tab order, past controls a reader would hear.
        const QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && isAncestorOf(focused) && isVisible() && isEnabled()) {
            setFocusPolicy(Qt::TabFocus);
            setFocus(Qt::OtherFocusReason);
        }
    }
    refresh();
    if (started && m_wasShown) {
        focusNameAtEnd();
    }
}

void ActivityPresetRow::setDropTarget(bool isDropTarget) {
    if (m_isDropTarget == isDropTarget) {
        return;
    }
    m_isDropTarget = isDropTarget;
    m_dropTargetAnimation.stop();
    const double target = isDropTarget ? 1 : 0;
    // The list's highlight follows the system's reduce-motion setting only.
    if (SystemAccessibilitySettings::reduceMotion() || !isVisible()) {
        m_dropTargetLook = target;
        if (parentWidget() != nullptr) {
            parentWidget()->update();
        }
        return;
    }
    m_dropTargetAnimation.setStartValue(m_dropTargetLook);
    m_dropTargetAnimation.setEndValue(target);
    m_dropTargetAnimation.start();
}

void ActivityPresetRow::setReordering(bool isReordering) {
    m_isReordering = isReordering;
}

void ActivityPresetRow::setOverlayHovered(bool hovered) {
    m_isOverlayHovered = hovered;
    m_delete->update();
}

void ActivityPresetRow::refresh() {
    const QString identifier = QString::fromStdString(rowID().uuidString());
    setObjectName(QString::fromUtf8(AccessibilityIdentifiers::activityRowPrefix) + identifier);
    setAccessibleNameIfChanged(this, rowAccessibilityLabel());
    // An activity's row is a Tab stop that opens its editor, as a click does; while edited its field has the focus.
    setFocusPolicy(m_preset && !m_session ? Qt::TabFocus : Qt::NoFocus);
    // A label with the activity's name, read as it is and drawn (in a tooltip) with the name as one unit in its own
    // direction; `otherwise` without an activity.
    const auto named = [&](const char* prefix, const QString& otherwise) {
        if (!m_preset) {
            return std::pair(otherwise, otherwise);
        }
        return std::pair(QString::fromUtf8(prefix) + qText(m_preset->name),
                         QString::fromUtf8(prefix) + qText(Text::isolated(m_preset->name)));
    };
    const auto [handle, drawnHandle] = named("Drag to reorder ", QString::fromUtf8(AccessibilityLabels::newActivity));
    setAccessibleNameIfChanged(m_icon, handle);
    DrawnToolTip::set(m_icon, handle, drawnHandle);
    m_icon->update();
    setAccessibleNameIfChanged(m_nameText, QString::fromStdString(displayName()));
    m_nameText->setVisible(!m_session);
    m_nameText->update();
    updateField();
    m_chooser->setSelectedHex(displayColorHex());
    m_chooser->setContextName(m_preset ? m_preset->name : std::string(AccessibilityLabels::newActivity));
    m_chooser->setInteractive(m_session.has_value());
    const auto [deleteLabel, drawnDeleteLabel] = named("Delete activity, ", QStringLiteral("Delete new activity"));
    m_delete->setAccessibleLabel(deleteLabel);
    DrawnToolTip::set(m_delete, deleteLabel, drawnDeleteLabel);
    m_delete->update();
    relayout();
    if (parentWidget() != nullptr) {
        parentWidget()->update();
    }
}

void ActivityPresetRow::updateField() {
    if (!m_session) {
        if (!m_field.isNull()) {
            QLineEdit* field = m_field;
            m_field.clear();
            field->hide();
            field->deleteLater();
        }
        return;
    }
    const QString name = QString::fromStdString(m_session->name);
    const bool opens = m_field.isNull();
    if (opens) {
        // One field for the whole edit session, made as the row shows with it: it takes the focus as it comes.
        if (!isVisible()) {
            return;
        }
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("Activity name"));
        // A name that reads from the right stays where the row showed it; the field would move it to its right edge.
        field->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        field->setFont(nameFont(name));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, CalendarHomeStyle::color("#4B4852"));
        palette.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(palette);
        // A name in a script the face cannot shape takes a face that can, before the field lays it out: every
        // change passes the validator first, and an input method's text still being composed the filter.
        field->setValidator(new NameFaceFitting([this](const QString& text) { fitFieldFont(text); }, field));
        field->installEventFilter(this);
        // textChanged, not textEdited: a value set through accessibility edits the text as typing does.
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
            fitFieldFont(text);
            if (!m_isApplyingRuntimeText) {
                m_runtime.updateActivityPresetEditName(text.toStdString());
            }
        });
        // Only Return submits; leaving the field ends nothing.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // The field passes its Return on to the row, which by then may hold the focus: it is spent here.
            m_isReturnSpent = true;
            QTimer::singleShot(0, this, [this] { m_isReturnSpent = false; });
            RuntimeAction::perform([this] { m_runtime.submitActivityPresetEdit(); });
        });
        m_field = field;
        m_chooser->setTextField(field);
    }
    setAccessibleNameIfChanged(m_field, QStringLiteral("Activity name, ") +
                                            (m_preset ? QString::fromStdString(m_preset->name)
                                                      : QString::fromUtf8(AccessibilityLabels::newActivity)));
    m_field->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::activityEditNamePrefix) +
                           QString::fromStdString(rowID().uuidString()));
    updateFieldValidation();
    if (opens) {
        // Named first, then focused, then its caret moves (its first length and text move it): a reader that hears
        // a caret move in a focused text before its focus moves there without a word, and the focus then says nothing.
        m_field->show();
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->setMaxLength(std::numeric_limits<int>::max());
    }
    // The runtime echoes what was typed: writing it back would move the caret.
    if (m_field->text() != name) {
        m_isApplyingRuntimeText = true;
        // The old text is never laid out in the new text's face, nor the new text in the old one's.
        if (nameFont(name) != m_field->font()) {
            m_field->clear();
            fitFieldFont(name);
        }
        m_field->setText(name);
        m_isApplyingRuntimeText = false;
    }
}

void ActivityPresetRow::fitFieldFont(const QString& text) {
    if (const QFont font = nameFont(text); !m_field.isNull() && m_field->font() != font) {
        m_field->setFont(font);
    }
}

bool ActivityPresetRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && !m_field.isNull() && event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        fitFieldFont(m_field->text() + input->commitString() + input->preeditString());
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityPresetRow::updateFieldValidation() {
    if (m_field.isNull()) {
        return;
    }
    const std::optional<std::string>& feedback = m_runtime.activityValidationFeedback();
    setAccessibleDescriptionIfChanged(m_field, feedback ? QString::fromStdString(*feedback) : QString());
}

std::vector<QWidget*> ActivityPresetRow::focusOrder() {
    std::vector<QWidget*> order{this};
    if (!m_field.isNull()) {
        order.push_back(m_field);
    }
    for (QWidget* choice : m_chooser->choiceButtons()) {
        order.push_back(choice);
    }
    order.push_back(m_delete);
    return order;
}

void ActivityPresetRow::beginEditing() {
    if (m_preset && !m_runtime.activityPresetEditSession() && !m_isReordering) {
        m_runtime.beginActivityPresetEditing(m_preset->id);
    }
}

void ActivityPresetRow::focusNameAtEnd() {
    if (m_field.isNull()) {
        return;
    }
    m_field->setFocus(Qt::OtherFocusReason);
    const QString name = QString::fromStdString(displayName());
    auto placement = std::make_shared<ActivityNameCursorPlacement>();
    const auto attempt = [field = m_field, name, placement] {
        // Only this row's own field, and only while it still holds the name it had when asked.
        if (placement->didSucceed || field.isNull() || field->text() != name) {
            return;
        }
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(static_cast<int>(field->text().size()));
        placement->didSucceed = true;
    };
    QTimer::singleShot(50, this, attempt);
    QTimer::singleShot(150, this, attempt);
}

void ActivityPresetRow::pressDelete() {
    if (m_session) {
        RuntimeAction::perform([this] { m_runtime.deleteActivityPresetEditSession(); });
    } else if (m_preset) {
        const Uuid id = m_preset->id;
        RuntimeAction::perform([this, id] { m_runtime.requestActivityPresetDeletion(id); });
    }
}

void ActivityPresetRow::relayout() {
    const int content = height() - 2 * verticalPadding;
    int left = horizontalPadding;
    m_icon->setGeometry(left, verticalPadding + (content - 32) / 2, iconWidth, 32);
    left += iconWidth + itemSpacing;
    const int right = width() - horizontalPadding;
    m_delete->move(right - deleteSide, (height() - deleteSide) / 2);
    const int chooserLeft = right - deleteSide - itemSpacing - m_chooser->width();
    m_chooser->move(chooserLeft, (height() - m_chooser->height()) / 2);
    const int nameWidth = std::max(minimumNameWidth, chooserLeft - itemSpacing - minimumSpacer - left);
    m_nameText->setGeometry(left, verticalPadding, nameWidth, content);
    if (!m_field.isNull()) {
        m_field->setGeometry(left, verticalPadding, nameWidth, content);
    }
}

void ActivityPresetRow::paintCard(QPainter& painter, const QRectF& frame) const {
    const QPainterPath card = roundedRectanglePath(frame, cornerRadius);
    if (m_session) {
        DropShadow::paint(painter, card, CalendarHomeStyle::color("#50436F", 0.24), 20, QPointF(0, 10));
        DropShadow::paint(painter, card, CalendarHomeStyle::color("#50436F", 0.1), 5, QPointF(0, 3));
    } else {
        DropShadow::paint(painter, card, CalendarHomeStyle::color("#3B3949", 0.04), 10, QPointF(0, 4));
    }
    const QColor fill = mixed(CalendarHomeStyle::color("#FFFFFF", m_session ? 0.95 : 0.8),
                              CalendarHomeStyle::withOpacity(CalendarHomeStyle::selectedDay(), 0.55), m_dropTargetLook);
    painter.fillPath(card, fill);
    const double border = m_session ? 1 : m_dropTargetLook;
    if (border > 0) {
        strokeInside(painter, frame, cornerRadius, 1.5,
                     CalendarHomeStyle::withOpacity(CalendarHomeStyle::accentBorder(), border));
    }
}

void ActivityPresetRow::resizeEvent(QResizeEvent*) {
    relayout();
}

void ActivityPresetRow::setHovered() {
    m_delete->update();
}

void ActivityPresetRow::enterEvent(QEnterEvent* event) {
    m_isRowHovered = true;
    setHovered();
    QWidget::enterEvent(event);
}

void ActivityPresetRow::leaveEvent(QEvent* event) {
    m_isRowHovered = false;
    setHovered();
    QWidget::leaveEvent(event);
}

void ActivityPresetRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        beginEditing();
    }
}

void ActivityPresetRow::keyPressEvent(QKeyEvent* event) {
    const bool activates = hasFocus() && !m_isReturnSpent &&
                           (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier);
    if (activates &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        beginEditing();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ActivityPresetRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_session && m_field.isNull()) {
        updateField();
        relayout();
    }
    if (!m_wasShown && !event->spontaneous()) {
        m_wasShown = true;
        if (m_session) {
            focusNameAtEnd();
        }
    }
}
