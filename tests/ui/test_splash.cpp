// The splash window: its look, its placement, the picture from "LogoImg.jpg", and the wait for
// its minimum time.
#include "core/DataModule.h"
#include "ui/Splash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

// Geometry of the primary screen, which the splash is expected to be centred on.
QRect screenArea() { return QGuiApplication::primaryScreen()->geometry(); }

TEST(Splash, BuiltInCardIsCentredBorderlessAndCaptioned)
{
    QTemporaryDir empty;
    // An empty folder holds no LogoImg.jpg, so the built-in 600×401 card is shown.
    auto splash = ShowSplash(0, empty.path());
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->fromFile());
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("HV Vovavu Dorezevire"));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(600, 401));
    EXPECT_EQ(splash->geometry().center(), screenArea().center());

    // The card is drawn, not blank: many distinct colours, light text on a dark ground.
    const QImage shot = splash->grab().toImage();
    // SCREENSHOT_DIR comes from a macro defined outside this file. The folder is created first so
    // that the save can succeed.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/splash.png")));
    std::set<QRgb> colours;
    // Samples every seventh pixel in both directions. More than 200 distinct colours shows a drawn
    // picture, and a top-left grey below 60 shows a dark ground.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 200u);
    EXPECT_LT(qGray(shot.pixel(5, 5)), 60);
}

TEST(Splash, PictureFromLogoFileMovesTheWindowToTheLeft)
{
    QTemporaryDir folder;
    QImage logo(320, 200, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 40));
    ASSERT_TRUE(logo.save(folder.filePath(QStringLiteral("LogoImg.jpg")), "JPG"));

    // A loaded picture gives the window its own size, 320×200, with the left edge at x 20 and the
    // window centred vertically.
    TspeLogoBMap splash(0, folder.path());
    EXPECT_TRUE(splash.fromFile());
    EXPECT_EQ(splash.size(), QSize(320, 200));
    EXPECT_EQ(splash.x(), 20);
    EXPECT_EQ(splash.geometry().center().y(), screenArea().center().y());
}

TEST(Splash, UnreadableLogoFileFallsBackToTheBuiltInCard)
{
    QTemporaryDir folder;
    QFile bad(folder.filePath(QStringLiteral("LogoImg.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // These bytes are not an image, so loading fails and the card is used, placed away from x 20.
    bad.write("not a picture");
    bad.close();

    TspeLogoBMap splash(0, folder.path());
    EXPECT_FALSE(splash.fromFile());
    EXPECT_EQ(splash.size(), QSize(600, 401));
    EXPECT_NE(splash.x(), 20);
}

TEST(Splash, WaitLastsTheMinimumTimeAndProcessesEvents)
{
    QTemporaryDir empty;
    QElapsedTimer clock;
    clock.start();
    auto splash = ShowSplash(TData1::SplashMilliseconds, empty.path());
    bool eventRan = false;
    // Can fire only if the event loop runs during WaitAndCloseSplash.
    QTimer::singleShot(200, [&] { eventRan = true; });
    // Blocks until the minimum time since showing has passed, then closes the splash and empties
    // the pointer.
    WaitAndCloseSplash(splash);
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(splash);
    EXPECT_GE(elapsed, TData1::SplashMilliseconds);
    // The wait must not overrun the minimum by a second or more.
    EXPECT_LT(elapsed, TData1::SplashMilliseconds + 1000);
    EXPECT_TRUE(eventRan) << "events are processed while the splash waits";
}

TEST(Splash, WaitAfterTheMinimumTimeClosesAtOnce)
{
    QTemporaryDir empty;
    auto splash = ShowSplash(50, empty.path());
    // Waiting 80 ms past a 50 ms minimum leaves nothing to wait for, so the close must finish in
    // under 30 ms.
    QTest::qWait(80);
    QElapsedTimer clock;
    clock.start();
    WaitAndCloseSplash(splash);
    EXPECT_FALSE(splash);
    EXPECT_LT(clock.elapsed(), 30);

    std::unique_ptr<TspeLogoBMap> none;
    WaitAndCloseSplash(none);  // internal mode: no splash, nothing to wait for
    EXPECT_FALSE(none);
}

} // namespace
