#pragma once

#include <QDialog>
#include <QString>

#include <chrono>

class HttpClient;
class Prompts;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SettingsStore;

// The product-updates window: offers to sign the user up for the maker's news. "&OK"
// (or Enter in the e-mail field) checks the two fields, stores the address and sends the
// sign-up to the maker's web server, waiting until the request has ended or the sign-up
// time-out has passed; the reply is not looked at. Every close of the window, however it
// comes about, is counted in EMR once per showing; a completed sign-up stores EMR 2
// before its close, so start-up offers the window while EMR is below 2.
//
// A close requested while the sign-up waits (frame, Escape) ends the wait early; the
// window then closes as after a completed request.
class frmEmail final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmEmail)

public:
    // Long enough for a slow server to take a one-line request, short enough that an
    // unreachable one does not hold up start-up for long: the user sees nothing of the
    // reply, and the HTTP client's own time-outs (30 s to connect, 60 s of silence) are
    // meant for downloads.
    static constexpr std::chrono::milliseconds kDefaultSignUpTimeout { 15000 };

    // `makerHost`: host and port of the maker's web server, such as "localhost:8470".
    // `proxyHost`/`proxyPort`: the live proxy; an empty host means no proxy.
    // The icon beside the text is the window icon it inherits when shown: the parent
    // window's, or else the application's (the main window's icon); none when neither is set.
    frmEmail(Prompts &prompts, SettingsStore &store, QString makerHost, QString proxyHost,
        int proxyPort, std::chrono::milliseconds signUpTimeout = kDefaultSignUpTimeout,
        QWidget *parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdOK_Click();
    void drawPicture();
    void setControlsEnabled(bool enabled);

    Prompts &m_prompts;
    SettingsStore &m_store;
    QString m_makerHost;
    QString m_proxyHost;
    int m_proxyPort;

    QLabel *m_picture;
    QLabel *m_imgIcon;
    QLineEdit *m_txtName;
    QLineEdit *m_txtEmail;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    HttpClient *m_http;
    QTimer *m_signUpTimer;

    bool m_signingUp = false;
    // Ends the sign-up's wait: set by the time-out or by a close request.
    bool m_stopWaiting = false;
    // Set when the window is shown, cleared when that showing's close is counted.
    bool m_closeToCount = false;
};
