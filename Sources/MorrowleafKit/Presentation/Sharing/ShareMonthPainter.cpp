#include "Presentation/Sharing/ShareMonthPainter.h"

#include "Presentation/Shell/CalendarHomeTypography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Typography = CalendarHomeTypography;

constexpr double headerCardTop = 170;
constexpr double identityLineHeight = 34;
constexpr double gridLeft = 58;
constexpr double gridWidth = 1284;
constexpr double weekdayRowHeight = 54;
constexpr double footerGap = 34; // below the grid: 10 to the card's edge, 24 to the footer
const QString ellipsis = QStringLiteral("\u2026");

struct Fonts {
    QFont primary;
    QFont cascade;
};

double deviceDotsPerInch(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
}

// Typographic metrics, no hinting, no automatic kerning: the text's own kern is the only spacing.
QFont prepared(QFont font, double kern) {
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return font;
}

Fonts fontsFor(ShareMonthPainter::FontPair pair, double size, double kern, double dotsPerInch) {
    const bool strong = pair == ShareMonthPainter::FontPair::strong;
    return {
        prepared(Typography::font(Typography::Family::manrope,
                                  strong ? Typography::Weight::semibold : Typography::Weight::regular, size,
                                  dotsPerInch),
                 kern),
        prepared(Typography::font(Typography::Family::notoSansSC,
                                  strong ? Typography::Weight::bold : Typography::Weight::regular, size, dotsPerInch),
                 kern)};
}

// One line of text laid out in the pair: each character in the primary face when it has all of the
// character's scalars, else in the cascade face (which falls back further on its own). A line holding a script the
// pair cannot shape (Typography::shapingFamily) is set in the family that can.
struct LaidOutLine {
    std::unique_ptr<QTextLayout> layout;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

LaidOutLine layOut(const QString& text, const Fonts& pair, const QPaintDevice* device,
                   const std::optional<QFont>& token = std::nullopt) {
    // Qt asks the face of every range for the script of the run around it, spaces and digits included: a line with a
    // script that neither face can shape is set whole in a family that can, the token too.
    Fonts fonts = pair;
    std::optional<QFont> tokenFont = token;
    if (const QString family = Typography::shapingFamily(text, pair.primary.family());
        family != pair.primary.family()) {
        fonts.primary.setFamilies({family});
        fonts.cascade = fonts.primary;
        if (tokenFont) {
            tokenFont->setFamilies({family});
        }
    }
    LaidOutLine line;
    line.layout = std::make_unique<QTextLayout>(text, fonts.primary, device);
    QFont probe = fonts.primary;
    probe.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF primaryMetrics(probe, device);

    QList<QTextLayout::FormatRange> formats;
    auto addRange = [&formats](qsizetype start, qsizetype length, const QFont& font) {
        if (!formats.isEmpty() && formats.back().format.font() == font &&
            formats.back().start + formats.back().length == start) {
            formats.back().length += static_cast<int>(length);
            return;
        }
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(start);
        range.length = static_cast<int>(length);
        range.format.setFont(font);
        formats.push_back(range);
    };
    const qsizetype textLength = tokenFont ? text.size() - ellipsis.size() : text.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.left(textLength));
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1 && end > start; end = characters.toNextBoundary()) {
        bool inPrimary = true;
        for (const char32_t scalar : text.mid(start, end - start).toUcs4()) {
            inPrimary = inPrimary && primaryMetrics.inFontUcs4(scalar);
        }
        addRange(start, end - start, inPrimary ? fonts.primary : fonts.cascade);
        start = end;
    }
    if (tokenFont) {
        addRange(textLength, ellipsis.size(), *tokenFont);
    }
    line.layout->setFormats(formats);

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    line.layout->setTextOption(option);
    line.layout->beginLayout();
    QTextLine textLine = line.layout->createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(1.0e6);
        textLine.setPosition(QPointF(0, 0));
    }
    line.layout->endLayout();
    if (textLine.isValid()) {
        line.width = textLine.naturalTextWidth();
        line.ascent = textLine.ascent();
        line.descent = textLine.descent();
    }
    return line;
}

} // namespace

ShareMonthPainter::ShareMonthPainter(QPainter& painter, double width, double height, std::string ink,
                                     std::string secondary, std::string gridColor, Recorder* recorder)
    : m_painter(painter), m_width(width), m_height(height), m_ink(std::move(ink)), m_secondary(std::move(secondary)),
      m_gridColor(std::move(gridColor)), m_recorder(recorder) {}

QColor ShareMonthPainter::color(std::string_view text, double alpha) {
    std::uint64_t value = 0;
    if (!text.empty()) {
        const std::string_view digits = text.substr(1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            value = 0;
        }
    }
    QColor result = QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                    static_cast<int>(value & 0xFF));
    result.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return result;
}

double ShareMonthPainter::cardTop(const VisibleShareMonth& month) {
    return month.identityLine ? headerCardTop + identityLineHeight : headerCardTop;
}

double ShareMonthPainter::gridTop(const VisibleShareMonth& month) {
    return cardTop(month) + weekdayRowHeight;
}

double ShareMonthPainter::footerTop(const VisibleShareMonth& month) {
    return gridTop(month) + 6 * ShareMonthImageLayout::dayHeight(month) + footerGap;
}

double ShareMonthPainter::columnWidth() {
    return gridWidth / 7;
}

double ShareMonthPainter::legendColumnWidth(double width) {
    return (width - 708) / 3;
}

double ShareMonthPainter::drawText(const Text& text) {
    const QPaintDevice* device = m_painter.device();
    const double dotsPerInch = deviceDotsPerInch(m_painter);
    const double boxWidth = text.box.width();

    double drawnSize = text.size;
    LaidOutLine line = layOut(text.text, fontsFor(text.pair, drawnSize, text.kern, dotsPerInch), device);
    if (line.width > boxWidth && line.width > 0) {
        const double minimumSize = text.size * text.minimumScale;
        drawnSize = std::max(text.size * boxWidth / line.width, minimumSize);
        line = layOut(text.text, fontsFor(text.pair, drawnSize, text.kern, dotsPerInch), device);
        // Advances are rounded per glyph, so a shrunk line can come out a hair too wide: shrink it
        // once more rather than truncate a text that fits.
        if (line.width > boxWidth && drawnSize > minimumSize) {
            drawnSize = std::max(drawnSize * boxWidth / line.width, minimumSize);
            line = layOut(text.text, fontsFor(text.pair, drawnSize, text.kern, dotsPerInch), device);
        }
    }

    QString drawnText = text.text;
    bool isTruncated = false;
    if (line.width > boxWidth + 0.01) {
        const QFont token = prepared(Typography::font(Typography::Family::manrope, Typography::Weight::regular,
                                                      text.size * text.minimumScale, dotsPerInch),
                                     0);
        const LaidOutLine tokenLine = layOut(ellipsis, {token, token}, device);
        if (tokenLine.width <= boxWidth) {
            // The longest run of whole characters, from the text's logical start, that leaves room for the token:
            // measured as drawn, so that a right-to-left text keeps its beginning (on the right) and ends in "…".
            std::vector<qsizetype> ends;
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.text);
            for (qsizetype end = characters.toNextBoundary(); end != -1 && end > 0; end = characters.toNextBoundary()) {
                ends.push_back(end);
            }
            const Fonts drawnFonts = fontsFor(text.pair, drawnSize, text.kern, dotsPerInch);
            const auto fits = [&](qsizetype end) {
                return layOut(text.text.left(end) + ellipsis, drawnFonts, device, token).width <= boxWidth;
            };
            // Widths grow with the characters kept: the last end that fits lies where they stop fitting.
            const auto stop = std::partition_point(ends.begin(), ends.end(), fits);
            const qsizetype kept = stop == ends.begin() ? 0 : *std::prev(stop);
            drawnText = text.text.left(kept) + ellipsis;
            line = layOut(drawnText, drawnFonts, device, token);
            isTruncated = true;
        }
    }

    const double x = text.box.x() + std::max(boxWidth - line.width, 0.0) * text.alignment;
    const double baseline = text.box.y() + (text.box.height() - line.ascent - line.descent) / 2 + line.ascent;
    m_painter.setPen(text.color);
    line.layout->draw(&m_painter, QPointF(x, baseline - line.ascent));

    if (m_recorder != nullptr) {
        m_recorder->texts.push_back(
            {text.text, drawnText, text.box, text.pair, text.size, drawnSize, text.color, x, line.width, isTruncated});
    }
    return line.width;
}

void ShareMonthPainter::fillRoundedRect(const QRectF& rect, double radius, const QColor& fill) {
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(fill);
    if (radius > 0) {
        m_painter.drawRoundedRect(rect, radius, radius);
    } else {
        m_painter.drawRect(rect);
    }
    if (m_recorder != nullptr) {
        m_recorder->shapes.push_back({"fill", rect, radius, fill});
    }
}

void ShareMonthPainter::strokeRoundedRect(const QRectF& rect, double radius, const QColor& stroke) {
    m_painter.setPen(QPen(stroke, 1));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRoundedRect(rect, radius, radius);
    if (m_recorder != nullptr) {
        m_recorder->shapes.push_back({"stroke", rect, radius, stroke});
    }
}

void ShareMonthPainter::strokeLine(const QPointF& from, const QPointF& to, const QColor& stroke) {
    m_painter.setPen(QPen(stroke, 1, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(from, to);
    if (m_recorder != nullptr) {
        m_recorder->shapes.push_back({"line", QRectF(from, to), 0, stroke});
    }
}

void ShareMonthPainter::drawGlows() {
    struct Glow {
        const char* color;
        double alpha;
        QPointF centre;
        double radius;
    };
    const double w = m_width;
    const double h = m_height;
    const Glow glows[] = {
        {"#DFD8FF", 0.78, {0.8 * w, 0}, 0.6 * w},
        {"#CFF3E2", 0.8, {w, 0}, 0.39 * w},
        {"#D0F1E6", 0.82, {0.04 * w, h}, 0.5 * w},
        {"#E5DFFF", 0.82, {0.36 * w, 0.9 * h}, 0.51 * w},
    };
    const QRectF canvas(0, 0, w, h);
    m_painter.setPen(Qt::NoPen);
    for (const auto& glow : glows) {
        QRadialGradient gradient(glow.centre, glow.radius);
        gradient.setColorAt(0, color(glow.color, glow.alpha));
        gradient.setColorAt(1, color(glow.color, 0));
        // Nothing shows beyond the end circle, so only its square is filled.
        const QRectF reach(glow.centre.x() - glow.radius, glow.centre.y() - glow.radius, 2 * glow.radius,
                           2 * glow.radius);
        m_painter.fillRect(reach.intersected(canvas), gradient);
    }
}

void ShareMonthPainter::draw(const VisibleShareMonth& month) {
    const double w = m_width;
    const double dayHeight = ShareMonthImageLayout::dayHeight(month);
    const double top = cardTop(month);
    const double c = columnWidth();
    const double grid = gridTop(month);

    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    m_painter.fillRect(QRectF(0, 0, w, m_height), color("#FCFCFE"));
    drawGlows();

    drawText(
        {QString::fromStdString(month.monthTitle), QRectF(48, 42, 780, 66), FontPair::strong, 62, color(m_ink), -2, 0});
    drawText({QStringLiteral("A month of little moments"), QRectF(54, 124, 600, 28), FontPair::regular, 19,
              color("#69749E"), 0.6, 0});
    const double sloganWidth = drawText({QStringLiteral("Every day, a little growth."), QRectF(w - 272, 66, 225, 28),
                                         FontPair::regular, 16, color("#657096"), 0.3, 1});
    const double sloganStart = w - 47 - sloganWidth;
    strokeLine(QPointF(sloganStart - 76, 81), QPointF(sloganStart - 18, 81), color("#C6C3EE"));

    if (month.identityLine) {
        drawText({QString::fromStdString(*month.identityLine), QRectF(54, headerCardTop, w - 96, 34), FontPair::regular,
                  18, color(m_secondary), 0, 0});
    }

    const QRectF card(48, top, w - 96, 6 * dayHeight + 64);
    fillRoundedRect(card, 20, color("#FFFFFF", 0.64));
    strokeRoundedRect(card, 20, color("#DFDCFD"));

    for (std::size_t i = 0; i < month.weekdayLabels.size(); ++i) {
        const bool isWeekend =
            i < month.weekdayAccessibilityLabels.size() &&
            (month.weekdayAccessibilityLabels[i] == "Sunday" || month.weekdayAccessibilityLabels[i] == "Saturday");
        drawText({QString::fromStdString(month.weekdayLabels[i]),
                  QRectF(gridLeft + static_cast<double>(i) * c, top, c, 44), FontPair::regular, 18,
                  isWeekend ? color("#AA6969") : color(m_secondary), 0, 0.5});
    }

    const QRectF gridArea(gridLeft, grid, gridWidth, 6 * dayHeight);
    m_painter.save();
    QPainterPath clip;
    clip.addRoundedRect(gridArea, 14, 14);
    m_painter.setClipPath(clip);
    fillRoundedRect(gridArea, 0, color("#FFFFFF", 0.62));
    for (std::size_t index = 0; index < month.days.size(); ++index) {
        drawDay(month, index, grid, dayHeight);
    }
    const QColor gridLine = color(m_gridColor);
    for (int i = 1; i <= 6; ++i) {
        const double x = gridLeft + i * c;
        strokeLine(QPointF(x, grid), QPointF(x, grid + 6 * dayHeight), gridLine);
    }
    for (int j = 1; j <= 5; ++j) {
        const double y = grid + j * dayHeight;
        strokeLine(QPointF(gridLeft, y), QPointF(gridLeft + gridWidth, y), gridLine);
    }
    m_painter.restore();
    strokeRoundedRect(gridArea, 14, gridLine);

    drawFooter(month, footerTop(month));
}

void ShareMonthPainter::drawDay(const VisibleShareMonth& month, std::size_t index, double grid, double dayHeight) {
    const VisibleShareDay& day = month.days[index];
    const double c = columnWidth();
    const double x = gridLeft + static_cast<double>(index % 7) * c;
    const double y = grid + static_cast<double>(index / 7) * dayHeight;

    if (!day.isInSelectedMonth) {
        fillRoundedRect(QRectF(x, y, c, dayHeight), 0, color("#EEF0F4", 0.65));
    }
    drawText({QString::number(day.date.day), QRectF(x + 22, y + 12, 36, 28), FontPair::regular, 21,
              day.isInSelectedMonth ? color(m_ink) : color("#B7BCD0"), 0, 0});

    const int columns = linesPerRow(month.activityLineLayout);
    const double slot = (c - 36 - 8 * (columns - 1)) / columns;
    const auto presented = day.presentedActivityLines();
    for (const auto& line : presented) {
        const double lineX = x + 18 + static_cast<double>(line.column) * (slot + 8);
        const double lineY = y + 44 + 14 * static_cast<double>(line.row);
        fillRoundedRect(QRectF(lineX, lineY, slot, 8), 4, color(line.colorHex, 0.16));
        if (line.lengthFraction > 0) {
            fillRoundedRect(QRectF(lineX, lineY, slot * line.lengthFraction, 8), 4, color(line.colorHex, 1));
        }
    }
    if (const auto overflow = day.overflowLabel()) {
        const auto k = static_cast<std::int64_t>(presented.size());
        drawText({QString::fromStdString(*overflow),
                  QRectF(x + 18 + static_cast<double>(k % columns) * (slot + 8),
                         y + 44 + 14 * static_cast<double>(k / columns) - 3, slot, 14),
                  FontPair::strong, 11, color(m_secondary), 0, 0.5});
    }
}

void ShareMonthPainter::drawFooter(const VisibleShareMonth& month, double top) {
    const double w = m_width;
    const double c = legendColumnWidth(w);
    const QColor ink = color(m_ink);
    const QColor secondary = color(m_secondary);

    fillRoundedRect(QRectF(50, top + 4, 6, 28), 3, color("#9B8ED0"));
    drawText({QString::fromStdString(month.watermark.displayName), QRectF(74, top + 2, 285, 30), FontPair::strong, 22,
              ink, 0, 0});
    drawText({QStringLiteral("A little color for every lasting effort."), QRectF(74, top + 38, 300, 27),
              FontPair::regular, 12, color("#7B87A8"), 0, 0});

    for (int k = 0; k < 3; ++k) {
        const double x = 402 + k * c;
        strokeLine(QPointF(x, top + 2), QPointF(x, top + 60), color("#CEC8F8"));
    }

    const auto& legend = month.legend;
    const std::size_t shown = legend.size() <= 6 ? legend.size() : 5;
    for (std::size_t slot = 0; slot < shown; ++slot) {
        const auto& entry = legend[slot];
        const double rowTop = top + 28 * static_cast<double>(slot / 3);
        const double start = 402 + c * static_cast<double>(slot % 3) + 20;
        fillRoundedRect(QRectF(start, rowTop + 8, 15, 15), 7.5, color(entry.colorHex, 1));
        const double endedWidth = entry.isEnded ? 46 : 0;
        const double nameWidth =
            drawText({QString::fromStdString(entry.activityName),
                      QRectF(start + 25, rowTop + 2, c - 65 - endedWidth, 26), FontPair::regular, 16, ink, 0, 0, 1});
        if (entry.isEnded) {
            drawText({QStringLiteral("Ended"), QRectF(start + 31 + nameWidth, rowTop + 3, 46, 24), FontPair::regular,
                      12, secondary, 0, 0});
        }
    }
    if (legend.size() >= 7) {
        drawText({ellipsis, QRectF(402 + 2 * c + 45, top + 30, c - 65, 26), FontPair::regular, 18, secondary, 0, 0});
    }

    if (month.watermark.iconPNGData) {
        drawIcon(*month.watermark.iconPNGData, QRectF(w - 274, top + 3, 58, 58));
    }
    drawText({QStringLiteral("Made with ") + QString::fromStdString(month.watermark.displayName),
              QRectF(w - 202, top + 5, 154, 27), FontPair::strong, 14, color("#58688C"), 0, 0});
    drawText({QStringLiteral("See your effort grow."), QRectF(w - 202, top + 34, 154, 24), FontPair::regular, 12,
              color("#9196BA"), 0, 0});
}

namespace {

// Three box blurs in a row come close to a Gaussian of the given standard deviation.
void blurAlpha(QImage& image, double sigma) {
    const int passes = 3;
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / passes + 1) / 2)));
    const int width = image.width();
    const int height = image.height();
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(width, height)));
    auto blurLine = [radius](std::uint32_t* values, int count, int stride, std::vector<std::uint32_t>& scratch) {
        for (int i = 0; i < count; ++i) {
            scratch[static_cast<std::size_t>(i)] = values[static_cast<std::ptrdiff_t>(i) * stride];
        }
        const int span = 2 * radius + 1;
        for (int channel = 0; channel < 4; ++channel) {
            const int shift = channel * 8;
            long sum = 0;
            auto at = [&](int i) -> long {
                if (i < 0 || i >= count) {
                    return 0;
                }
                return static_cast<long>((scratch[static_cast<std::size_t>(i)] >> shift) & 0xFF);
            };
            for (int i = -radius; i <= radius; ++i) {
                sum += at(i);
            }
            for (int i = 0; i < count; ++i) {
                auto& target = values[static_cast<std::ptrdiff_t>(i) * stride];
                const auto averaged = static_cast<std::uint32_t>((sum + span / 2) / span);
                target = (target & ~(0xFFu << shift)) | (averaged << shift);
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            blurLine(reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width, 1, line);
        }
        auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
        const int stride = static_cast<int>(image.bytesPerLine() / 4);
        for (int x = 0; x < width; ++x) {
            blurLine(pixels + x, height, stride, line);
        }
    }
}

} // namespace

void ShareMonthPainter::drawIcon(const QByteArray& pngData, const QRectF& rect) {
    const QImage icon = QImage::fromData(pngData);
    if (icon.isNull()) {
        return;
    }
    // The shadow is measured in the bitmap's own pixels, not in points: offset 3 down, blur 8.
    const QTransform toDevice = m_painter.worldTransform();
    const QRect deviceRect = toDevice.mapRect(rect).toAlignedRect();
    const int margin = 16;
    QImage shadow(deviceRect.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shape(&shadow);
        shape.setRenderHint(QPainter::SmoothPixmapTransform, true);
        shape.drawImage(QRect(QPoint(margin, margin), deviceRect.size()), icon);
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(shadow.rect(), color("#8073AC", 0.25));
    }
    blurAlpha(shadow, 4);

    m_painter.save();
    m_painter.resetTransform();
    m_painter.drawImage(deviceRect.topLeft() - QPoint(margin, margin - 3), shadow);
    m_painter.restore();
    m_painter.drawImage(rect, icon);
    if (m_recorder != nullptr) {
        m_recorder->shapes.push_back({"icon", rect, 0, color("#8073AC", 0.25)});
    }
}
