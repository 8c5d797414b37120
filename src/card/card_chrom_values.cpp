// Values taken from the chromatogram read last, and the name of the card's value kind.

#include "card/card_data_module.h"

QString TCardDataModule::GetConcName() const
{
    if (PaspData.ConcList.isEmpty() || PaspData.ConcIndex < 0)
        return {};
    const QStringList lines = PaspData.ConcList.split(QLatin1Char('\n'));
    if (PaspData.ConcIndex >= lines.size())
        return {};
    QString line = lines.at(PaspData.ConcIndex);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
