/*
 * Checks the sign-up helpers in SignUp. requestAddress builds a request address from a host, an
 * e-mail address and a name, while closedCount, offerDue and countClose read and raise a close
 * count stored under Settings::Key::Emr. Each closeCount row starts from a store in a fresh
 * temporary folder, so no row sees another row's writes.
 */
#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/SignUpRequest.h"
#include "components/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class tst_SignUpRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestAddress_data();
    void requestAddress();
    void closeCount_data();
    void closeCount();
};

void tst_SignUpRequest::requestAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    const QString start = u"http://localhost:8470/maillist.asp?Email="_s;
    QTest::newRow("values without blanks are sent as typed")
        << u"localhost:8470"_s << u"a@b.c"_s << u"John"_s
        << start + u"a@b.c&Name=John&Program=Haulwave!"_s;
    QTest::newRow("blank in the name becomes %20")
        << u"localhost:8470"_s << u"a@b.c"_s << u"John Smith"_s
        << start + u"a@b.c&Name=John%20Smith&Program=Haulwave!"_s;
    QTest::newRow("every blank counts, leading, doubled and trailing")
        << u"localhost:8470"_s << u"a@b.c"_s << u" John  Smith "_s
        << start + u"a@b.c&Name=%20John%20%20Smith%20&Program=Haulwave!"_s;
    QTest::newRow("blank in the e-mail address becomes %20")
        << u"localhost:8470"_s << u"john smith@b.c"_s << u"J"_s
        << start + u"john%20smith@b.c&Name=J&Program=Haulwave!"_s;
    // Plus, ampersand, equals, percent and hash are all escaped, so a value cannot end its own
    // field or start another field in the query.
    QTest::newRow("query characters in a value cannot add fields")
        << u"localhost:8470"_s << u"a+b@c.d"_s << u"Tom&Jerry=1 100%#x"_s
        << start + u"a%2Bb@c.d&Name=Tom%26Jerry%3D1%20100%25%23x&Program=Haulwave!"_s;
    QTest::newRow("a tab is escaped, not sent raw")
        << u"localhost:8470"_s << u"a@b.c"_s << u"A\tB"_s
        << start + u"a@b.c&Name=A%09B&Program=Haulwave!"_s;
    // A letter beyond ASCII is sent as its two UTF-8 bytes, each escaped.
    QTest::newRow("letters beyond ASCII go as UTF-8")
        << u"localhost:8470"_s << u"a@b.c"_s << u"J\u00f6rg"_s
        << start + u"a@b.c&Name=J%C3%B6rg&Program=Haulwave!"_s;
    QTest::newRow("host taken as given")
        << u"127.0.0.1:9"_s << u"a@b.c"_s << u"Jo"_s
        << u"http://127.0.0.1:9/maillist.asp?Email=a@b.c&Name=Jo&Program=Haulwave!"_s;
}

void tst_SignUpRequest::requestAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QCOMPARE(SignUp::requestAddress(host, email, name), address);
}

void tst_SignUpRequest::closeCount_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("offerDue");
    QTest::addColumn<QString>("afterClose");

    // Taken together, the rows show the offer due at counts 0 and 1 but not at 2, 3 or the largest
    // int, and show that text which is not a whole number reads as 0.
    QTest::newRow("absent counts as 0") << false << QString() << 0 << true << u"1"_s;
    QTest::newRow("closed once, offered again") << true << u"1"_s << 1 << true << u"2"_s;
    QTest::newRow("closed twice, not offered") << true << u"2"_s << 2 << false << u"3"_s;
    QTest::newRow("signed up and closed") << true << u"3"_s << 3 << false << u"4"_s;
    QTest::newRow("blanks around the number") << true << u" 1 "_s << 1 << true << u"2"_s;
    QTest::newRow("not a number counts as 0") << true << u"abc"_s << 0 << true << u"1"_s;
    QTest::newRow("a fraction counts as 0") << true << u"2.5"_s << 0 << true << u"1"_s;
    QTest::newRow("empty counts as 0") << true << u""_s << 0 << true << u"1"_s;
    const int most = std::numeric_limits<int>::max();
    // At the largest int, closing leaves the stored text unchanged rather than wrapping the count.
    QTest::newRow("largest count stays")
        << true << QString::number(most) << most << false << QString::number(most);
}

void tst_SignUpRequest::closeCount()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(int, count);
    QFETCH(bool, offerDue);
    QFETCH(QString, afterClose);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const AppPaths paths(dir.path());
    SettingsStore store(paths.settingsFile(), paths.keyFile());
    // Rows marked absent write nothing, since a missing key and a stored empty text must both read
    // as 0.
    if (present)
        QVERIFY(store.write(Settings::Key::Emr, stored));

    QCOMPARE(SignUp::closedCount(store), count);
    QCOMPARE(SignUp::offerDue(store), offerDue);
    QVERIFY(SignUp::countClose(store));
    QCOMPARE(store.read(Settings::Key::Emr), afterClose);
}

QTEST_APPLESS_MAIN(tst_SignUpRequest)
#include "tst_signuprequest.moc"
