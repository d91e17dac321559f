#pragma once
// TspeLang: the translation utility. Lists the collected texts of all windows ("Common
// Translation") or of one window, with their alternative texts; edits them, saves the language
// file, and writes the list of all texts ("AppTexts.txt", Ctrl+A).

#include "core/LangFile.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;
class TLanguage;

class TspeLang : public QDialog {
    Q_OBJECT
public:
    explicit TspeLang(TLanguage& language, QWidget* parent = nullptr);

    QComboBox* WindowList;
    QTableWidget* Grid;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // First use: reads the language file, collects the texts of every window and fills the window
    // list; later uses read the file again. Shows "Wrong Language Files." and returns false when
    // that fails (the utility is then not shown).
    bool Prepare();
    // Prepare, then the utility modally; returns the dialog result.
    int Run();

    // The grid for the window list's line `index` (0: the common translation).
    void ChooseWindow(int index);
    // Sets the alternative text of grid row `row` as an edit of the user would.
    void EditAlternative(int row, const QString& text);
    bool Changed() const { return m_changed; }
    // Builds and writes the language file from the working lists; false when it failed (shown).
    bool SaveChanges();
    // Writes every collected text, one per line, to "AppTexts.txt" in the user's folder; returns
    // its path, empty when it could not be written (shown).
    QString ExportAllTexts();
    // Where the question on closing with unsaved changes is asked; tests replace it. Returns
    // AnswerYes, AnswerNo or AnswerCancel.
    std::function<int()> AskSave;

    // OK saves and closes; Cancel (and Escape, and closing the window) asks about unsaved changes.
    void reject() override;
    void accept() override;

protected:
    // Ctrl+A in the grid exports the texts instead of selecting every cell.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    void fitColumns();
    void cellEdited(int row, int column);
    // True when the utility may close; saves or discards on the user's answer.
    bool mayClose();
    void afterChanges();

    TLanguage& m_language;
    LangTable m_working;
    QString m_window;  // the listed window's name; empty for the common translation
    bool m_changed = false;
    bool m_filling = false;
};
