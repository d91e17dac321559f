#pragma once
// The splash window shown while the program starts (outside internal mode): a borderless picture
// in the middle of the screen that stays up for a minimum time.

#include <QDeadlineTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>

class TspeLogoBMap : public QWidget {
    Q_OBJECT
public:
    // Shows "LogoImg.jpg" from `folder` when that file holds a picture (the window then moves to
    // the left edge 20), otherwise the built-in title card. The window is centred on the screen and
    // may close `minimumMs` after it is created.
    explicit TspeLogoBMap(int minimumMs, const QString& folder = QString());

    static constexpr int PictureWidth = 600;
    static constexpr int PictureHeight = 401;
    // The built-in title card, drawn for a device pixel ratio.
    static QPixmap BuiltInPicture(qreal devicePixelRatio = 1.0);

    const QPixmap& picture() const { return m_picture; }
    bool fromFile() const { return m_fromFile; }
    bool mayClose() const { return m_closeAt.hasExpired(); }
    qint64 remainingMs() const { return m_closeAt.remainingTime(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_fromFile = false;
    QDeadlineTimer m_closeAt;
};

// Creates the splash and paints it at once (pending events are processed); it may close
// `minimumMs` from now.
std::unique_ptr<TspeLogoBMap> ShowSplash(int minimumMs, const QString& folder = QString());

// Waits until the splash's minimum time has passed, processing events meanwhile, then destroys
// it. Does nothing without a splash.
void WaitAndCloseSplash(std::unique_ptr<TspeLogoBMap>& splash);
