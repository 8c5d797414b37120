#pragma once
// Paints the pages of a laid-out report with QPainter: onto a printer, a PDF writer or an image.

#include "reports/report_model.h"

class QPainter;
class QPagedPaintDevice;

namespace report {

// Paints one page in report units with the page's top-left corner at the painter's origin;
// the caller scales the painter to its device.
void paintPage(QPainter &painter, const Document &doc, int pageIndex);

// One page as an image at the given resolution, on white.
QImage renderPage(const Document &doc, int pageIndex, double dpi = UnitsPerInch);

// Paints every page onto a paged device (printer or PDF writer); the device's page layout is set
// to the document's A4 orientation without margins. False when the device cannot be painted on.
bool paintDocument(const Document &doc, QPagedPaintDevice &device);

} // namespace report
