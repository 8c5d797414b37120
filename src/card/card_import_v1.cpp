// Import of the earlier binary card file (*.crd): a fixed little-endian part of 2544 bytes
// (40 subgroup records and the card fields) followed by text lines with the chromatogram file
// names. Everything is checked before the card changes, so a refused file leaves it as it was.

#include "card/card_data_module.h"
#include "card/card_file_io.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <optional>

namespace {

constexpr qsizetype kBinarySize = 2544;
constexpr int kOldMaxSubGroups = 40;
constexpr int kRecordSize = 56;
constexpr int kExcludeOffset = 48;
constexpr int kCardTypeOffset = 2240;
constexpr int kSubGroupCountOffset = 2244;
constexpr int kMeasureCountOffset = 2248;
constexpr int kStandartYesOffset = 2252;
constexpr int kStandartXOffset = 2256;
constexpr int kStandartROffset = 2264;
constexpr int kStandartSOffset = 2272;
constexpr int kRInPercentOffset = 2280;
// File names: six blocks of 40 lines; a shorter list is padded up to 246 lines.
constexpr int kNameLines = 240;
constexpr int kPaddedLines = 246;
// The largest real old file is some tens of kilobytes.
constexpr qint64 kMaxOldFileSize = 64LL * 1024 * 1024;

const QString kNoName = QStringLiteral("не задан");

qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

double doubleAt(const QByteArray &bytes, qsizetype offset)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(bytes.constData() + offset));
}

bool boolAt(const QByteArray &bytes, qsizetype offset)
{
    return bytes.at(offset) != 0;
}

// The text part in the encoding its byte order mark names, else in Windows-1251.
QString decodeText(QByteArrayView bytes)
{
    if (const std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom); // drops the byte order mark
        return decoder.decode(bytes);
    }
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// Lines split at CR, LF or CR LF; a final line break does not start another line. Stops after
// maxLines + 1 lines: beyond that only "more than maxLines" matters.
QStringList splitLines(const QString &text, int maxLines)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && lines.size() <= maxLines) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < size && lines.size() <= maxLines)
        lines.append(text.mid(start));
    return lines;
}

QString importMessage(const QString &fileName, const QString &reason)
{
    QString head = QStringLiteral("Ошибка при импорте файла карты");
    if (!fileName.isEmpty())
        head += QLatin1Char(' ') + fileName;
    return head + QLatin1Char('\n') + reason;
}

// Checks the whole file, then fills the card; the reason of a refusal otherwise.
std::optional<QString> importOldCard(TCardDataModule &card, const QByteArray &bytes)
{
    if (bytes.size() < kBinarySize) {
        return QStringLiteral("Файл короче %1 байт (%2 байт): это не карта старого формата.")
            .arg(kBinarySize)
            .arg(bytes.size());
    }
    const qint32 storedType = int32At(bytes, kCardTypeOffset);
    const qint32 count = int32At(bytes, kSubGroupCountOffset);
    const qint32 measures = int32At(bytes, kMeasureCountOffset);
    if (count < 0 || count > kOldMaxSubGroups) {
        return QStringLiteral("Число подгрупп %1 вне допустимых пределов (0 … %2).")
            .arg(count)
            .arg(kOldMaxSubGroups);
    }
    if (measures < 0 || measures > MaxMeasures) {
        return QStringLiteral("Число измерений в подгруппе %1 вне допустимых пределов (0 … %2).")
            .arg(measures)
            .arg(MaxMeasures);
    }
    const double standartX = doubleAt(bytes, kStandartXOffset);
    const double standartR = doubleAt(bytes, kStandartROffset);
    const double standartS = doubleAt(bytes, kStandartSOffset);
    if (!std::isfinite(standartX) || !std::isfinite(standartR) || !std::isfinite(standartS))
        return QStringLiteral("Стандартные значения карты не являются числами.");
    for (int i = 1; i <= count; ++i) {
        for (int j = 1; j <= measures; ++j) {
            if (!std::isfinite(doubleAt(bytes, kRecordSize * (i - 1) + 8 * (j - 1)))) {
                return QStringLiteral("Значение %1 подгруппы %2 не является числом.").arg(j).arg(i);
            }
        }
    }

    QStringList names =
        splitLines(decodeText(QByteArrayView(bytes).sliced(kBinarySize)), kNameLines);
    if (names.size() <= kNameLines) {
        while (names.size() < kPaddedLines)
            names.append(kNoName);
    }

    // An imported card is a new card: nothing of the card open before stays with it.
    const TCardType typeBefore = card.SourceData.CardType;
    card.ResetCard();
    TMeasure &src = card.SourceData;
    TCardPasport &pasp = card.PaspData;
    src.CardType = typeBefore;
    // Types 4 … 6 did not exist in the old version; anything else there is no type at all.
    if (storedType >= 0 && storedType <= 3)
        src.CardType = TCardDataModule::ConvertCardType(storedType);
    src.SubGroupCount = count;
    src.SubGroupCountUser = count;
    src.MeasureCount = measures;
    src.StandartYes = boolAt(bytes, kStandartYesOffset);
    src.Standart_X = standartX;
    src.Standart_R = standartR;
    src.Standart_S = standartS;
    src.RInPercent = boolAt(bytes, kRInPercentOffset);

    pasp.CompList.clear();
    pasp.CompName.clear();
    pasp.PaspOperator.clear();
    pasp.PaspLaboratory.clear();
    pasp.PaspMethod.clear();
    pasp.PaspParametr.clear();
    pasp.PaspChangeFactors.clear();
    pasp.PaspMetrika.clear();
    pasp.PaspPeriod.clear();
    pasp.SetInputDefaults();

    for (int i = 1; i <= count; ++i) {
        const qsizetype record = kRecordSize * (i - 1);
        TSubGroupData &sub = src.Data[i];
        sub.Exclude = boolAt(bytes, record + kExcludeOffset);
        sub.ClearExcludeNote(); // the old format kept none
        for (int j = 1; j <= measures; ++j) {
            sub.Source[j] = doubleAt(bytes, record + 8 * (j - 1));
            // The old version kept no date-times: the values count as having none.
            sub.SourceDateTime[j] = 0;
            // "не задан" stood for no chromatogram; it names no file.
            const QString &name = names.at(kOldMaxSubGroups * (j - 1) + (i - 1));
            sub.SourceFileNames[j] = name == kNoName ? QString() : name;
        }
    }
    return std::nullopt;
}

} // namespace

bool TCardDataModule::ImportOldCardFile(const QString &AFileName, QString *AError)
{
    QByteArray bytes;
    QString reason;
    if (!ReadFileBounded(AFileName, kMaxOldFileSize, &bytes, &reason)) {
        if (AError)
            *AError = importMessage(AFileName, reason);
        return false;
    }
    if (const std::optional<QString> refused = importOldCard(*this, bytes)) {
        if (AError)
            *AError = importMessage(AFileName, *refused);
        return false;
    }
    CardIsAccept = true;
    StartHistory(cardhistory::TKind::Import, AFileName);
    return true;
}

bool TCardDataModule::ImportOldCardFromBytes(const QByteArray &ABytes, QString *AError)
{
    if (const std::optional<QString> refused = importOldCard(*this, ABytes)) {
        if (AError)
            *AError = importMessage({}, *refused);
        return false;
    }
    CardIsAccept = true;
    StartHistory(cardhistory::TKind::Import);
    return true;
}
