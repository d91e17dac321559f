#pragma once
// TDocState: the state of the open data as the main window keeps it, and the rule that decides
// whether closing or replacing that data must first ask about unsaved changes. Headless: the
// window owns one instance and reads and writes it; tests build one directly.

#include <QByteArray>
#include <QString>

class TData1;

struct TDocState {
    // A log-on succeeded during this run; never cleared.
    bool LoggedOn = false;
    // The open data came from an exported data file (CurrentFilePath).
    bool OpenedFromFile = false;
    // The open data is a template.
    bool TemplateMode = false;
    // The open data was converted to another version and not saved since.
    bool ConvertedUnsaved = false;

    QString LastFileIdentity;  // panel ID of the data file opened last
    QString CurrentFilePath;
    QByteArray FilePassCode;

    // Forgets the file the data came from (the data is closed).
    void ForgetFile()
    {
        OpenedFromFile = false;
        CurrentFilePath.clear();
        FilePassCode.clear();
    }
};

// What the unsaved-changes rule reads besides the state: the images' modified flags and what
// change tracking finds.
struct TUnsavedFacts {
    bool DataLoaded = false;
    bool ParDataModified = false;
    bool NamesModified = false;
    bool TempModified = false;
    bool CommentModified = false;  // the template comment was edited
    bool ImageChanged = false;     // ParData differs from the reference image
    bool MarkedItems = false;      // template: items are marked
};

// The facts as they stand in the data module; the comment's state comes from the window.
TUnsavedFacts UnsavedFactsOf(const TData1& data, bool commentModified);

// True when there are changes the user must be asked about before the data goes: something was
// modified, and it matters (data from a file; converted or changed uploaded data; a template
// with marked items).
bool ChangesCount(const TDocState& doc, const TUnsavedFacts& facts);

// What answering Yes does with the changes.
enum class KeepChanges {
    Save,      // save to the file (or template) the data came from
    SaveAs,    // save under a new name: converted data, or no panel to download to
    Download,  // download the changes of uploaded data to the panel
};
KeepChanges KeepChangesBy(const TDocState& doc, bool canDownload);

// The name the question shows: the file's base name without extension (at most 50 characters)
// for data from a file, otherwise the panel ID shown in the window.
QString UnsavedQuestionName(const TDocState& doc, const QString& panelId);

// What the window's title adds to its base while data is open: " - " + the panel ID (or
// "Unknown") + " (" + the model name + ")"; empty without data.
QString DataTitleSuffix(const TData1& data, const QString& panelId);
