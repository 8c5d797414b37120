#pragma once
// Lays bands out into pages: text is broken into lines, a band grows to its tallest cell, bands
// flow down the page and move to the next page when they do not fit. A table header can repeat
// at the top of each page its table runs onto. The page header and footer are printed on every
// page; their "[PAGE#]" and "[TOTALPAGES]" are filled in by a second pass once the page count is
// known.

#include "reports/report_model.h"

namespace report {

class Builder
{
public:
    explicit Builder(const PageSetup &setup, const QString &title = {});

    void setPageHeader(const Band &band) { m_pageHeader = band; }
    void setPageFooter(const Band &band) { m_pageFooter = band; }

    void addBand(Band band, bool keepWithNext = false);
    // A band of one text cell whose lines may be split over pages (a long memo).
    void addSplittableBand(Band band);
    // Adds the header band of a table; it repeats on every new page until endTable().
    void beginTable(Band header);
    void endTable();
    // The next band starts a new page (nothing when nothing is on the current page yet).
    void addPageBreak();

    Document build();

    // Breaks the cells' texts into lines and grows the band to its tallest cell.
    static void layoutBand(Band &band);

private:
    struct Item
    {
        Band band;
        int repeatHeader = -1; // index into m_items of the table header active for this band
        bool keepWithNext = false;
        bool newPage = false; // starts a page of its own
    };

    PageSetup m_setup;
    QString m_title;
    std::optional<Band> m_pageHeader;
    std::optional<Band> m_pageFooter;
    QList<Item> m_items;
    int m_activeHeader = -1;
    bool m_pageBreak = false;
};

} // namespace report
