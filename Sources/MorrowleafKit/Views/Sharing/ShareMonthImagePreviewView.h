#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Presentation/Sharing/ShareMonthImage.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/ApplicationModalSurface.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

class ApplicationModalCloseButton;
class ApplicationRuntime;
class ApplicationToastView;
class QScrollArea;
class StyledButton;
class StyledTextLabel;

namespace ShareMonthPreviewParts {
class Stage;
class Summary;
} // namespace ShareMonthPreviewParts

// The month image's preview dialog, framed by its layer: a header with the title and the close button, then the
// picture on its stage (with its waiting and error states) beside a summary of the month's activities and the Save
// PNG button (Ctrl+Shift+S). A failed save shows the preview's failure message as a toast over the header for as long
// as the preview keeps it. It reads the runtime's share preview and calls two of its actions; it decodes the PNG for
// display itself, on a worker thread, and draws it scaled to the stage.
class ShareMonthImagePreviewView : public QWidget, public ModalSurfaceView, public AccessibleView {
    Q_OBJECT

public:
    explicit ShareMonthImagePreviewView(ApplicationRuntime& runtime, QWidget* parent = nullptr);
    ~ShareMonthImagePreviewView() override;

    ApplicationModalCloseButton* closeButton() const { return m_close; }
    StyledButton* saveButton() const;
    // The decoded picture; null while none is shown.
    const QImage& previewImage() const { return m_previewImage; }

    ApplicationModalSurface modalSurface() const override;
    // A dialog named by its title.
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshFailure();
    void decode(const QByteArray& png);
    void relayout();
    void save();

    ApplicationRuntime& m_runtime;
    ApplicationModalCloseButton* m_close;
    StyledTextLabel* m_eyebrow;
    StyledTextLabel* m_title;
    ApplicationToastView* m_toast;
    int m_separatorTop = 0;
    ShareMonthPreviewParts::Stage* m_stage;
    ShareMonthPreviewParts::Summary* m_summary;

    std::optional<VisibleShareMonth> m_shownMonth;
    // The bytes the picture was, or is being, decoded from.
    std::optional<QByteArray> m_decodedBytes;
    QImage m_previewImage;
    int m_decoding = 0;
};
