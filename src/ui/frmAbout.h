#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

// The About window: the splash picture on white, "&Support" and "&OK", a fixed frame
// without close, minimise and maximise boxes, centred on the screen. It keeps one size,
// 5385 x 3345 twips: the frame cannot be dragged, and a size forced on it from outside
// is set back.
class frmAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // 5385 x 3345 twips at 15 twips per pixel.
    static constexpr QSize kSize { 359, 223 };

    explicit frmAbout(const QPixmap &picture, QWidget *parent = nullptr);

    // The picture as shown: scaled down, keeping its proportions, to fit above the buttons,
    // at the device pixel ratio of the window's screen. For a sharp result on a scaled
    // screen the given picture needs as many device pixels (Artwork::splashPicture(ratio)).
    QPixmap shownPicture() const;

Q_SIGNALS:
    // "&Support": the owner opens the maker's support page.
    void supportRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPicture();

    QPixmap m_given;
    QLabel *m_picture;
    QPushButton *m_cmdSupport;
    QPushButton *m_cmdOK;
};
