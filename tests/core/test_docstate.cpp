// The question about unsaved changes: when it is asked, what Yes does, which name it shows.
#include "core/DataModule.h"
#include "core/DocState.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The base name has a second dot, so the name asked about must drop only the last suffix ("North
// Site.v2").
TDocState fromFile()
{
    TDocState doc;
    doc.OpenedFromFile = true;
    doc.CurrentFilePath = QStringLiteral("/data/North Site.v2.srp");
    return doc;
}
// A default state has no file, template or conversion flags: data read from a panel.
TDocState uploaded() { return {}; }
TDocState templateData()
{
    TDocState doc;
    doc.TemplateMode = true;
    return doc;
}
TDocState converted()
{
    TDocState doc;
    doc.ConvertedUnsaved = true;
    return doc;
}

// Every fact set built here has DataLoaded true; the listed flags are set through member pointers
// and the rest stay false.
TUnsavedFacts facts(std::initializer_list<bool TUnsavedFacts::*> set)
{
    TUnsavedFacts f;
    f.DataLoaded = true;
    // A duplicate in the list only sets the same flag twice.
    for (bool TUnsavedFacts::*flag : set) f.*flag = true;
    return f;
}

} // namespace

// The rules depend on where the data came from. With nothing loaded it never asks. A file asks on
// ParData or Names edits but not scratch-image edits. Uploaded data asks only when ParData is
// edited and differs from the reference image. Converted data asks on any ParData edit. A template
// asks only when items are marked and the comment or scratch image changed.
TEST(UnsavedChanges, WhenTheQuestionIsAsked)
{
    using F = TUnsavedFacts;
    const struct {
        const char* name;
        TDocState doc;
        TUnsavedFacts facts;
        bool asks;
    } cases[] = {
        {"nothing open", fromFile(), TUnsavedFacts{false, true, true, true, true, true, true}, false},
        {"file, untouched", fromFile(), facts({}), false},
        {"file, image edited", fromFile(), facts({&F::ParDataModified}), true},
        {"file, identity edited", fromFile(), facts({&F::NamesModified}), true},
        {"file, scratch image only", fromFile(), facts({&F::TempModified, &F::ImageChanged}), false},
        {"uploaded, edited and different", uploaded(), facts({&F::ParDataModified, &F::ImageChanged}), true},
        {"uploaded, edited back to the reference", uploaded(), facts({&F::ParDataModified}), false},
        {"uploaded, identity edited", uploaded(), facts({&F::NamesModified, &F::ImageChanged}), false},
        {"converted, edited back to the reference", converted(), facts({&F::ParDataModified}), true},
        {"converted, not edited since", converted(), facts({&F::ImageChanged}), false},
        {"template, comment edited, nothing marked", templateData(), facts({&F::CommentModified, &F::ImageChanged}), false},
        {"template, comment edited, marks", templateData(), facts({&F::CommentModified, &F::MarkedItems}), true},
        {"template, scratch image edited, marks", templateData(), facts({&F::TempModified, &F::MarkedItems}), true},
        {"template, marks, nothing modified", templateData(), facts({&F::MarkedItems}), false},
    };
    // SCOPED_TRACE puts the case name in any failure message from the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangesCount(c.doc, c.facts), c.asks);
    }
}

// Yes saves a file or template in place. For uploaded data it downloads back to the panel if one
// is available, otherwise it asks for a file name; converted data always asks for a file name. The
// name asked about is the file's base name, or else the given panel text.
TEST(UnsavedChanges, WhatYesDoesAndTheNameAsked)
{
    const struct {
        const char* name;
        TDocState doc;
        bool canDownload;
        KeepChanges keep;
        QString asked;
    } cases[] = {
        {"file", fromFile(), true, KeepChanges::Save, "North Site.v2"},
        {"template", templateData(), true, KeepChanges::Save, "Site 42"},
        {"uploaded", uploaded(), true, KeepChanges::Download, "Site 42"},
        {"uploaded, no panel to download to", uploaded(), false, KeepChanges::SaveAs, "Site 42"},
        {"converted", converted(), true, KeepChanges::SaveAs, "Site 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepChangesBy(c.doc, c.canDownload), c.keep);
        EXPECT_EQ(UnsavedQuestionName(c.doc, QStringLiteral("Site 42")), c.asked);
    }
    // A 60-character base name is cut to its first 50 characters.
    TDocState longName = fromFile();
    longName.CurrentFilePath = QStringLiteral("/d/") + QString(60, u'n') + QStringLiteral(".srp");
    EXPECT_EQ(UnsavedQuestionName(longName, {}), QString(50, u'n'));
}

// UnsavedFactsOf sets ImageChanged by comparing the ParData buffer with ReferenceImage and copies
// the Modified flags. Its second argument shows up as CommentModified.
TEST(UnsavedChanges, FactsAreReadFromTheImages)
{
    // No settings file is needed, since only the images are read.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    data.DataLoaded = 1;
    data.ParData->allocateBuffer(16);
    data.ReferenceImage = QByteArray(16, '\0');
    EXPECT_FALSE(UnsavedFactsOf(data, false).ImageChanged);
    data.ParData->Buffer()[3] = 9;
    data.ParData->Modified = true;
    data.Names->Modified = true;
    // One changed byte against the all-zero reference of equal length makes ImageChanged true.
    const TUnsavedFacts changed = UnsavedFactsOf(data, true);
    EXPECT_TRUE(changed.DataLoaded && changed.ImageChanged && changed.ParDataModified && changed.NamesModified &&
                changed.CommentModified);
    EXPECT_FALSE(changed.TempModified);
    // Without a reference copy every image counts as changed.
    data.ReferenceImage.clear();
    // The buffer is back to all zeros, yet with no reference there is nothing to compare with, so
    // the image still counts as changed.
    data.ParData->Buffer()[3] = 0;
    EXPECT_TRUE(UnsavedFactsOf(data, false).ImageChanged);
}
