#pragma once
// The buttons of the tool windows' button rows. OK and Cancel carry texts 43 and 44 and the
// names the window layer relabels when the language changes.

#include <QDialogButtonBox>
#include <QString>

class QPushButton;

QPushButton* AddButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, const char* name);
QPushButton* AddOkButton(QDialogButtonBox* box);
QPushButton* AddCancelButton(QDialogButtonBox* box);
