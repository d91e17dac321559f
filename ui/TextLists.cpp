#include "ui/TextLists.h"

#include "params/Parameter.h"

// Each line pairs a text with its position, for example {"Yes", "No"} becomes "Yes=0" and "No=1".
TParameter* AddTextList(QObject* owner, const QString& name, const QStringList& texts)
{
    auto* list = new TParameter(owner, name);
    QStringList lines;
    for (int i = 0; i < texts.size(); ++i) lines << texts[i] + u'=' + QString::number(i);
    list->SetLookUpList(lines);
    return list;
}

QString TextListLine(const TParameter* list, int line)
{
    const QString text = list ? list->LookUpList().value(line) : QString();
    // Cutting at the last '=' keeps any '=' inside the text: "a=b=1" gives "a=b".
    return text.left(text.lastIndexOf(u'=')).trimmed();
}

QString TextListLine(const QObject* owner, const QString& name, int line)
{
    return TextListLine(owner->findChild<TParameter*>(name, Qt::FindDirectChildrenOnly), line);
}
