#pragma once
// "New Template" (`TfrmTmplNew`): the panel model and the range of firmware versions of a new
// template, chosen in two parameter boxes over the dialog's own two-byte image `DInfo` (byte 0: the
// index of the version range, byte 1: the model code). The choices made when it closes are offered
// again by the next one of the run.

#include "core/TemplateMode.h"

#include <QDialog>

class QLabel;
class QWidget;
class QPushButton;
class TDataInfo;
class TParEdit;
class TParameter;

class TfrmTmplNew : public QDialog {
    Q_OBJECT
public:
    // `cpNames`: the model parameter (its lookup lists the model codes), bound to DInfo while the
    // dialog exists; `memory`: the choices kept for the run.
    TfrmTmplNew(TParameter& cpNames, TemplateDialogMemory& memory, QWidget* parent = nullptr);
    ~TfrmTmplNew() override;

    QLabel* Label2;
    TParEdit* CPTypes;  // the model, on the model parameter
    TParEdit* CPVers;   // the version range, on SwVer
    QPushButton* stdOKBtn;
    QPushButton* stdCancelBtn;
    TDataInfo* DInfo;
    TParameter* SwVer;

    // The model the model box shows (its list choice, even before it is written).
    int ModelCode() const;
    // After OK: the template's panel type and version (a range text such as "S3.03.05 - S3.04.99").
    unsigned PanelType = 0;
    QString PanelVersion;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CPTypesSetText();
    void fitHeight();
    void stdOKBtnClick();
    void commitBoxes();
    void detach();

    TParameter& m_cpNames;
    TemplateDialogMemory& m_memory;
    TDataInfo* m_cpNamesImage;  // the model parameter's own binding, restored on close
    int m_cpNamesAddress;
    bool m_markMode;
    bool m_attached = true;
    QWidget* m_buttons = nullptr;
};
