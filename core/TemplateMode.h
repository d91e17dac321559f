#pragma once
// Templates applied to parameter images, without windows: the window's template mode, and
// vantor-cli's template commands, take the same steps.
//
// Template data is one line per value: "offset=Base64" (bytes from the offset on) or
// "offset=value,mask" (the bits of mask at the offset take those of value), offsets and numbers
// in decimal.

#include <QByteArray>
#include <QList>
#include <QString>

class TData1;
class TParameter;
struct ParamMapSet;

// What applying the lines did: the lines written, and those skipped because their offset is not a
// number inside the image, their bytes would run past its end, or their value is not Base64.
struct TemplateApplied {
    int applied = 0;
    int skipped = 0;
};

// Writes the template lines into `image`. With `reference` (the same length as `image`) each
// written byte of a Base64 line is marked there as differing from the image (image byte + 1) and
// each written bit of a value line as the complement of the value's bit, so that change
// tracking sees exactly the template's items. Never writes outside either buffer.
TemplateApplied ApplyTemplateLines(QByteArray& image, QByteArray* reference, const QByteArray& data);

// Re-writes, item by item, the telephone numbers of the communication grid's first column and of
// the service, call-back and SMS centre boxes (read as text, written back), so that their stored
// form is in the image even where it was all zeros. For panel types 6, 10, 11 and 15.
void RewriteNumberParams(const ParamMapSet& maps, TData1& data);

// The image of a template: ParData becomes a zero-filled image, the number parameters are
// re-written, the reference becomes a copy of that empty image, and then the lines are applied
// and marked in the reference.
TemplateApplied ApplyTemplateToData(const ParamMapSet& maps, TData1& data, const QByteArray& templateData);

// The panel types a template may hold: 10, 11 and 15.
bool TemplatePanelType(unsigned type);
