// Vantor: starts the data module and opens the program's first window.
#include "app/DataModule.h"
#include "params/ParamMaps.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

namespace {

// Any level other than the three named constants shows as "Operator", including values outside the
// known levels.
QString levelName(int level)
{
    switch (level) {
    case ulSupervisor: return QStringLiteral("Supervisor");
    case ulTechnician: return QStringLiteral("Technician");
    case ulInstaller: return QStringLiteral("Installer");
    default: return QStringLiteral("Operator");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    try {
        // Everything from the data module onwards sits inside the try, so a std::exception from
        // any setup step ends in a critical message box and exit code 1.
        TData1 data;
        QApplication::setApplicationDisplayName(data.AppTitle);
        QObject maps;
        // `maps` is a local of this scope, so it lives through app.exec() below.
        CreateParamMaps(&maps, data);

        QMainWindow window;
        window.setObjectName(QStringLiteral("MainForm"));
        window.setWindowTitle(data.AppTitle);
        // The widget, layout and labels are created with new but parented to the window, which
        // deletes them when it goes out of scope.
        auto* central = new QWidget(&window);
        auto* form = new QFormLayout(central);
        form->addRow(QStringLiteral("Configuration file:"), new QLabel(data.Settings->FileName()));
        form->addRow(QStringLiteral("User level:"), new QLabel(levelName(data.UserLevel)));
        form->addRow(QStringLiteral("Internal mode:"), new QLabel(InternalMode ? "On" : "Off"));
        form->addRow(QStringLiteral("Edition:"), new QLabel(USEdition ? "US" : "Standard"));
        form->addRow(QStringLiteral("Parameter maps:"),
                     new QLabel(QStringLiteral("%1 rows for panel types 10 and 15, %2 for types 6 and 11")
                                    .arg(ParamWLe10->Rows().size())
                                    .arg(ParamWLess->Rows().size())));
        window.setCentralWidget(central);
        window.statusBar()->showMessage(QStringLiteral("No data open."));
        window.resize(640, 240);
        window.show();
        // The event loop runs inside the try, so data and window outlive it.
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Vantor"), QString::fromUtf8(error.what()));
        return 1;
    }
}
