#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Settings/ApplicationConfirmationDialog.h"

class ApplicationRuntime;

// The confirmation of a history clearing over the settings dialog: the chosen scope's title and wording (with the
// number of current activities for everything), a warning, and Cancel or the clearing itself. It follows the
// runtime's scope and activities; a failed clearing is the runtime's to report.
class HistoryClearingConfirmationView : public ApplicationConfirmationDialog {
    Q_OBJECT

public:
    explicit HistoryClearingConfirmationView(ApplicationRuntime& runtime, QWidget* parent = nullptr);

    static Content content(ApplicationRuntime& runtime);

private:
    ApplicationRuntime& m_runtime;
};
