/*
 * Gives the dynamic form service a factory for each tool window, keyed by form name.
 */
#include "tools/ToolForms.h"

#include "core/DynForms.h"
#include "tools/AboutBox.h"
#include "tools/FolderDialogs.h"
#include "tools/HexConverter.h"
#include "tools/PasscodeDialog.h"
#include "tools/SensorDialogs.h"

void RegisterToolForms(DynFormService& forms)
{
    // Each factory builds a fresh window without a parent; these names are the ones callers such
    // as AskPasscode pass to the service.
    forms.registerForm(QStringLiteral("frmConvert"), [] { return new TfrmConvert; });
    forms.registerForm(QStringLiteral("frmImpCode"), [] { return new TfrmImpCode; });
    forms.registerForm(QStringLiteral("speAbout"), [] { return new TspeAbout; });
    forms.registerForm(QStringLiteral("frmExpTFile"), [] { return new TfrmExpTFile; });
    forms.registerForm(QStringLiteral("frmMagUniDet"), [] { return new TfrmMagUniDet; });
    forms.registerForm(QStringLiteral("frmFarlookSens"), [] { return new TfrmFarlookSens; });
}
