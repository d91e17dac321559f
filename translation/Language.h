#pragma once
// The interface language of the running program: the language file's tables, the collected
// default texts of every window, and the switch between the English and the other language for
// all windows or one. The dynamic-form service hands every new window to it (TranslatingFormHost),
// so a window created later is collected and, with the other language chosen, translated at once.
// Interface thread only.

#include "core/InterfaceTexts.h"
#include "core/LangFile.h"
#include "core/ReportDocument.h"
#include "ui/AppUi.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TData1;
class QWidget;

class TLanguage : public QObject {
    Q_OBJECT
public:
    // Reports previewed and printed take their labels in the chosen language while it lives.
    TLanguage(TData1& data, QWidget* mainWindow);
    ~TLanguage() override;

    // ---- State
    bool OtherLanguage() const { return m_other; }
    LangTable Table;        // the language file as last read or saved
    InterfaceTexts Texts;   // every collected window's default texts
    // The English texts of every window, as installed with the program (empty when it is not).
    EnglishReference Reference;
    // How long the notification stays after a switch of all windows (tests shorten it).
    int NoticeMilliseconds = 1000;
    // The notification window; unset: no notice is shown.
    std::function<void(const QString& caption, const QString& text)> ShowNotice;
    std::function<void()> HideNotice;

    // ---- Files
    // The file read (the user's copy first, then the shipped one; empty when there is none) and
    // the one written (the user's).
    QString FileToRead() const;
    QString FileToWrite() const;
    // Reads the language file into Table. False (with the reason) when it cannot be used; Table
    // is then left as it was.
    bool Load(QString* problem = nullptr);
    // Writes `content` to the user's file. False with the reason when it cannot be written.
    bool Save(const LangFileContent& content, QString* problem = nullptr);
    // The file to save from `table`: every pair it holds; with the English reference installed,
    // without the common texts the program no longer has (neither in the reference nor collected).
    LangFileContent ContentToSave(const LangTable& table) const;

    // ---- Collecting
    // Adds the texts of `window` once per window instance (a window collected before keeps the
    // defaults it had then). The main window also gives the two message tables.
    void Collect(QWidget* window);
    // Creates every window the dynamic-form service can create, collects them and destroys the
    // ones that were not open before; the main window too. Done once.
    void CollectAll();
    bool AllCollected() const { return m_allCollected; }

    // ---- Reports
    // A report's labels (caption, title, title-band labels, column headings) in the chosen language.
    ReportDocument TranslateReport(const ReportDocument& document) const;

    // ---- Switching
    // Sets the texts of `window` in the given language.
    void Apply(QWidget* window, bool other);
    // The language switch for all windows: reloads the file, sets every open window, the message
    // tables and the later windows' translation flags; with `notice` the notification window says
    // so for a moment. False (after showing the error) when the file cannot be used.
    bool SwitchAll(bool other, bool notice);

protected:
    // A window shown in another language than the chosen one is set to it first: windows made
    // before the choice was applied, and windows made outside the dynamic-form service.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> openWindows() const;
    void applyMessageTables();

    TData1& m_data;
    QPointer<QWidget> m_mainWindow;
    bool m_other = false;
    bool m_allCollected = false;
};

// The dynamic-form host with translation: new windows are collected and, in the other language,
// translated before they are shown.
class TranslatingFormHost : public WidgetFormHost {
public:
    void setLanguage(TLanguage* language) { m_language = language; }
    void prepareTranslation(QObject* form) override;
    bool otherLanguageChosen() const override;
    void switchToOtherLanguage(QObject* form) override;

private:
    QPointer<TLanguage> m_language;
};
