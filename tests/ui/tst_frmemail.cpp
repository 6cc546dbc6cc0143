/*
 * Qt Test cases for the product-updates window frmEmail, each built on a Fixture whose settings
 * store lives in a fresh temporary folder and whose scripted prompts record messages instead of
 * showing them. Sign-up cases point the window at a local ScriptedHttpPeer and click OK or press
 * Enter from a zero-delay timer, so the action runs inside exec(). They then check the request
 * line, the stored Emr and Email values and whether the offer is still due. Closing without
 * signing up adds one to Emr for each showing, while a sign-up stores 3.
 */
#include "ScriptedHttpPeer.h"
#include "ScriptedPrompts.h"
#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/SignUpRequest.h"
#include "components/HttpClient.h"
#include "components/SettingsStore.h"
#include "ui/frmEmail.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Fixture
{
    // Members are built in declaration order: dir first, then paths from its path, then store from
    // the settings and key files of paths; reordering the fields would hand paths and store an
    // unbuilt object.
    Fixture()
        : paths(dir.path())
        , store(paths.settingsFile(), paths.keyFile())
    {
    }

    QTemporaryDir dir;
    AppPaths paths;
    SettingsStore store;
    ScriptedPrompts prompts;
};

// Default for reads of a missing key, so absence can be told apart from an empty stored value.
const QString kAbsent = u"<absent>"_s;

// Looks a child up by object name and type, giving null when there is none.
template <typename T> T *control(const frmEmail &window, const char *name)
{
    return window.findChild<T *>(QLatin1StringView(name));
}

void fill(const frmEmail &window, const QString &name, const QString &email)
{
    control<QLineEdit>(window, "txtName")->setText(name);
    control<QLineEdit>(window, "txtEmail")->setText(email);
}

// The order is name field, e-mail field, OK, Cancel; used to check that all four are locked during
// a request and enabled otherwise.
QList<bool> controlsEnabled(const frmEmail &window)
{
    return { control<QLineEdit>(window, "txtName")->isEnabled(),
        control<QLineEdit>(window, "txtEmail")->isEnabled(),
        control<QPushButton>(window, "cmdOK")->isEnabled(),
        control<QPushButton>(window, "cmdCancel")->isEnabled() };
}

} // namespace

class tst_frmEmail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAndControls();
    void mainIcon_data();
    void mainIcon();
    void refusedEntries_data();
    void refusedEntries();
    void signUp_data();
    void signUp();
    void signUpThroughProxy();
    void timeOutEndsTheWait();
    void closeDuringTheWaitEndsIt();
    void closeWithoutSignUp_data();
    void closeWithoutSignUp();
    void twoClosedOffersEndTheOffer();
};

void tst_frmEmail::windowAndControls()
{
    Fixture f;
    // Off-centre owner: the window centres on the screen, not on its owner.
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    frmEmail window(f.prompts, f.store, u"localhost:8470"_s, QString(), 1080, 15s, &owner);
    QCOMPARE(window.windowTitle(), u"Product Updates"_s);
    QCOMPARE(window.windowType(), Qt::Tool); // no task-bar entry
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto *lblName = control<QLabel>(window, "lblName");
    auto *lblEmail = control<QLabel>(window, "lblEmail");
    auto *lblInfo = control<QLabel>(window, "lblInfo");
    auto *lblNote = control<QLabel>(window, "lblNote");
    QVERIFY(lblName && lblEmail && lblInfo && lblNote);
    QCOMPARE(lblName->text(), u"Name"_s);
    QCOMPARE(lblName->buddy(), control<QLineEdit>(window, "txtName"));
    QCOMPARE(lblEmail->text(), u"Email Address"_s);
    QCOMPARE(lblEmail->buddy(), control<QLineEdit>(window, "txtEmail"));
    QCOMPARE(lblInfo->text(),
        u"Please take a moment to let us know who you are so you can receive special offers "
        "and updates."_s);
    QCOMPARE(lblNote->text(),
        u"*This information will not be sold or distributed under any circumstances."_s);
    // The note must be in a smaller font than the info text.
    QVERIFY(lblNote->font().pointSizeF() < lblInfo->font().pointSizeF());
    QCOMPARE(control<QPushButton>(window, "cmdOK")->text(), u"&OK"_s);
    QCOMPARE(control<QPushButton>(window, "cmdCancel")->text(), u"&Cancel"_s);
    QCOMPARE(controlsEnabled(window), QList<bool>({ true, true, true, true }));
    QVERIFY(!control<QLabel>(window, "Picture1")->pixmap().isNull());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.minimumSize(), window.maximumSize()); // fixed frame
    QCOMPARE(window.size(), window.minimumSize());
    const QPoint offCentre
        = window.frameGeometry().center() - window.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));
}

void tst_frmEmail::mainIcon_data()
{
    QTest::addColumn<bool>("applicationIcon");
    QTest::addColumn<bool>("parentIcon");
    QTest::addColumn<bool>("shown");

    QTest::newRow("no icon anywhere shows none") << false << false << false;
    QTest::newRow("the application's icon") << true << false << true;
    QTest::newRow("the parent window's icon") << false << true << true;
}

void tst_frmEmail::mainIcon()
{
    QFETCH(bool, applicationIcon);
    QFETCH(bool, parentIcon);
    QFETCH(bool, shown);

    QPixmap red(32, 32);
    red.fill(Qt::red);
    QPixmap blue(32, 32);
    blue.fill(Qt::blue);
    // Each row sets at most one icon source; the scope guard clears the application icon so it
    // does not carry into later rows or cases.
    QApplication::setWindowIcon(applicationIcon ? QIcon(red) : QIcon());
    const auto noApplicationIcon = qScopeGuard([] { QApplication::setWindowIcon(QIcon()); });
    QWidget mainWindow;
    if (parentIcon)
        mainWindow.setWindowIcon(QIcon(blue));

    Fixture f;
    frmEmail window(f.prompts, f.store, u"localhost:8470"_s, QString(), 1080, 15s, &mainWindow);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPixmap icon = control<QLabel>(window, "imgIcon")->pixmap();
    QCOMPARE(!icon.isNull(), shown);
    if (shown) {
        const QColor expected = parentIcon ? QColor(Qt::blue) : QColor(Qt::red);
        // The centre pixel tells the red application icon from the blue parent icon.
        QCOMPARE(icon.toImage().pixelColor(16, 16), expected);
    }
}

void tst_frmEmail::refusedEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("trigger"); // "click" on OK, "enter" in a field
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");

    const QString badEmail = u"Invalid e-mail address."_s;
    const QString badName = u"Invalid name."_s;
    QTest::newRow("e-mail without @")
        << u"John"_s << u"john.example.com"_s << u"click"_s << QString() << badEmail;
    QTest::newRow("empty e-mail") << u"John"_s << QString() << u"click"_s << QString() << badEmail;
    // With both fields bad, only the e-mail message appears, which shows the e-mail is checked
    // first.
    QTest::newRow("e-mail checked before the name")
        << QString() << u"john"_s << u"click"_s << QString() << badEmail;
    QTest::newRow("name of blanks only")
        << u"   "_s << u"a@b.c"_s << u"click"_s << QString() << badName;
    QTest::newRow("empty name") << QString() << u"a@b.c"_s << u"click"_s << QString() << badName;
    QTest::newRow("Enter in the e-mail field is OK")
        << u"John"_s << u"nobody"_s << u"enter"_s << u"txtEmail"_s << badEmail;
    // Enter in the name field neither submits nor prompts, so this row expects no message at all.
    QTest::newRow("Enter in the name field does nothing")
        << u"John"_s << u"nobody"_s << u"enter"_s << u"txtName"_s << QString();
}

void tst_frmEmail::refusedEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, trigger);
    QFETCH(QString, field);
    QFETCH(QString, message);

    Fixture f;
    // Emr starts at 1, so the check at the end shows that a refused entry leaves the counter as it
    // was.
    QVERIFY(f.store.write(Settings::Key::Emr, u"1"_s));
    // Nothing may reach the network: a request would go here.
    ScriptedHttpPeer peer(ScriptedHttpPeer::reply("OK"));
    QVERIFY(peer.listen());
    frmEmail window(f.prompts, f.store, peer.host(), QString(), 1080);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill(window, name, email);

    if (trigger == QLatin1String("click")) {
        QTest::mouseClick(control<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    } else {
        auto *edit = window.findChild<QLineEdit *>(field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Lets any queued handling of the click or key run before the checks.
    QCoreApplication::processEvents();

    if (message.isEmpty()) {
        QVERIFY(f.prompts.shown.isEmpty());
    } else {
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown.first().text, message);
        QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Critical);
        QCOMPARE(f.prompts.shown.first().buttons, Prompts::Buttons::Ok);
    }
    QVERIFY(window.isVisible());
    // A refused entry keeps the window open with every control enabled.
    QCOMPARE(controlsEnabled(window), QList<bool>({ true, true, true, true }));
    QCOMPARE(f.store.read(Settings::Key::Email, kAbsent), kAbsent);
    QCOMPARE(f.store.read(Settings::Key::Emr), u"1"_s);
    QCOMPARE(peer.connections(), 0);
}

void tst_frmEmail::signUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("storedEmr"); // empty: absent
    QTest::addColumn<QByteArray>("requestLine");

    // What the wire shows: "%20" stays as it is (not "%2520"), "@" and "!" go unencoded.
    QTest::newRow("blank in the name sent as %20")
        << u"John Smith"_s << u"a@b.c"_s << false << QString()
        << QByteArray("GET /maillist.asp?Email=a@b.c&Name=John%20Smith&Program=Haulwave! "
                      "HTTP/1.1");
    QTest::newRow("blanks around the name are sent too")
        << u" Jo "_s << u"a@b.c"_s << false << QString()
        << QByteArray("GET /maillist.asp?Email=a@b.c&Name=%20Jo%20&Program=Haulwave! HTTP/1.1");
    // A stored 1 marks a second offer, and a sign-up still ends with Emr at 3.
    QTest::newRow("Enter in the e-mail field, second offer")
        << u"Ann"_s << u"ann@example.org"_s << true << u"1"_s
        << QByteArray("GET /maillist.asp?Email=ann@example.org&Name=Ann&Program=Haulwave! "
                      "HTTP/1.1");
}

void tst_frmEmail::signUp()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(bool, byEnter);
    QFETCH(QString, storedEmr);
    QFETCH(QByteArray, requestLine);

    Fixture f;
    if (!storedEmr.isEmpty())
        QVERIFY(f.store.write(Settings::Key::Emr, storedEmr));
    ScriptedHttpPeer peer(ScriptedHttpPeer::reply("OK"));
    QVERIFY(peer.listen());
    frmEmail window(f.prompts, f.store, peer.host(), QString(), 1080, 30s);
    auto *timer = window.findChild<QTimer *>(u"tmrSignUp"_s);
    QVERIFY(timer);
    QSignalSpy timeOuts(timer, &QTimer::timeout);
    fill(window, name, email);
    // Zero-delay timer: the click or key runs inside exec()'s event loop, which the finished
    // sign-up ends with Accepted.
    QTimer::singleShot(0, &window, [&] {
        if (byEnter)
            QTest::keyClick(control<QLineEdit>(window, "txtEmail"), Qt::Key_Return);
        else
            QTest::mouseClick(control<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    });

    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QVERIFY(f.prompts.shown.isEmpty());
    QCOMPARE(peer.requestLines(), QList<QByteArray>({ requestLine }));
    // The wait is 30 s and the reply comes first, so the timer never fires.
    QCOMPARE(timeOuts.count(), 0); // the reply ended the wait
    QCOMPARE(f.store.read(Settings::Key::Emr), u"3"_s);
    QCOMPARE(f.store.read(Settings::Key::Email), email);
    // After a sign-up the offer is no longer due.
    QVERIFY(!SignUp::offerDue(f.store));
    QVERIFY(!window.isVisible());
    QCOMPARE(window.findChild<HttpClient *>()->proxyMode(), false);
}

void tst_frmEmail::signUpThroughProxy()
{
    Fixture f;
    ScriptedHttpPeer peer(ScriptedHttpPeer::reply("OK"));
    QVERIFY(peer.listen());
    // A port nothing listens on, so the connection to the proxy is refused at once; the test needs
    // it to be nonzero.
    const quint16 proxyPort = ScriptedHttpPeer::refusedPort();
    QVERIFY(proxyPort != 0);
    frmEmail window(f.prompts, f.store, peer.host(), u"127.0.0.1"_s, proxyPort, 30s);
    fill(window, u"John"_s, u"a@b.c"_s);
    QTimer::singleShot(0, &window,
        [&] { QTest::mouseClick(control<QPushButton>(window, "cmdOK"), Qt::LeftButton); });

    QCOMPARE(window.exec(), int(QDialog::Accepted));
    const HttpClient *http = window.findChild<HttpClient *>();
    QVERIFY(http->proxyMode());
    QCOMPARE(http->proxyHost(), u"127.0.0.1"_s);
    QCOMPARE(http->proxyPort(), int(proxyPort));
    // The request went to the (refusing) proxy, never straight to the server; the failure
    // ends the wait like a reply does.
    QCOMPARE(peer.connections(), 0);
    QCOMPARE(f.store.read(Settings::Key::Emr), u"3"_s);
    QCOMPARE(f.store.read(Settings::Key::Email), u"a@b.c"_s);
}

void tst_frmEmail::timeOutEndsTheWait()
{
    Fixture f;
    ScriptedHttpPeer peer({});
    // A silent peer takes the request but never answers, so only the 300 ms timer can end the
    // wait.
    peer.setSilent(true);
    QVERIFY(peer.listen());
    frmEmail window(f.prompts, f.store, peer.host(), QString(), 1080, 300ms);
    auto *timer = window.findChild<QTimer *>(u"tmrSignUp"_s);
    QSignalSpy timeOuts(timer, &QTimer::timeout);
    fill(window, u"John Smith"_s, u"a@b.c"_s);

    QList<bool> enabledDuringWait;
    QString emailDuringWait;
    // requested fires when the peer reads the request, mid-wait, which is when the controls and
    // the stored e-mail are sampled.
    connect(&peer, &ScriptedHttpPeer::requested, &window, [&] {
        enabledDuringWait = controlsEnabled(window);
        emailDuringWait = f.store.read(Settings::Key::Email, kAbsent);
    });
    QTimer::singleShot(0, &window,
        [&] { QTest::mouseClick(control<QPushButton>(window, "cmdOK"), Qt::LeftButton); });

    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QCOMPARE(peer.requestLines().size(), 1);
    QCOMPARE(enabledDuringWait, QList<bool>({ false, false, false, false }));
    QCOMPARE(emailDuringWait, u"a@b.c"_s); // written before the request goes out
    QCOMPARE(timeOuts.count(), 1);
    QCOMPARE(f.store.read(Settings::Key::Emr), u"3"_s);
    QCOMPARE(f.store.read(Settings::Key::Email), u"a@b.c"_s);
    // After the time-out the client is left disconnected.
    QCOMPARE(window.findChild<HttpClient *>()->connectionState(), u"Disconnected"_s);
}

void tst_frmEmail::closeDuringTheWaitEndsIt()
{
    Fixture f;
    ScriptedHttpPeer peer({});
    peer.setSilent(true);
    QVERIFY(peer.listen());
    frmEmail window(f.prompts, f.store, peer.host(), QString(), 1080, 60s);
    auto *timer = window.findChild<QTimer *>(u"tmrSignUp"_s);
    QSignalSpy timeOuts(timer, &QTimer::timeout);
    fill(window, u"John"_s, u"a@b.c"_s);

    bool visibleAfterClose = false;
    connect(&peer, &ScriptedHttpPeer::requested, &window, [&] {
        // Two close requests while the request is pending: the window is still visible right after
        // both, exec still returns Accepted, and the 60 s timer never fires.
        window.close();
        window.close();
        visibleAfterClose = window.isVisible();
    });
    QTimer::singleShot(0, &window,
        [&] { QTest::mouseClick(control<QPushButton>(window, "cmdOK"), Qt::LeftButton); });

    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QVERIFY(visibleAfterClose); // the sign-up finishes before the window goes
    QCOMPARE(timeOuts.count(), 0);
    QCOMPARE(f.store.read(Settings::Key::Emr), u"3"_s);
    QCOMPARE(f.store.read(Settings::Key::Email), u"a@b.c"_s);
}

void tst_frmEmail::closeWithoutSignUp_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("storedEmr"); // empty: absent
    QTest::addColumn<QString>("emrAfter");

    QTest::newRow("Cancel, first offer") << u"cancel"_s << QString() << u"1"_s;
    QTest::newRow("Cancel, second offer") << u"cancel"_s << u"1"_s << u"2"_s;
    QTest::newRow("frame close box") << u"frame"_s << QString() << u"1"_s;
    QTest::newRow("Escape key") << u"escape"_s << u"1"_s << u"2"_s;
    // An Emr that does not read as a number counts from 0, so one cancel leaves 1.
    QTest::newRow("unreadable count starts from 0") << u"cancel"_s << u"x1"_s << u"1"_s;
    QTest::newRow("two close requests count once") << u"twice"_s << QString() << u"1"_s;
}

void tst_frmEmail::closeWithoutSignUp()
{
    QFETCH(QString, how);
    QFETCH(QString, storedEmr);
    QFETCH(QString, emrAfter);

    Fixture f;
    if (!storedEmr.isEmpty())
        QVERIFY(f.store.write(Settings::Key::Emr, storedEmr));
    frmEmail window(f.prompts, f.store, u"localhost:8470"_s, QString(), 1080);
    QTimer::singleShot(0, &window, [&] {
        if (how == QLatin1String("cancel")) {
            QTest::mouseClick(control<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
        } else if (how == QLatin1String("frame")) {
            window.close();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(&window, Qt::Key_Escape);
        } else {
            window.reject();
            window.reject();
        }
    });

    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
    // Each row expects the stored count plus one, or 1 when none was stored.
    QCOMPARE(f.store.read(Settings::Key::Emr), emrAfter);
    QCOMPARE(f.store.read(Settings::Key::Email, kAbsent), kAbsent);
    QVERIFY(f.prompts.shown.isEmpty());
}

void tst_frmEmail::twoClosedOffersEndTheOffer()
{
    Fixture f;
    for (int run = 1; run <= 2; ++run) {
        // The offer is due with Emr absent or at 1, and no longer after two closed offers.
        QVERIFY(SignUp::offerDue(f.store));
        frmEmail window(f.prompts, f.store, u"localhost:8470"_s, QString(), 1080);
        // close is queued to run inside exec(), like the frame's close box.
        QTimer::singleShot(0, &window, &QDialog::close);
        window.exec();
        QCOMPARE(f.store.read(Settings::Key::Emr), QString::number(run));
    }
    QVERIFY(!SignUp::offerDue(f.store));

    // One window shown twice counts each showing.
    Fixture g;
    frmEmail window(g.prompts, g.store, u"localhost:8470"_s, QString(), 1080);
    for (int showing = 1; showing <= 2; ++showing) {
        // The same window is run twice, and each reject counts once: 1, then 2.
        QTimer::singleShot(0, &window, &QDialog::reject);
        window.exec();
        QCOMPARE(g.store.read(Settings::Key::Emr), QString::number(showing));
    }
}

QTEST_MAIN(tst_frmEmail)
#include "tst_frmemail.moc"
