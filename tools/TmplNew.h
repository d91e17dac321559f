#pragma once
// "New Template" (`TfrmTmplNew`): the panel model and the range of firmware versions of a new
// template. The choices made when it closes are offered again by the next one of the run.

#include "core/TemplateMode.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TParameter;

class TfrmTmplNew : public QDialog {
    Q_OBJECT
public:
    // `models`: the model lookup (name=code lines); `memory`: the choices kept for the run.
    TfrmTmplNew(const QStringList& models, TemplateDialogMemory& memory, QWidget* parent = nullptr);

    QLabel* Label2;
    QComboBox* CPTypes;  // the model
    QComboBox* CPVers;   // the version range
    QPushButton* stdOKBtn;
    QPushButton* stdCancelBtn;

    int ModelCode() const;
    // After OK: the template's panel type and version (a range text such as "S3.03.05 - S3.04.99").
    unsigned PanelType = 0;
    QString PanelVersion;

    void done(int result) override;

private:
    void CPTypesSetText();
    void stdOKBtnClick();

    TemplateDialogMemory& m_memory;
    int m_pendingVersionIndex;  // the remembered range, for the first list built only
};
