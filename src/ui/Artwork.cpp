/*
 * Paints every picture with QPainter into pixmaps, so no image files are read. toolbarImage sends
 * an index from 1 to 6 to one of six draw functions, each drawing on a transparent 32-pixel
 * square. programIcon draws one design on a 64-unit square and scales it to seven sizes inside one
 * QIcon. splashPicture lays out on the full kSplashSize picture, then scales that layout to the
 * requested width and device pixel ratio.
 */
#include "ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Each draw function works in this 32 by 32 pixel space, with the centre at 16,16.
constexpr int kIconSize = 32;

void drawGear(QPainter &p)
{
    p.setPen(QPen(QColor(70, 70, 90), 2));
    p.setBrush(QColor(150, 150, 170));
    // Moving the origin to the centre makes each rotation turn about the middle; eight teeth at 45
    // degrees make a full circle, and each reaches 14 pixels out.
    p.translate(16, 16);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(-2, -14, 4, 6);
        p.rotate(45);
    }
    p.drawEllipse(QPoint(0, 0), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(0, 0), 4, 4);
}

void drawDownload(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 140, 60));
    p.drawRect(12, 3, 8, 13);
    // The head's base at y 15 overlaps the shaft's end at y 16, so no gap shows between them.
    const QPointF head[] = {{5, 15}, {27, 15}, {16, 26}};
    p.drawPolygon(head, 3);
    p.setBrush(QColor(80, 80, 80));
    p.drawRect(5, 27, 22, 3);
}

void drawSearch(QPainter &p)
{
    p.setPen(QPen(QColor(30, 60, 150), 4));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QPoint(13, 13), 9, 9);
    p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(20, 20, 28, 28);
}

void drawGlobe(QPainter &p)
{
    p.setPen(QPen(QColor(20, 90, 160), 2));
    p.setBrush(QColor(120, 190, 240));
    p.drawEllipse(QPoint(16, 16), 13, 13);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(16, 16), 6, 13);
    p.drawLine(3, 16, 29, 16);
    p.drawLine(16, 3, 16, 29);
}

void drawStop(QPainter &p)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts the edges, not the corners, at top, bottom and sides; for
        // i = 0 the corner is about (28.9, 21.4), 14 pixels from the centre.
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
    }
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(200, 20, 20));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(11, 11, 21, 21);
    p.drawLine(21, 11, 11, 21);
}

void drawEnvelope(QPainter &p)
{
    p.setPen(QPen(QColor(110, 80, 20), 2));
    p.setBrush(QColor(250, 235, 180));
    p.drawRect(3, 8, 26, 17);
    p.drawLine(3, 8, 16, 18);
    p.drawLine(29, 8, 16, 18);
}

} // namespace

QIcon Artwork::toolbarImage(int index)
{
    // Any index outside 1 to kToolbarImages returns a null icon before a pixmap is made.
    if (index < 1 || index > kToolbarImages)
        return {};
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 1:
        drawGear(p);
        break;
    case 2:
        drawDownload(p);
        break;
    case 3:
        drawSearch(p);
        break;
    case 4:
        drawGlobe(p);
        break;
    case 5:
        drawStop(p);
        break;
    case 6:
        drawEnvelope(p);
        break;
    }
    // The painter is ended before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

QIcon Artwork::programIcon()
{
    QIcon icon;
    // All seven pixmaps go into one QIcon, which picks the size nearest to the one asked for.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn on a 64-unit square, so every size has the same shape.
        p.scale(size / 64.0, size / 64.0);

        QPainterPath tile;
        tile.addRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        QLinearGradient sky(0, 2, 0, 62);
        sky.setColorAt(0, QColor(10, 40, 90));
        sky.setColorAt(1, QColor(30, 110, 170));
        p.fillPath(tile, sky);

        // Clipping to the rounded tile keeps the waves out of its transparent corners.
        p.setClipPath(tile);
        for (int band = 0; band < 2; ++band) {
            QPainterPath wave;
            // Band 0 lies around y 44 and band 1 around y 52, each 3 units high, with band 1
            // shifted 10 units; the later, partly opaque band covers the earlier.
            const double base = 44 + 8 * band;
            wave.moveTo(0, 64);
            for (double x = 0; x <= 64; x += 2)
                wave.lineTo(x, base + 3 * std::sin((x + 10 * band) / 6.0));
            wave.lineTo(64, 64);
            wave.closeSubpath();
            p.fillPath(wave, QColor(60 + 40 * band, 160 + 30 * band, 220, 220));
        }
        p.setClipping(false);

        // A shaft and head pointing into the waves: fetching, in the splash's white.
        QPainterPath arrow;
        // The shaft runs from x 26 to 38 down to y 26, and the head widens to x 16 to 48 with its
        // tip at (32, 44), where the first wave lies.
        arrow.moveTo(26, 8);
        arrow.lineTo(38, 8);
        arrow.lineTo(38, 26);
        arrow.lineTo(48, 26);
        arrow.lineTo(32, 44);
        arrow.lineTo(16, 26);
        arrow.lineTo(26, 26);
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::white);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QSize Artwork::splashSize(int width)
{
    // The height keeps the 400 by 250 shape, rounded: a width of 200 gives 200 × 250 / 400 = 125.
    return { width, qRound(double(width) * kSplashSize.height() / kSplashSize.width()) };
}

QPixmap Artwork::splashPicture(qreal devicePixelRatio, int width)
{
    // A ratio that is not positive counts as 1, and a width that is not positive gives the full
    // 400-pixel picture.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize shown = splashSize(width > 0 ? width : kSplashSize.width());
    // The pixmap is sized in device pixels: 400 wide at ratio 2 gives 800 by 500.
    QPixmap pixmap(QSize(qRound(shown.width() * ratio), qRound(shown.height() * ratio)));
    // The painter works in device-independent pixels from here on.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Laid out on the full-size picture, so every size has the same composition.
    p.scale(
        double(shown.width()) / kSplashSize.width(), double(shown.height()) / kSplashSize.height());
    const int w = kSplashSize.width();
    const int h = kSplashSize.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(10, 40, 90));
    sky.setColorAt(1, QColor(30, 110, 170));
    p.fillRect(0, 0, w, h, sky);

    // Three waves across the lower half.
    for (int band = 0; band < 3; ++band) {
        QPainterPath wave;
        // The bases lie at 0.62, 0.72 and 0.82 of the height (155, 180 and 205 on the full
        // picture), each wave swinging 10 units.
        const double base = h * (0.62 + 0.1 * band);
        wave.moveTo(0, h);
        for (int x = 0; x <= w; x += 4)
            wave.lineTo(x, base + 10 * std::sin((x + 40 * band) / 28.0));
        wave.lineTo(w, h);
        wave.closeSubpath();
        p.fillPath(wave, QColor(60 + 40 * band, 160 + 30 * band, 220, 200));
    }

    QFont title(QStringLiteral("Sans Serif"), 34, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    // The three text rows sit in layout units at y 30 to 90, 90 to 114 and 114 to 138, centred
    // across the full width.
    p.drawText(QRect(0, 30, w, 60), Qt::AlignCenter, QStringLiteral("Haulwave!"));
    QFont sub(QStringLiteral("Sans Serif"), 11);
    p.setFont(sub);
    p.drawText(QRect(0, 90, w, 24), Qt::AlignCenter,
        QStringLiteral("Find and fetch music, video and animation"));
    p.drawText(QRect(0, 114, w, 24), Qt::AlignCenter, QStringLiteral("Version 3.1"));
    p.end();
    return pixmap;
}
