#pragma once
// Cards and look-ups shared by the report tests.

#include "card/card_data_module.h"
#include "fixtures/card_module.h"
#include "reports/card_reports.h"

#include <QTemporaryDir>

#include <memory>

namespace reporttest {

// A card data module on a settings file of its own, with a point as decimal separator.
struct Card
{
    QTemporaryDir dir;
    std::unique_ptr<TCardDataModule> module;

    explicit Card(TCardType type, int subgroups, int measures)
    {
        module = fixtures::cardModuleIn(dir);
        TCardDataModule &c = *module;
        c.FormatLocale = QLocale::c();
        c.Settings.FloatFormat = 2;
        c.SourceData.CardType = type;
        c.SourceData.SubGroupCount = subgroups;
        c.SourceData.MeasureCount = measures;
        c.SourceData.StandartYes = false;
        c.SourceData.StartStandartDiapason = 1;
        c.SourceData.EndStandartDiapason = 1;
        for (int i = 1; i <= subgroups; ++i)
            for (int j = 1; j <= measures; ++j)
                c.SourceData.Data[i].Source[j] = 10.0 + 0.1 * ((i * 7 + j * 3) % 11) - 0.5;
        c.PaspData.PaspOperator = QStringLiteral("Иванов И. И.");
        c.PaspData.PaspLaboratory = QStringLiteral("Лаборатория газового анализа");
        c.PaspData.PaspMethod = QStringLiteral("ГОСТ 31371.7");
        c.PaspData.PaspParametr = QStringLiteral("Метан, мол. доля %");
        c.PaspData.PaspChangeFactors = QStringLiteral("Оператор, день");
        c.PaspData.PaspPeriod = QStringLiteral("январь");
        c.PaspData.Result = QStringLiteral("Процесс стабилен.");
    }

    TCardDataModule &operator*() { return *module; }
    TCardDataModule *operator->() { return module.get(); }

    void calc()
    {
        module->FillSubGroupIndex();
        module->Calc();
    }
};

// Reports with a plain picture in place of the chart (the chart has tests of its own).
inline std::unique_ptr<TCardReports> reportsFor(TCardDataModule &card)
{
    auto reports = std::make_unique<TCardReports>(card);
    TReportChartHooks hooks;
    hooks.RenderChart = [](const QSize &size, const QColor &background) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(background);
        return image;
    };
    reports->setChartHooks(hooks);
    reports->setReportTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
    return reports;
}

// Band names of the whole document in print order.
inline QStringList bandNames(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &page : doc.pages)
        for (const report::Band &band : page.bands)
            out << band.name;
    return out;
}

// The texts of one column (cell name) over all bands of that name, in print order.
inline QStringList columnTexts(const report::Document &doc, const QString &band,
                               const QString &cell)
{
    QStringList out;
    for (const report::Band *b : doc.bands(band))
        if (const report::Cell *c = b->cell(cell))
            out << c->text;
    return out;
}

inline QStringList cellNames(const report::Band &band)
{
    QStringList out;
    for (const report::Cell &c : band.cells)
        out << c.name;
    return out;
}

} // namespace reporttest
