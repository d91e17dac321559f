/*
 * A translation editor: a list of windows and a grid of default texts beside their alternative
 * texts, which are either shared texts or entries for one window. Prepare loads the language,
 * collects its texts, refills the window list and keeps the earlier choice if it is still there;
 * choosing a window rebuilds the grid. Edits go into the working copy m_working and reach the
 * language only when SaveChanges succeeds, on OK or on a Yes answer to the save question. The
 * m_filling flag makes the change handlers ignore what the code itself puts in. Ctrl+A writes
 * every collected text to a file.
 */
#include "translation/LangUtility.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/SaveFile.h"
#include "translation/Language.h"
#include "ui/MessageBoxes.h"
#include "ui/TableTabbing.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { MarkerColumn = 0, DefaultColumn = 1, AlternativeColumn = 2 };
// Holds the window text's key on each default-text item, which is what a window entry is saved
// under.
constexpr int KeyRole = Qt::UserRole + 1;
// Marks rows whose alternative text is this window's own entry rather than the shared text.
const QString WindowMarker = QStringLiteral("*");

} // namespace

TspeLang::TspeLang(TLanguage& language, QWidget* parent) : QDialog(parent), m_language(language)
{
    setObjectName(QStringLiteral("speLang"));
    setWindowTitle(QStringLiteral("Translation Utility"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(564, 200);
    resize(760, 480);

    auto* top = new QHBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("Display texts for:"), this);
    listLabel->setObjectName(QStringLiteral("DisplayLbl"));
    // "std": the list holds window names, which are not texts to translate.
    WindowList = new QComboBox(this);
    WindowList->setObjectName(QStringLiteral("stdWindow"));
    WindowList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    listLabel->setBuddy(WindowList);
    top->addWidget(listLabel);
    top->addWidget(WindowList, 1);

    Grid = new QTableWidget(0, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Default Texts"), QStringLiteral("Alternative Texts")});
    Grid->verticalHeader()->hide();
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key starts editing, but only alternative texts can be edited, since the default and
    // marker items lack the editable flag.
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    Grid->horizontalHeader()->setStretchLastSection(false);
    Grid->setWordWrap(false);
    LetTabLeaveTable(Grid);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("stdOKBtn"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("stdCancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the columns share the width
    connect(WindowList, &QComboBox::currentIndexChanged, this, &TspeLang::ChooseWindow);
    connect(Grid, &QTableWidget::cellChanged, this, &TspeLang::cellEdited);
    connect(OkButton, &QPushButton::clicked, this, &TspeLang::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TspeLang::reject);
    // The grid filter catches Ctrl+A; the viewport filter refits the columns on every resize.
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    // Covers Ctrl+A while the focus is outside the grid; inside it, the event filter takes the key
    // first, so the texts are written only once.
    auto* exportAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(exportAll, &QShortcut::activated, this, [this] { ExportAllTexts(); });

    // A Yes/No/Cancel question; mayClose acts on its answer.
    AskSave = [this] {
        return AskMsgOver(QStringLiteral("Do you want to save changes?"), MsgButtonsYesNoCancel | MsgTypeConfirmation, this,
                          windowTitle());
    };
}

bool TspeLang::Prepare()
{
    try {
        // Turns a failed load into the same error path as an exception from collecting, so both
        // show one message.
        if (!m_language.Load()) throw std::runtime_error("unusable language file");
        m_language.CollectAll();
    } catch (const std::exception&) {
        ShowMsg(QStringLiteral("Wrong Language Files."), MsgKind::Information);
        return false;
    }
    m_language.Apply(this, m_language.OtherLanguage());
    // Edits go to this copy; the language's own table changes only after a successful save.
    m_working = m_language.Table;
    m_changed = false;
    // Remembered by item data so the same window can be chosen again after the refill, or the
    // first entry if it is gone.
    const QString chosen = WindowList->currentData().toString();
    // Stops ChooseWindow while clearing and adding items fire currentIndexChanged.
    m_filling = true;
    WindowList->clear();
    for (const QString& line : m_language.Texts.windowListLines())
        WindowList->addItem(line.section(u'~', 0, 0), WindowOfListLine(line));
    m_filling = false;
    const int keep = WindowList->findData(chosen);
    WindowList->setCurrentIndex(keep < 0 ? 0 : keep);
    // Called directly because setCurrentIndex sends no signal when the index is the same as
    // before.
    ChooseWindow(WindowList->currentIndex());
    return true;
}

int TspeLang::Run()
{
    if (!Prepare()) return QDialog::Rejected;
    if (isMinimized()) showNormal();
    return exec();
}

void TspeLang::ChooseWindow(int index)
{
    // Index -1 comes from an empty or cleared list.
    if (m_filling || index < 0) return;
    m_window = WindowList->itemData(index).toString();
    fillGrid();
}

void TspeLang::fillGrid()
{
    // Keeps the cellChanged signals from setItem from counting as user edits.
    m_filling = true;
    Grid->setRowCount(0);
    auto addRow = [this](const QString& text, const QString& key, const QString& alternative, bool own) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        auto* marker = new QTableWidgetItem(own ? WindowMarker : QString());
        marker->setFlags(Qt::ItemIsEnabled);
        auto* source = new QTableWidgetItem(text);
        source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // default texts are not edited
        source->setData(KeyRole, key);
        source->setToolTip(text);
        auto* target = new QTableWidgetItem(alternative);
        target->setToolTip(alternative);
        Grid->setItem(row, MarkerColumn, marker);
        Grid->setItem(row, DefaultColumn, source);
        Grid->setItem(row, AlternativeColumn, target);
    };
    // An empty window name lists the shared texts: each distinct text with its shared alternative
    // and no marker.
    if (m_window.isEmpty()) {
        for (const QString& text : m_language.Texts.distinctTexts()) addRow(text, {}, m_working.commonAlternative(text), false);
    } else {
        for (const CollectedText& text : m_language.Texts.distinctWindowTexts(m_window)) {
            const QString own = m_working.windowEntry(m_window, text.key());
            // A window's own entry wins and gets the marker; without one, the shared alternative
            // is shown unmarked, for example an empty entry shows the shared text.
            addRow(text.line.text, text.key(), own.isEmpty() ? m_working.commonAlternative(text.line.text) : own, !own.isEmpty());
        }
    }
    m_filling = false;
}

void TspeLang::EditAlternative(int row, const QString& text)
{
    // Setting the text fires cellChanged, so this goes through cellEdited just as a user's edit
    // does.
    if (QTableWidgetItem* item = Grid->item(row, AlternativeColumn)) item->setText(text);
}

void TspeLang::cellEdited(int row, int column)
{
    // Ignores text put in by the code and changes in any column but the alternative one.
    if (m_filling || column != AlternativeColumn) return;
    const QString defaultText = Grid->item(row, DefaultColumn)->text();
    QString text = Grid->item(row, AlternativeColumn)->text();
    // A text is one line of the file.
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    m_changed = true;
    // Set because the setText calls below would otherwise start this handler again.
    m_filling = true;
    if (m_window.isEmpty()) {
        m_working.setCommonAlternative(defaultText, text);
    } else {
        const QString key = Grid->item(row, DefaultColumn)->data(KeyRole).toString();
        m_working.setWindowEntry(m_window, key, text);
        // Clearing a window entry removes its marker and shows the shared alternative in its
        // place.
        const bool own = !text.isEmpty();
        Grid->item(row, MarkerColumn)->setText(own ? WindowMarker : QString());
        if (!own) Grid->item(row, AlternativeColumn)->setText(m_working.commonAlternative(defaultText));
    }
    Grid->item(row, AlternativeColumn)->setToolTip(Grid->item(row, AlternativeColumn)->text());
    m_filling = false;
}

bool TspeLang::SaveChanges()
{
    QString problem;
    // If saving fails, the problem is shown and Table and m_changed stay as they were, so closing
    // still asks about the unsaved edits.
    if (!m_language.Save(m_language.ContentToSave(m_working), &problem)) {
        ShowMsg(problem, MsgKind::Error);
        return false;
    }
    m_language.Table = m_working;
    m_changed = false;
    return true;
}

QString TspeLang::ExportAllTexts()
{
    // The user's folder: the program folder of an installation cannot be written.
    const QString folder = m_language.FileToWrite().section(u'/', 0, -2);
    // The file goes into the folder of the file that is written; its name comes from
    // AppTextsFileName.
    const QString path = QDir(folder).filePath(AppTextsFileName);
    QString text;
    for (const QString& line : m_language.Texts.allTexts()) text += line + QStringLiteral("\r\n");
    QString error;
    // A failed mkpath leaves error empty, hence the "Cannot make" text; on failure the path
    // returned is empty.
    if (!QDir().mkpath(folder) || !WriteWholeFile(path, EncodeLangText(text), &error)) {
        ShowMsg(error.isEmpty() ? QStringLiteral("Cannot make %1").arg(folder) : error, MsgKind::Error);
        return {};
    }
    return path;
}

void TspeLang::afterChanges()
{
    // The other language shows the new texts at once.
    if (m_language.OtherLanguage()) m_language.SwitchAll(true, false);
}

bool TspeLang::mayClose()
{
    // Nothing edited: close without asking.
    if (!m_changed) return true;
    switch (AskSave()) {
    case AnswerYes:
        // A failed save keeps the window open.
        if (!SaveChanges()) return false;
        afterChanges();
        return true;
    case AnswerNo:
        // No throws the edits away by going back to the saved table.
        m_working = m_language.Table;
        m_changed = false;
        return true;
    default:
        // Cancel, or any other answer, keeps the window open.
        return false;
    }
}

void TspeLang::accept()
{
    if (m_changed) {
        // A failed save keeps the dialog open; with nothing changed, OK closes without saving.
        if (!SaveChanges()) return;
        afterChanges();
    }
    QDialog::accept();
}

void TspeLang::reject()
{
    if (mayClose()) QDialog::reject();
}

bool TspeLang::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) fitColumns();
    // ShortcutOverride is taken too, so no shortcut and no select-all of the table sees Ctrl+A
    // while the grid has the focus.
    if (watched == Grid && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Exactly Ctrl, so Ctrl+Shift+A does not match.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            // Only the KeyPress writes the file; the override event is just claimed.
            if (event->type() == QEvent::KeyPress) ExportAllTexts();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TspeLang::fitColumns()
{
    // The marker column is narrow; the two text columns share the rest of the visible width.
    Grid->horizontalHeader()->setMinimumSectionSize(0);
    Grid->setColumnWidth(MarkerColumn, 10);
    const int marker = Grid->columnWidth(MarkerColumn);
    // For example, a 610-pixel viewport gives (610 - 10) / 2 = 300 for each text column; very
    // narrow views keep 40.
    const int textWidth = std::max(40, (Grid->viewport()->width() - marker) / 2);
    Grid->setColumnWidth(DefaultColumn, textWidth);
    Grid->setColumnWidth(AlternativeColumn, textWidth);
}
