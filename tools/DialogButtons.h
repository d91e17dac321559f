#pragma once
// The buttons of the tool windows' button rows. OK and Cancel carry texts 43 and 44 and the
// names the window layer relabels when the language changes.

#include <QDialogButtonBox>
#include <QString>

class QPushButton;

QPushButton* AddButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, const char* name);
// `name` is one the window layer relabels: "Ok"/"Cancel" or "stdOKBtn"/"stdCancelBtn".
QPushButton* AddOkButton(QDialogButtonBox* box, const char* name = "Ok");
QPushButton* AddCancelButton(QDialogButtonBox* box, const char* name = "Cancel");
