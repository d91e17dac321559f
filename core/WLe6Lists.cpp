/*
 * Builds the fixed lists of the type 6/11 form as function-local statics, each created on its
 * first call and then returned by reference. Two of them are derived from the type 10/15 lists,
 * the rest are written out.
 */
#include "core/WLe6Lists.h"

#include "core/WLe10Lists.h"

namespace WLe6Lists {

const QStringList& Msges()
{
    static const QStringList lines = WLe10Lists::Msges().mid(0, 10);
    return lines;
}

const QStringList& Desc()
{
    static const QStringList lines{"LAN=2", "Extern=5", "Tone Follower=14"};
    return lines;
}

const QString& DescRange()
{
    // Unlike the type 10/15 form's: '$' is in, '@' is not.
    static const QString range =
        QStringLiteral("' ','!','\"','#','&',''','(',')','*','+',',','-','.','/','$',[0-9],[A-Z]");
    return range;
}

const QStringList& CoProt()
{
    static const QStringList lines{"SIA=1", "Contact ID=3", "TWA Follow Me=4", "IP Protocol=5"};
    return lines;
}

const QStringList& Swinger()
{
    static const QStringList lines{"No Swinger=0", "1 Per Arm Period=1", "1 Per Hour=2", "1 Per Day=3", "1 Per Week=4"};
    return lines;
}

const QStringList& SwingerCP01()
{
    static const QStringList lines{"Disabled=0", "Once per Arm period=1", "Twice per Arm period=2"};
    return lines;
}

const QStringList& UsersFText()
{
    static const QStringList lines = [] {
        QStringList out = WLe10Lists::UsersFText();
        out[5] = QStringLiteral("User two-way audio=5");
        return out;
    }();
    return lines;
}

} // namespace WLe6Lists
