#pragma once
// The about box (speAbout): program name, version of the build, ownership notice and contacts.

#include <QDialog>

class TspeAbout : public QDialog {
    Q_OBJECT
public:
    explicit TspeAbout(QWidget* parent = nullptr);
    // "Version " and the first seven characters of the build's version, "US" in the US edition.
    static QString VersionText();
};
