#pragma once

#include "Presentation/Sharing/ShareMonthImage.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

// Draws the shareable month picture in points, top-left origin, on a painter that the renderer has
// already scaled to the bitmap. Made once per picture; keeps nothing between pictures.
class ShareMonthPainter {
public:
    // Which of the two face pairs a text is set in: Manrope first, Noto Sans SC for what Manrope lacks.
    enum class FontPair { regular, strong };

    // What drawing one text decided; the painter reports it to an optional recorder.
    struct DrawnText {
        QString text;      // the text asked for
        QString drawnText; // the text drawn, "…" included when it was truncated
        QRectF box;
        FontPair pair = FontPair::regular;
        double size = 0;      // the nominal size
        double drawnSize = 0; // the size after shrinking to fit
        QColor color;
        double x = 0;     // where the line starts
        double width = 0; // the final line's width
        bool isTruncated = false;
    };
    // A filled or stroked shape, for the same recorder.
    struct DrawnShape {
        std::string kind; // "fill", "stroke", "line", "icon"
        QRectF rect;
        double cornerRadius = 0;
        QColor color;
    };
    struct Recorder {
        std::vector<DrawnText> texts;
        std::vector<DrawnShape> shapes;
    };

    ShareMonthPainter(QPainter& painter, double width, double height, std::string ink, std::string secondary,
                      std::string gridColor, Recorder* recorder = nullptr);

    // The whole picture, ending with the footer.
    void draw(const VisibleShareMonth& month);
    // The band below the card: name and tagline, legend, icon and "Made with" line.
    void drawFooter(const VisibleShareMonth& month, double top);

    // A colour text to an sRGB colour: the first character is dropped whatever it is, the rest read as a
    // hexadecimal number whose low 24 bits are red, green and blue; unreadable text is black.
    static QColor color(std::string_view text, double alpha = 1);

    // The geometry the picture is laid out by, in points.
    static constexpr double canvasWidth = 1400;
    static double cardTop(const VisibleShareMonth& month);
    static double gridTop(const VisibleShareMonth& month);
    static double footerTop(const VisibleShareMonth& month);
    static double columnWidth();
    static double legendColumnWidth(double width);

private:
    struct Text {
        QString text;
        QRectF box;
        FontPair pair = FontPair::regular;
        double size = 0;
        QColor color;
        double kern = 0;
        double alignment = 0;
        double minimumScale = 0.75;
    };
    // Sets one line of text in its box: shrinks it to the minimum scale, then truncates it with "…",
    // centres it vertically on its typographic height. Returns the final line's width.
    double drawText(const Text& text);

    void fillRoundedRect(const QRectF& rect, double radius, const QColor& color);
    void strokeRoundedRect(const QRectF& rect, double radius, const QColor& color);
    void strokeLine(const QPointF& from, const QPointF& to, const QColor& color);
    void drawGlows();
    void drawDay(const VisibleShareMonth& month, std::size_t index, double gridTop, double dayHeight);
    void drawIcon(const QByteArray& pngData, const QRectF& rect);

    QPainter& m_painter;
    double m_width;
    double m_height;
    std::string m_ink;
    std::string m_secondary;
    std::string m_gridColor;
    Recorder* m_recorder;
};
