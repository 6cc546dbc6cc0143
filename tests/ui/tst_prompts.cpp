/*
 * Tests the prompt layer two ways: QtPrompts is driven through real Qt dialogs, and
 * ScriptedPrompts is checked as a recorder that hands back queued answers. Each QtPrompts test
 * arms whenModal before making the blocking prompt call, so the timer fires inside the dialog's
 * own event loop and acts on the box. The values captured there are compared only after the prompt
 * returns. Data functions carry the Prompts enums as ints, and the test bodies cast them back.
 */
#include "ScriptedPrompts.h"
#include "ui/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `act` on the modal dialog as soon as it is up, so the real dialog code runs
// without a person at the keyboard.
void whenModal(QObject *context, std::function<void(QWidget *)> act)
{
    // Parented to context, and context is also the connection's receiver, so neither the timer nor
    // the lambda outlives the test object.
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
        // The timer polls because the prompt call made after arming opens its dialog inside a
        // nested event loop. Only there does a modal widget exist, and until then each tick does
        // nothing.
        if (QWidget *w = QApplication::activeModalWidget()) {
            // The timer is stopped before act runs, because act may process events (clicks, QTRY
            // waits) and a later tick would otherwise run act again on the same dialog.
            // deleteLater is used because this code is still inside the timer's own timeout.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace

class tst_Prompts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtMessageBox_data();
    void qtMessageBox();
    void qtInput_data();
    void qtInput();
    void qtOpenFileNameShowsPrograms();
    void scriptedRecordsAndAnswers();
    void scriptedClosedAnswers_data();
    void scriptedClosedAnswers();
};

void tst_Prompts::qtMessageBox_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("press"); // QMessageBox::StandardButton, 0 = Escape
    QTest::addColumn<int>("answer");
    using P = Prompts;
    QTest::newRow("error box with OK") << int(P::Icon::Critical) << int(P::Buttons::Ok)
                                       << QString() << int(QMessageBox::Ok) << int(P::Answer::Ok);
    QTest::newRow("OK/Cancel answered Cancel")
        << int(P::Icon::None) << int(P::Buttons::OkCancel) << u"Haulwave!"_s
        << int(QMessageBox::Cancel) << int(P::Answer::Cancel);
    QTest::newRow("Yes/No answered Yes") << int(P::Icon::Question) << int(P::Buttons::YesNo)
                                         << u"Question"_s << int(QMessageBox::Yes)
                                         << int(P::Answer::Yes);
    // Escape on a Yes/No box must come back as No, and on OK/Cancel (next row) as Cancel.
    QTest::newRow("Yes/No escaped is No") << int(P::Icon::Question) << int(P::Buttons::YesNo)
                                          << QString() << 0 << int(P::Answer::No);
    QTest::newRow("OK/Cancel escaped is Cancel") << int(P::Icon::Warning)
                                                 << int(P::Buttons::OkCancel) << QString() << 0
                                                 << int(P::Answer::Cancel);
}

void tst_Prompts::qtMessageBox()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(int, press);

    QString seenText, seenTitle;
    int seenIcon = -1;
    whenModal(this, [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        // A nonzero press clicks that standard button; zero sends Escape, which tests how a closed
        // box is answered.
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    // The dialog was armed above, so message() returns only after the lambda has clicked or
    // escaped.
    QtPrompts prompts;
    const auto answer = prompts.message(u"Please enter Keyword for search."_s,
                                        Prompts::Icon(icon), title, Prompts::Buttons(buttons));
    QTEST(int(answer), "answer");
    QCOMPARE(seenText, u"Please enter Keyword for search."_s);
    // An empty title row expects QtPrompts::defaultTitle() in place of the empty string.
    QCOMPARE(seenTitle, title.isEmpty() ? QtPrompts::defaultTitle() : title);
    // Maps each Prompts::Icon to the QMessageBox icon the box must show; for example, Critical
    // must appear as QMessageBox::Critical.
    const QMap<int, int> icons = {{int(Prompts::Icon::None), QMessageBox::NoIcon},
                                  {int(Prompts::Icon::Critical), QMessageBox::Critical},
                                  {int(Prompts::Icon::Warning), QMessageBox::Warning},
                                  {int(Prompts::Icon::Question), QMessageBox::Question}};
    QCOMPARE(seenIcon, icons.value(icon));
}

void tst_Prompts::qtInput_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed and accepted") << true << u"me@example.org"_s;
    // Accepting with nothing typed must give an engaged optional holding an empty string, which
    // differs from the cancelled row's nullopt.
    QTest::newRow("accepted empty") << true << QString();
    QTest::newRow("cancelled") << false << u"ignored@x.y"_s;
}

void tst_Prompts::qtInput()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QString seenTitle, seenLabel;
    whenModal(this, [&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        seenTitle = dialog->windowTitle();
        seenLabel = dialog->labelText();
        // Text is set even for the cancelled row, so that row proves a typed value is dropped on
        // reject.
        dialog->setTextValue(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    QtPrompts prompts;
    const auto answer =
        prompts.input(u"Email"_s, u"Please enter your email address for ftp downloads."_s, {});
    QCOMPARE(seenTitle, u"Email"_s);
    QCOMPARE(seenLabel, u"Please enter your email address for ftp downloads."_s);
    QCOMPARE(answer.has_value(), accept);
    if (accept)
        QCOMPARE(*answer, typed);
}

void tst_Prompts::qtOpenFileNameShowsPrograms()
{
    // A file dialog restores what an earlier run stored (history, view, last folder) from
    // Qt's own settings in the test's home: every run starts without them.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + u"/QtProject.conf"_s);
    // The files are created in a temporary folder so the listing holds exactly what this test
    // makes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // makeFile stops at the first failing step (open, write, set permissions) and then returns
    // false.
    const auto makeFile = [&](const QString &name, QFile::Permissions permissions) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0
            && file.setPermissions(permissions);
    };
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    // Only client is executable; notes.txt is plain and sub is a folder, giving three entries in
    // the folder.
    QVERIFY(makeFile(u"client"_s, readable | QFile::ExeOwner));
    QVERIFY(makeFile(u"notes.txt"_s, readable));
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));

    QStringList listed;
    whenModal(this, [&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // A failed check below leaves this function early: the dialog must close anyway,
        // or the test would wait for it forever.
        const auto close = qScopeGuard([w] {
            if (w->isVisible())
                static_cast<QDialog *>(w)->reject();
        });
        QVERIFY(dialog);
        QAbstractProxyModel *proxy = dialog->proxyModel();
        QVERIFY(proxy);
        auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
        QVERIFY(files);
        const QModelIndex folder = files->index(dir.path());
        // The folder is read on a thread of its own, which a loaded machine may delay.
        QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(folder), 3, 30000);
        // Rows are read under the proxy's index for the folder, so only entries that pass its
        // filter are collected.
        const QModelIndex shown = proxy->mapFromSource(folder);
        for (int row = 0; row < proxy->rowCount(shown); ++row)
            listed.append(proxy->index(row, 0, shown).data().toString());
        // The name typed, as a person would: selectFile() leaves the name box alone while it
        // has the focus, which depends on window activation the test does not control.
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        name->setText(u"client"_s);
        // The typed bare name must resolve to the full path inside the temporary folder.
        QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(u"client"_s)});
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    });
    QtPrompts prompts;
    // With this title and filter the expected listing is the executable and the folder, without
    // notes.txt.
    const QString chosen =
        prompts.openFileName(u"Select FTP Client"_s, dir.path(), u"FTP Client|*"_s);
    // The listing is sorted before comparison so the test does not depend on the proxy's row
    // order.
    listed.sort();
    QCOMPARE(listed, (QStringList {u"client"_s, u"sub"_s}));
    QCOMPARE(chosen, dir.filePath(u"client"_s));
}

void tst_Prompts::scriptedRecordsAndAnswers()
{
    // Each queue is consumed in call order by prompts of its kind: answers by message, inputs by
    // input, paths by the file prompts.
    ScriptedPrompts scripted;
    scripted.answers << Prompts::Answer::Yes << Prompts::Answer::Cancel;
    scripted.inputs << QString() << u"a@b.c"_s;
    scripted.paths << u"/tmp/out.txt"_s;
    // The calls go through the Prompts base reference, so the overriding methods are what is
    // exercised.
    Prompts &prompts = scripted;

    QCOMPARE(prompts.message(u"one"_s, Prompts::Icon::Question, u"T"_s, Prompts::Buttons::YesNo),
             Prompts::Answer::Yes);
    // The first queued input is an empty string, and it comes back as such instead of the default
    // "def".
    QCOMPARE(prompts.input(u"Email"_s, u"ask"_s, u"def"_s), std::optional<QString>(QString()));
    QCOMPARE(prompts.input(u"Email"_s, u"ask"_s, {}), std::optional<QString>(u"a@b.c"_s));
    // The inputs queue is empty by now, so this input call reads as cancelled.
    QCOMPARE(prompts.input(u"Email"_s, u"ask"_s, {}), std::nullopt);
    QCOMPARE(prompts.message(u"two"_s, Prompts::Icon::Critical, {}, Prompts::Buttons::OkCancel),
             Prompts::Answer::Cancel);
    QCOMPARE(prompts.saveFileName(u"Save"_s, u"/tmp"_s, u"Text (*.txt)"_s), u"/tmp/out.txt"_s);
    // folder() gets an empty string here, after the only queued path went to saveFileName.
    QCOMPARE(prompts.folder(u"Folder"_s, u"/tmp"_s), QString());

    QCOMPARE(scripted.messages(), (QStringList{u"one"_s, u"two"_s}));
    // All seven calls are recorded in call order, so index 4 is the second message, 5 the save
    // prompt and 6 the folder prompt; messages() lists only the message texts.
    QCOMPARE(scripted.shown.size(), 7);
    const auto &first = scripted.shown.at(0);
    QCOMPARE(first.kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(first.icon, Prompts::Icon::Question);
    QCOMPARE(first.title, u"T"_s);
    QCOMPARE(first.buttons, Prompts::Buttons::YesNo);
    const auto &input = scripted.shown.at(1);
    QCOMPARE(input.kind, ScriptedPrompts::Kind::Input);
    QCOMPARE(input.title, u"Email"_s);
    QCOMPARE(input.text, u"ask"_s);
    QCOMPARE(input.defaultText, u"def"_s);
    QCOMPARE(scripted.shown.at(4).icon, Prompts::Icon::Critical);
    QCOMPARE(scripted.shown.at(5).filter, u"Text (*.txt)"_s);
    QCOMPARE(scripted.shown.at(6).kind, ScriptedPrompts::Kind::Folder);
}

void tst_Prompts::scriptedClosedAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    // With nothing queued, an OK-only box answers Ok; boxes with Cancel answer Cancel, and Yes/No
    // answers No.
    QTest::newRow("OK box") << int(Prompts::Buttons::Ok) << int(Prompts::Answer::Ok);
    QTest::newRow("OK/Cancel") << int(Prompts::Buttons::OkCancel) << int(Prompts::Answer::Cancel);
    QTest::newRow("Yes/No") << int(Prompts::Buttons::YesNo) << int(Prompts::Answer::No);
    QTest::newRow("Yes/No/Cancel") << int(Prompts::Buttons::YesNoCancel)
                                   << int(Prompts::Answer::Cancel);
}

void tst_Prompts::scriptedClosedAnswers()
{
    // With nothing queued the scripted prompt answers as if the box was closed.
    QFETCH(int, buttons);
    ScriptedPrompts scripted;
    QTEST(int(scripted.message(u"x"_s, Prompts::Icon::None, {}, Prompts::Buttons(buttons))),
          "answer");
}

QTEST_MAIN(tst_Prompts)
#include "tst_prompts.moc"
