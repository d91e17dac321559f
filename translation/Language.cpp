#include "translation/Language.h"

#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/SaveFile.h"
#include "core/ValueAcceptance.h"
#include "reports/PreviewWindow.h"
#include "translation/WidgetTexts.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QWidget>

namespace {

const QString WrongLanguageFiles = QStringLiteral("Wrong Language Files.");
const char* const CollectedProperty = "translationCollected";
// Whether a window's texts were last set to the other language.
const char* const OtherLanguageProperty = "translationOtherLanguage";
const QString MessageTablePrefix = QStringLiteral("NS");
const QString ParEditTablePrefix = QStringLiteral("NPS");
const QString NoticeTablePrefix = QStringLiteral("LNS");

// The notice of a switch of every window: its caption, and its text towards the other language
// and towards English. Offered for translation with the main window's texts.
QStringList noticeTexts()
{
    return {QStringLiteral("Language"), QStringLiteral("Setting Alternative Strings. Wait..."),
            QStringLiteral("Setting Default Strings. Wait...")};
}

QStringList englishMessageTexts()
{
    QStringList texts;
    for (int i = 0; i < MessageTextCount; ++i) texts << EnglishMessageText(i);
    return texts;
}

// Windows of the program by their kind of name; other top-level widgets (menus, hint and
// tool-tip windows, Qt's own boxes) are not translated as windows.
bool isProgramWindow(const QWidget* widget)
{
    if (qobject_cast<const QMenu*>(widget)) return false;
    const QString name = widget->objectName();
    if (name == MainWindowName) return true;
    for (const char* prefix : {"frm", "spe", "rep", "lgv", "mon", "pan"})
        if (name.startsWith(QLatin1String(prefix))) return true;
    return false;
}

} // namespace

TLanguage::TLanguage(TData1& data, QWidget* mainWindow) : m_data(data), m_mainWindow(mainWindow)
{
    Reference.read(QDir(m_data.DataFolder).filePath(EnglishReferenceFileName));
    QApplication::instance()->installEventFilter(this);
    SetReportTranslator([this](const ReportDocument& document) { return TranslateReport(document); });
}

TLanguage::~TLanguage() { SetReportTranslator({}); }

namespace {

const QString ReportLabelPrefix = QStringLiteral("QRLabel");

// The labels of a report in a fixed order: caption, page header, title, the title band's labels,
// the column headings.
QStringList reportLabels(const ReportDocument& document)
{
    QStringList labels{document.caption, document.pageHeader, document.title};
    for (const auto& field : document.fields) labels << field.first;
    return labels + document.columns;
}

ReportDocument withReportLabels(ReportDocument document, const QStringList& labels)
{
    document.caption = labels.value(0);
    document.pageHeader = labels.value(1);
    document.title = labels.value(2);
    qsizetype i = 3;
    for (auto& field : document.fields) field.first = labels.value(i++);
    for (QString& column : document.columns) column = labels.value(i++);
    return document;
}

// Empty reports of each kind, for their labels.
QList<ReportDocument> sampleReports()
{
    return {ParameterListReport({}, ReportModelMark, {}, {}), TemplateListReport({}, {}, {}, {}, {}),
            ComparisonReport({}, {}, {}, {}, {}), LogListReport({}, {}, ReportModelMark, {}, {}, {})};
}

} // namespace

ReportDocument TLanguage::TranslateReport(const ReportDocument& document) const
{
    if (!m_other || document.form.isEmpty()) return document;
    // The caption is looked up with the model's name as the labels were collected, "WLess".
    ReportDocument generic = document;
    const bool namesModel = !document.model.isEmpty() && document.model != ReportModelMark;
    if (namesModel) generic.caption.replace(document.model, ReportModelMark);
    ReportDocument translated =
        withReportLabels(document, TranslatedMessageTable(document.form, ReportLabelPrefix, reportLabels(generic), &Table));
    if (namesModel) translated.caption.replace(ReportModelMark, document.model);
    // A page header that is the caption and more (the log list's upload time) follows the caption.
    if (!document.caption.isEmpty() && document.pageHeader.startsWith(document.caption) && document.pageHeader != document.caption)
        translated.pageHeader = translated.caption + document.pageHeader.mid(document.caption.size());
    // Group headings are the titles of the form's groups, translated as the form shows them.
    for (ReportRow& row : translated.rows) {
        if (!row.heading || row.cells.isEmpty()) continue;
        const QString heading = row.cells[0].trimmed();
        const QString alternative = Table.commonAlternative(heading);
        if (!heading.isEmpty() && !alternative.isEmpty()) row.cells[0].replace(heading, alternative);
    }
    return translated;
}

QString TLanguage::FileToRead() const { return LangFileToRead(m_data.UserFolder, m_data.DataFolder); }

QString TLanguage::FileToWrite() const { return LangFileToWrite(m_data.UserFolder); }

bool TLanguage::Load(QString* problem)
{
    const LangReadResult read = ReadLangFile(FileToRead());
    if (!read.content) {
        if (problem) *problem = read.problem;
        return false;
    }
    Table.load(*read.content);
    return true;
}

bool TLanguage::Save(const LangFileContent& content, QString* problem)
{
    QString error;
    if (!QDir().mkpath(m_data.UserFolder) || !WriteWholeFile(FileToWrite(), SerializeLangFile(content), &error)) {
        if (problem) *problem = error.isEmpty() ? QStringLiteral("cannot make %1").arg(m_data.UserFolder) : error;
        return false;
    }
    return true;
}

LangFileContent TLanguage::ContentToSave(const LangTable& table) const
{
    // What this session collected depends on the user, the mode and the windows opened: only the
    // reference of every window's texts can tell that a text is gone from the program.
    if (Reference.isEmpty()) return table.content();
    return table.content(Reference.texts() + Texts.textSet());
}

void TLanguage::Collect(QWidget* window)
{
    if (!window || window->objectName().isEmpty() || window->property(CollectedProperty).toBool()) return;
    window->setProperty(CollectedProperty, true);
    CollectedWindow collected = CollectWindowTexts(window);
    if (window == m_mainWindow) {
        collected.texts += MessageTableTexts(MessageTablePrefix, QStringLiteral("NoteStrings"), englishMessageTexts());
        collected.texts += MessageTableTexts(ParEditTablePrefix, QStringLiteral("NotePStrings"), DefaultParEditMsgs());
        collected.texts += MessageTableTexts(NoticeTablePrefix, QStringLiteral("NoteStrings"), noticeTexts());
    }
    Texts.add(collected);
}

void TLanguage::CollectAll()
{
    if (m_allCollected) return;
    Collect(m_mainWindow);
    DynFormService& forms = m_data.DynFormServ();
    QList<int> openBefore;
    for (const DynFormInfo& info : DynFormTable())
        if (forms.form(QLatin1String(info.name))) openBefore << info.number;
    forms.ShowDynForm(QStringLiteral("All"), DynFormService::CreateOnly);
    for (const DynFormInfo& info : DynFormTable()) {
        const QString name = QLatin1String(info.name);
        auto* window = qobject_cast<QWidget*>(forms.form(name));
        if (!window) continue;
        Collect(window);
        if (!openBefore.contains(info.number)) forms.ShowDynForm(name, DynFormService::Destroy);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isProgramWindow(window)) Collect(window);
    for (const ReportDocument& report : sampleReports())
        Texts.add({report.form, report.caption, MessageTableTexts(ReportLabelPrefix, QStringLiteral("TQRLabel"), reportLabels(report))});
    // The print preview is made for each report shown; one is made here for its texts.
    TfrmPreview preview(sampleReports().constFirst());
    Collect(&preview);
    m_allCollected = true;
}

void TLanguage::Apply(QWidget* window, bool other)
{
    if (!window) return;
    Collect(window);
    const CollectedWindow* defaults = Texts.window(window->objectName());
    if (!defaults) return;
    ApplyWindowTexts(window, *defaults, Table, other);
    // Standard buttons (OK, Cancel, Yes, No, Close) read the message table, as on activation.
    CaptionStandardButtons(window);
    // Grids show their new headings; the boxes' range hints follow the message table's words.
    for (TParamGrid* grid : window->findChildren<TParamGrid*>())
        if (!grid->ColParams.empty()) grid->SetText();
    for (TParEdit* box : window->findChildren<TParEdit*>()) box->SetHint(box->Hint());
    if (const int number = m_data.DynFormServ().numberOf(window->objectName()))
        m_data.DynFormServ().setTranslated(number, other);
    window->setProperty(OtherLanguageProperty, other);
}

bool TLanguage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && isProgramWindow(window) && window->property(OtherLanguageProperty).toBool() != m_other) {
            try {
                Apply(window, m_other);
            } catch (const std::exception& error) {
                ShowException(error);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TLanguage::applyMessageTables()
{
    const LangTable* table = m_other ? &Table : nullptr;
    const QStringList messages = TranslatedMessageTable(MainWindowName, MessageTablePrefix, englishMessageTexts(), table);
    for (int i = 0; i < MessageTextCount && i < messages.size(); ++i) MessageTexts[size_t(i)] = messages[i];
    LanguageParEditMsgs = TranslatedMessageTable(MainWindowName, ParEditTablePrefix, DefaultParEditMsgs(), table);
    ParEditMsgs = LanguageParEditMsgs;
}

QList<QWidget*> TLanguage::openWindows() const
{
    QList<QWidget*> windows;
    if (m_mainWindow) windows << m_mainWindow;
    for (const DynFormInfo& info : DynFormTable())
        if (auto* window = qobject_cast<QWidget*>(m_data.DynFormServ().form(QLatin1String(info.name))))
            if (!windows.contains(window)) windows << window;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isProgramWindow(window) && !windows.contains(window)) windows << window;
    return windows;
}

bool TLanguage::SwitchAll(bool other, bool notice)
{
    // A file that cannot be used never blocks the way back to English.
    if (!Load() && other) {
        ShowMsg(WrongLanguageFiles, MsgKind::Information);
        return false;
    }
    m_other = other;
    if (notice && ShowNotice) {
        // In the language being chosen.
        const QStringList texts = TranslatedMessageTable(MainWindowName, NoticeTablePrefix, noticeTexts(), other ? &Table : nullptr);
        ShowNotice(texts.value(0), texts.value(other ? 1 : 2));
    }
    applyMessageTables();
    for (QWidget* window : openWindows()) {
        try {
            Apply(window, other);
        } catch (const std::exception& error) {
            ShowException(error);
            break;
        }
    }
    // Windows created later follow the choice.
    for (const DynFormInfo& info : DynFormTable()) m_data.DynFormServ().setTranslated(info.number, other);
    if (notice && ShowNotice) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < NoticeMilliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (HideNotice) HideNotice();
    }
    return true;
}

// ---- TranslatingFormHost

void TranslatingFormHost::prepareTranslation(QObject* form)
{
    if (m_language) m_language->Collect(qobject_cast<QWidget*>(form));
}

bool TranslatingFormHost::otherLanguageChosen() const { return m_language && m_language->OtherLanguage(); }

void TranslatingFormHost::switchToOtherLanguage(QObject* form)
{
    if (m_language) m_language->Apply(qobject_cast<QWidget*>(form), true);
}
