#pragma once
// The hexadecimal/decimal converter (frmConvert): a small tool window that stays on top.

#include <QWidget>

class QLineEdit;
class QPushButton;

class TfrmConvert : public QWidget {
    Q_OBJECT
public:
    explicit TfrmConvert(QWidget* parent = nullptr);

    QLineEdit* Hex;
    QLineEdit* Dec;
    QPushButton* ConvertBtn;
    QPushButton* CloseBtn;

    // Converts in the direction of the edit entered last.
    void convert();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void hexToDecimal();
    void decimalToHex();
    QLineEdit* m_lastEntered;
};
