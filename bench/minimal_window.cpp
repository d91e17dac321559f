// The baseline of the start-up benchmark: a Qt Widgets program that shows one empty window and
// ends as soon as it has been painted. With the argument "text" the window shows one label, so
// that the font database is loaded as in any window with text.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && QByteArray(argv[1]) == "text") window.setCentralWidget(new QLabel(QStringLiteral("Text")));
    window.resize(933, 537);
    window.show();
    QTimer::singleShot(0, &app, [&] {
        window.grab();  // painted once
        app.quit();
    });
    return app.exec();
}
