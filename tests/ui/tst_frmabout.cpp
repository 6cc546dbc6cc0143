/*
 * Qt Test cases for the About dialog: its caption and frame flags, a size that returns to
 * frmAbout::kSize whatever resizes it, how a given picture fits into the Picture1 label, and its
 * two buttons. Each case builds its own dialog, and data-driven cases take their rows from the
 * matching _data slot.
 */
#include "ui/Artwork.h"
#include "ui/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

class tst_frmAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionAndFrame();
    void sizeStays_data();
    void sizeStays();
    void picture_data();
    void picture();
    void buttons();
};

void tst_frmAbout::captionAndFrame()
{
    // Off-centre owner: the window centres on the screen, not on its owner.
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    frmAbout about(Artwork::splashPicture(), &owner);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(about.autoFillBackground());
    QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));

    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Compares the frame's centre, not the client area's, with the available screen area, allowing
    // one pixel for rounding; because the owner sits at the top-left corner, a dialog centred on
    // it would fail here.
    const QPoint offCentre
        = about.frameGeometry().center() - about.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));
}

void tst_frmAbout::sizeStays_data()
{
    QTest::addColumn<QSize>("forced");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("byWindowSystem");

    QTest::newRow("larger, before it is shown") << QSize(600, 400) << false << false;
    QTest::newRow("smaller, while shown") << QSize(100, 50) << true << false;
    // The height 223 equals kSize's height, so this row changes only the width.
    QTest::newRow("wider only, while shown") << QSize(500, 223) << true << false;
    QTest::newRow("larger, forced by the window system") << QSize(600, 400) << true << true;
    QTest::newRow("smaller, forced by the window system") << QSize(200, 100) << true << true;
}

void tst_frmAbout::sizeStays()
{
    QFETCH(QSize, forced);
    QFETCH(bool, shown);
    QFETCH(bool, byWindowSystem);

    frmAbout about(Artwork::splashPicture());
    // Worked: 5385 / 15 is 359 and 3345 / 15 is 223, so the fixed size is 359 x 223.
    QCOMPARE(frmAbout::kSize, QSize(5385 / 15, 3345 / 15));
    QCOMPARE(about.size(), frmAbout::kSize);
    QCOMPARE(about.minimumSize(), frmAbout::kSize);
    QCOMPARE(about.maximumSize(), frmAbout::kSize);
    if (shown) {
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
    }

    if (byWindowSystem) {
        // The window itself takes the new size, as from a window manager that ignores
        // the size hints; the widget sees it as a resize event.
        QSignalSpy resized(about.windowHandle(), &QWindow::widthChanged);
        about.windowHandle()->resize(forced);
        QTRY_VERIFY(resized.count() >= 1);
    } else {
        about.resize(forced);
    }
    // QTRY polls, which gives the dialog time to push its fixed size back after the resize event.
    QTRY_COMPARE(about.size(), frmAbout::kSize);
    if (byWindowSystem)
        QTRY_COMPARE(about.windowHandle()->size(), frmAbout::kSize);
}

void tst_frmAbout::picture_data()
{
    QTest::addColumn<QPixmap>("given");
    QTest::addColumn<QSize>("shownSize");

    QTest::newRow("splash picture scaled down, proportions kept")
        << Artwork::splashPicture() << QSize();
    QPixmap small(100, 50);
    small.fill(Qt::red);
    QTest::newRow("small picture shown as it is") << small << QSize(100, 50);
    // A null pixmap must come out as 0 x 0, which is a valid size, so this row takes the
    // exact-size branch below.
    QTest::newRow("no picture yet shows none") << QPixmap() << QSize(0, 0);
}

void tst_frmAbout::picture()
{
    QFETCH(QPixmap, given);
    QFETCH(QSize, shownSize);

    frmAbout about(given);
    const QPixmap shown = about.shownPicture();
    auto *label = about.findChild<QLabel *>(QStringLiteral("Picture1"));
    QVERIFY(label);
    // An invalid expected size (the splash row) selects the proportion checks instead of an exact
    // comparison.
    if (shownSize.isValid()) {
        QCOMPARE(shown.size(), shownSize);
        return;
    }
    QVERIFY(!shown.isNull());
    QVERIFY(shown.width() <= label->width() && shown.height() <= label->height());
    // Scaled to fit: the picture stays within the label on both sides and touches it on at least
    // one, with the width-to-height ratio kept to within 0.02.
    QVERIFY(shown.width() == label->width() || shown.height() == label->height());
    const double givenRatio = double(given.width()) / given.height();
    const double shownRatio = double(shown.width()) / shown.height();
    QVERIFY(qAbs(givenRatio - shownRatio) < 0.02);
    // The label itself must lie wholly inside the fixed dialog area.
    QVERIFY(QRect(QPoint(0, 0), frmAbout::kSize).contains(label->geometry()));
}

void tst_frmAbout::buttons()
{
    frmAbout about(Artwork::splashPicture());
    auto *support = about.findChild<QPushButton *>(QStringLiteral("cmdSupport"));
    auto *ok = about.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(support);
    QVERIFY(ok);
    QCOMPARE(support->text(), QStringLiteral("&Support"));
    QVERIFY(support->isEnabled());
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isEnabled());

    // "&Support" asks for the support page and leaves the window open.
    QSignalSpy supportRequested(&about, &frmAbout::supportRequested);
    bool visibleBeforeOk = false;
    bool openAfterSupport = false;
    // exec() runs its own event loop, so the clicks are queued to run inside it; the lambda
    // records visibility before and after Support, then clicks OK to end exec.
    QTimer::singleShot(0, &about, [&] {
        visibleBeforeOk = about.isVisible();
        QTest::mouseClick(support, Qt::LeftButton);
        openAfterSupport = about.isVisible();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Accepted can come only from OK, because Support must leave the dialog open, as the checks
    // below confirm.
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    QVERIFY(visibleBeforeOk);
    QCOMPARE(supportRequested.count(), 1);
    QVERIFY(openAfterSupport);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmabout.moc"
