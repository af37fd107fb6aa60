#include "Views/Telemetry/ProductTelemetryDisclosureView.h"

#include "Views/Style/SystemFont.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// The platform's callout and subheadline text styles.
QFont calloutFont() {
    return systemFont(12);
}

QFont subheadlineFont() {
    return systemFont(11, QFont::DemiBold);
}

} // namespace

QColor ProductTelemetryDisclosureView::primaryColor() {
    return QColor(0, 0, 0, 217);
}

QColor ProductTelemetryDisclosureView::secondaryColor() {
    return QColor(0, 0, 0, 128);
}

ProductTelemetryDisclosureView::ProductTelemetryDisclosureView(ProductTelemetryDisclosure disclosure, QWidget* parent)
    : QWidget(parent), m_disclosure(std::move(disclosure)), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(rowSpacing);
    // Top only: aligned left as well, the column would keep its narrow preferred width instead of the width given.
    m_column->setAlignment(Qt::AlignTop);

    addTitledRow("运营方", m_disclosure.operatorIdentity);
    addTitledRow("联系渠道", m_disclosure.operatorContact);
    addCategories();
    addTitledRow("用途", m_disclosure.purpose);
    addTitledRow("接收方", m_disclosure.recipient);
    if (m_disclosure.processingRegion) {
        addLine(m_column, disclosureText(*m_disclosure.processingRegion), calloutFont(), secondaryColor());
    }
    addTitledRow("跨境传输", m_disclosure.crossBorderTransfer);
    addTitledRow("保留期限", m_disclosure.rawRetention);
    addTitledRow("退出方式", m_disclosure.withdrawal);
    addTitledRow("删除说明", m_disclosure.deletion);
}

QLabel* ProductTelemetryDisclosureView::addLine(QVBoxLayout* column, const std::string& text, const QFont& font,
                                                const QColor& color) {
    auto* label = new QLabel(this);
    // Plain text: a value is shown as it stands, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAccessibleName(label->text());
    column->addWidget(label);
    return label;
}

void ProductTelemetryDisclosureView::addTitledRow(const char* title, const std::optional<std::string>& value) {
    if (!value) {
        return;
    }
    auto* row = new QVBoxLayout();
    row->setSpacing(titleSpacing);
    addLine(row, title, subheadlineFont(), primaryColor());
    addLine(row, *value, calloutFont(), secondaryColor());
    m_column->addLayout(row);
}

void ProductTelemetryDisclosureView::addCategories() {
    auto* block = new QVBoxLayout();
    block->setSpacing(categorySpacing);
    // The heading keeps the column's secondary colour.
    addLine(block, "收集的数据类别", subheadlineFont(), secondaryColor());
    for (const std::string& category : m_disclosure.dataCategories) {
        QLabel* line = addLine(block, "\u2022 " + category, calloutFont(), secondaryColor());
        line->setAccessibleName(QString::fromStdString(category));
    }
    m_column->addLayout(block);
}
