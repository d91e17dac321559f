#pragma once
// The two detector dialogs of the panel forms. The form binds the boxes' parameters and items
// before showing; showing re-reads every box. Both stay on top and are freed when closed.

#include <QDialog>

class QLabel;
class TParEdit;

class TfrmFarlookSens : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFarlookSens(QWidget* parent = nullptr);
    TParEdit* MwSens;
    TParEdit* PosSens;
    TParEdit* AmDet;

protected:
    void showEvent(QShowEvent* event) override;
};

class TfrmMagUniDet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMagUniDet(QWidget* parent = nullptr);
    TParEdit* Type;
    TParEdit* AddZone;  // the additional zone, a list of zones
    TParEdit* Pulses;
    TParEdit* InpProt;

    // Enables the zone list for types on lines 2 and 4, pulses and input protection above line 2.
    void applyTypeRules();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_pulsesLabel;
    QLabel* m_inpProtLabel;
};
