#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Telemetry/ProductTelemetry.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The data-processing statement of the telemetry programme as titled rows, in the statement's field order: a row
// for each value it has (absent ones left out, empty ones kept), the categories under their heading (the heading
// also for none), and the processing region as one untitled line. The texts are selectable; the whole is one
// element whose rows are its children. It lays out to the width it is given and grows in height.
class ProductTelemetryDisclosureView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 12;
    static constexpr int titleSpacing = 3;
    static constexpr int categorySpacing = 6;

    static QColor primaryColor();
    static QColor secondaryColor();

    explicit ProductTelemetryDisclosureView(ProductTelemetryDisclosure disclosure, QWidget* parent = nullptr);

    const ProductTelemetryDisclosure& disclosure() const { return m_disclosure; }

private:
    QLabel* addLine(QVBoxLayout* column, const std::string& text, const QFont& font, const QColor& color);
    void addTitledRow(const char* title, const std::optional<std::string>& value);
    void addCategories();

    ProductTelemetryDisclosure m_disclosure;
    QVBoxLayout* m_column;
};
