/*
 * Keeps a fixed table of numbered forms, plus a factory and the created form for each number, and
 * runs every show, create or destroy request through the host. Numbers start at 1 in table order,
 * so form n is table entry n − 1, while m_slots and m_translated are indexed by n itself. A form
 * is built by its factory on the first request that needs it. Modal forms are deleted after every
 * request except create-only.
 */
#include "core/DynForms.h"

namespace {

constexpr int AboutBox = 3;
constexpr int VersionTenForm = 31;

} // namespace

const std::array<DynFormInfo, DynFormCount>& DynFormTable()
{
    using K = DynFormKind;
    static const std::array<DynFormInfo, DynFormCount> table{{
        {1, "frmWLConvert", K::Modal},    {2, "frmConvert", K::Modeless},   {3, "speAbout", K::Modal},
        {4, "repComp", K::Absent},        {5, "frmDelLib", K::Absent},      {6, "frmExpTFile", K::Modal},
        {7, "panCorvel_2", K::Absent},    {8, "repParVal", K::Absent},      {9, "repHexVal", K::Absent},
        {10, "panSylphen", K::Absent},    {11, "frmImpCode", K::Modal},     {12, "repLogList", K::Modal},
        {13, "lgvCorvel_2", K::Absent},   {14, "frmMove", K::Absent},       {15, "frmNewFile", K::Absent},
        {16, "frmNewLib", K::Absent},     {17, "frmRenameLi", K::Absent},   {18, "frmRename", K::Absent},
        {19, "frmSaveAs", K::Absent},     {20, "frmCompare", K::Modal},     {21, "panDravo_3", K::Absent},
        {22, "monSylphen", K::Absent},    {23, "monCorvel_2", K::Absent},   {24, "panPirel_4", K::Absent},
        {25, "panWLess_6", K::Modeless},  {26, "monWLess_6", K::Modeless},  {27, "repWLess", K::Modal},
        {28, "lgvWLess_6", K::Modeless},  {29, "repCompWL", K::Modal},      {30, "repTempl", K::Modal},
        {31, "panWLess_10", K::Modeless}, {32, "frmTmplNew", K::Modal},     {33, "frmAddCPID", K::Modal},
        {34, "frmMagUniDet", K::Modal},   {35, "frmFarlookSens", K::Modal},
    }};
    return table;
}

QStringList DynFormRegistryLines()
{
    QStringList lines;
    for (const DynFormInfo& info : DynFormTable())
        lines << QStringLiteral("%1=%2").arg(QLatin1String(info.name)).arg(info.number);
    // One "name=number" line per form, then an "All=" line with the count.
    lines << QStringLiteral("All=%1").arg(DynFormCount);
    return lines;
}

EDynFormError::EDynFormError(int number)
    : std::runtime_error("Form " + std::to_string(number) + " is not Exists.")
{
}

DynFormService::DynFormService() = default;

DynFormService::~DynFormService()
{
    // A slot never created or already cleared yields null, and deleting null does nothing.
    for (Slot& slot : m_slots) delete slot.form.data();
}

int DynFormService::numberOf(const QString& name) const
{
    for (const DynFormInfo& info : DynFormTable())
        if (name == QLatin1String(info.name)) return info.number;
    // 0 means an unknown name, because numbers start at 1.
    return 0;
}

void DynFormService::registerForm(const QString& name, Factory factory)
{
    // Unknown names are ignored; registering the same name again replaces its factory.
    if (const int number = numberOf(name)) m_slots[size_t(number)].factory = std::move(factory);
}

QObject* DynFormService::form(const QString& name) const
{
    const int number = numberOf(name);
    return number ? m_slots[size_t(number)].form.data() : nullptr;
}

void DynFormService::setTranslated(int number, bool translated)
{
    // Numbers outside 0 to DynFormCount are ignored.
    if (number >= 0 && number <= DynFormCount) m_translated[size_t(number)] = translated;
}

bool DynFormService::isTranslated(int number) const
{
    return number >= 0 && number <= DynFormCount && m_translated[size_t(number)];
}

int DynFormService::ShowDynForm(const QString& name, int mode)
{
    if (name == QLatin1String("All")) {
        // "All" acts only with CreateOnly. It creates every present form and skips absent ones
        // instead of throwing.
        if (mode != CreateOnly) return 0;
        for (int number = 1; number <= DynFormCount; ++number) handle(number, mode, true);
        return 0;
    }
    const int number = numberOf(name);
    return number ? handle(number, mode, false) : 0;
}

int DynFormService::handle(int number, int mode, bool all)
{
    const DynFormInfo& info = DynFormTable()[size_t(number - 1)];
    Slot& slot = m_slots[size_t(number)];
    // A form is present only when the table does not mark it Absent and a factory is registered; a
    // single request for a missing form throws EDynFormError.
    const bool present = info.kind != DynFormKind::Absent && slot.factory;
    if (!present) {
        if (!all) throw EDynFormError(number);
        return 0;
    }
    // Destroy never creates a form, and the about box is created only to be shown; without a form
    // the request returns 0.
    if (!slot.form && mode != Destroy && (number != AboutBox || mode == ShowForm)) slot.form = slot.factory();
    QObject* form = slot.form;
    if (!form) return 0;

    try {
        // A failing translation setup is reported through the host, and handling goes on.
        m_host->prepareTranslation(form);
    } catch (const std::exception& error) {
        m_host->showError(error);
    }
    // The other language is applied unless destroying; form 31 gets it only when marked
    // translated.
    if (mode != Destroy &&
        ((m_host->otherLanguageChosen() && number != VersionTenForm) || isTranslated(number)))
        m_host->switchToOtherLanguage(form);
    m_host->setHelpContext(form, 1);

    int result = 0;
    // The modal result is returned. The form is deleted unless the request was CreateOnly, so a
    // shown modal form is built anew the next time it is needed.
    if (info.kind == DynFormKind::Modal) {
        if (mode == ShowForm) {
            result = m_host->showModal(form);
            m_host->processEvents();
        }
        if (mode != CreateOnly) {
            delete form;
            slot.form.clear();
        }
        return result;
    }
    // Modeless forms stay alive after showing and only Destroy deletes them; every other request
    // also applies the program font.
    if (mode == ShowForm) m_host->showModeless(form);
    if (mode == Destroy) {
        delete form;
        slot.form.clear();
        return 0;
    }
    m_host->applyProgramFont(form);
    return 0;
}
