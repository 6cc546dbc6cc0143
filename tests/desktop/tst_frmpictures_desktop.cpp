// The program's pictures on a scaled screen (QT_SCALE_FACTOR=2) of a real X display: each
// window must show its picture drawn at two device pixels per pixel, not a picture drawn
// at one and blown up, which looks blurred (or blocky) next to the sharp text around it.
#include "ScriptedPrompts.h"
#include "XSession.h"
#include "components/SettingsStore.h"
#include "ui/Artwork.h"
#include "ui/frmAbout.h"
#include "ui/frmEmail.h"
#include "ui/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal kRatio = 2.0;

QString grabDir()
{
    const QString dir = QDir::currentPath() + u"/desktop-grabs"_s;
    QDir().mkpath(dir);
    return dir;
}

// The share of pixels on which two pictures of one size differ visibly.
double differingShare(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({qAbs(qRed(p[col]) - qRed(q[col])),
                                    qAbs(qGreen(p[col]) - qGreen(q[col])),
                                    qAbs(qBlue(p[col]) - qBlue(q[col]))});
            if (d > 48)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

// The same picture as a window without regard for the ratio shows it: drawn at one
// device pixel per pixel and scaled up when painted.
QImage blownUp(int width)
{
    const QPixmap small = Artwork::splashPicture(1.0, width);
    QImage big(small.size() * kRatio, QImage::Format_RGB32);
    big.setDevicePixelRatio(kRatio);
    QPainter p(&big);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(0, 0, small);
    p.end();
    return big;
}

} // namespace

class tst_frmPicturesDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drawnAtTheScreensRatio_data();
    void drawnAtTheScreensRatio();
};

void tst_frmPicturesDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QCOMPARE(qApp->devicePixelRatio(), kRatio);
}

void tst_frmPicturesDesktop::drawnAtTheScreensRatio_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("splash") << u"splash"_s;
    QTest::newRow("about") << u"about"_s;
    QTest::newRow("product updates") << u"updates"_s;
}

void tst_frmPicturesDesktop::drawnAtTheScreensRatio()
{
    QFETCH(QString, window);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedPrompts prompts;
    SettingsStore store(dir.filePath(u"settings.ini"_s), dir.filePath(u"key"_s));
    std::unique_ptr<QDialog> shown;
    if (window == u"splash") {
        shown = std::make_unique<frmSplash>([] {}, 600000);
    } else if (window == u"about") {
        // As the program does: the About window shows the splash's picture.
        frmSplash splash([] {}, 600000);
        shown = std::make_unique<frmAbout>(splash.picture());
    } else {
        shown = std::make_unique<frmEmail>(prompts, store, u"127.0.0.1:9"_s, QString(), 0, 15s);
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QCOMPARE(shown->devicePixelRatioF(), kRatio);

    const auto *label = shown->findChild<QLabel *>(u"Picture1"_s);
    QVERIFY(label);
    const QPixmap pixmap = label->pixmap();
    QVERIFY(!pixmap.isNull());
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                             pixmap.deviceIndependentSize().toSize(),
                                             label->contentsRect());
    // What the label paints, in device pixels: the widget drawn as the screen gets it.
    const QImage painted = const_cast<QLabel *>(label)->grab(placed).toImage();
    QCOMPARE(painted.devicePixelRatio(), kRatio);
    QCOMPARE(painted.size(), placed.size() * kRatio);
    painted.save(grabDir() + u"/picture-x2-"_s + window + u".png"_s);

    const QImage sharp = Artwork::splashPicture(kRatio, placed.width()).toImage();
    const QImage blurred = blownUp(placed.width());
    const double fromSharp = differingShare(painted, sharp);
    const double fromBlurred = differingShare(painted, blurred);
    // A picture shrunk from a larger drawing (the About window's) is not pixel for pixel
    // the one drawn at its size, but it is much closer to it than to one blown up.
    QVERIFY2(fromSharp < 0.01 && fromBlurred > 2 * fromSharp,
             qPrintable(u"%1 x %2 shown: %3% of its pixels differ from the picture drawn at "
                        "the ratio, %4% from one drawn at 1 and scaled up"_s
                            .arg(placed.width()).arg(placed.height())
                            .arg(fromSharp * 100, 0, 'f', 2).arg(fromBlurred * 100, 0, 'f', 2)));
}

int main(int argc, char **argv)
{
    // The display and the scale first: the QApplication reads both when it is built.
    XSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "tst_frmpictures_desktop: %s\n", session.error().c_str());
        return 1;
    }
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_frmPicturesDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmpictures_desktop.moc"
