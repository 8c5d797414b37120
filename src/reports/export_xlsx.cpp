// The Excel workbook (.xlsx) written directly with libxlsxwriter: one sheet, the report's cells on
// one grid, numbers as numbers (the full values behind the report's rounded texts) shown in the
// report's number format, the chart picture in place.

#include "card/safe_file.h"
#include "card/system_errors.h"
#include "reports/export_formats.h"
#include "reports/export_grid.h"

#include <QBuffer>
#include <QFile>
#include <QMap>

#include <cerrno>
#include <tuple>

#ifdef SHEWHART_HAVE_XLSXWRITER
#include <locale.h>
#include <xlsxwriter.h>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif
#endif

namespace report {

#ifdef SHEWHART_HAVE_XLSXWRITER

namespace {

struct FormatKey
{
    quint32 fill = 0;
    bool hasFill = false;
    int frame = 0;
    quint32 frameColor = 0;
    int fontPx = 12;
    bool bold = false;
    int hAlign = 0;
    QString numberFormat;
    bool operator<(const FormatKey &o) const
    {
        return std::tie(fill, hasFill, frame, frameColor, fontPx, bold, hAlign, numberFormat) <
               std::tie(o.fill, o.hasFill, o.frame, o.frameColor, o.fontPx, o.bold, o.hAlign,
                        o.numberFormat);
    }
};

lxw_format *formatFor(lxw_workbook *book, QMap<FormatKey, lxw_format *> &cache, const GridCell &g)
{
    const Cell &c = *g.cell;
    const StyleDef &st = styleDef(c.style);
    FormatKey k;
    const std::optional<QColor> fill = c.fill ? c.fill : st.fill;
    if (fill) {
        k.hasFill = true;
        k.fill = fill->rgb() & 0xFFFFFF;
    }
    k.frame = c.frame.value_or(st.frame);
    k.frameColor = st.frameColor.rgb() & 0xFFFFFF;
    k.fontPx = c.fontPx > 0 ? c.fontPx : st.fontPx;
    k.bold = c.bold.value_or(st.bold);
    k.hAlign = (c.align & Qt::AlignHCenter) ? 1 : (c.align & Qt::AlignRight) ? 2 : 0;
    if (const auto number = gridCellNumber(g))
        k.numberFormat = number->format;
    if (lxw_format *f = cache.value(k))
        return f;
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, k.fontPx * 0.75);
    if (k.bold)
        format_set_bold(f);
    if (k.hasFill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, k.fill);
    }
    if (k.frame & FrameLeft) {
        format_set_left(f, LXW_BORDER_THIN);
        format_set_left_color(f, k.frameColor);
    }
    if (k.frame & FrameTop) {
        format_set_top(f, LXW_BORDER_THIN);
        format_set_top_color(f, k.frameColor);
    }
    if (k.frame & FrameRight) {
        format_set_right(f, LXW_BORDER_THIN);
        format_set_right_color(f, k.frameColor);
    }
    if (k.frame & FrameBottom) {
        format_set_bottom(f, LXW_BORDER_THIN);
        format_set_bottom_color(f, k.frameColor);
    }
    format_set_align(f, k.hAlign == 1   ? LXW_ALIGN_CENTER
                        : k.hAlign == 2 ? LXW_ALIGN_RIGHT
                                        : LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
    if (!k.numberFormat.isEmpty())
        format_set_num_format(f, k.numberFormat.toLatin1().constData());
    cache.insert(k, f);
    return f;
}

// libxlsxwriter prints numbers with the C library's printf, whose decimal point follows the
// process locale: on a Russian system the sheet would hold "1,802", which Excel refuses. The
// workbook is written with the C numbers of this thread only.
class CNumericLocale
{
public:
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr)))
    {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_c;
    locale_t m_previous = nullptr;
};

// The file libxlsxwriter writes the workbook into, read back afterwards. On Linux it is a file in
// memory (memfd) reached through its /proc name: nothing on a disk, nothing left behind by a
// killed export. Elsewhere a temporary file beside the report, of the kind the next write to the
// report removes once its process is gone (safe_file.h).
class WorkbookFile
{
public:
    explicit WorkbookFile(const QString &report)
    {
#ifdef Q_OS_LINUX
        m_fd = ::memfd_create("shewhart-xlsx", MFD_CLOEXEC);
        if (m_fd >= 0) {
            m_name = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
            return;
        }
#endif
        m_name = safefile::TemporaryPath(report);
        m_onDisk = true;
    }
    ~WorkbookFile()
    {
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
        if (m_onDisk)
            QFile::remove(m_name);
    }
    WorkbookFile(const WorkbookFile &) = delete;
    WorkbookFile &operator=(const WorkbookFile &) = delete;
    QString name() const
    {
        return m_name;
    }

private:
    QString m_name;
    bool m_onDisk = false;
#ifdef Q_OS_LINUX
    int m_fd = -1;
#endif
};

// libxlsxwriter's own words are English; what went wrong, said in Russian.
QString workbookErrorText(lxw_error result, int savedErrno)
{
    switch (result) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return SystemErrorText(ENOMEM);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return savedErrno != 0 ? SystemErrorText(savedErrno)
                               : QStringLiteral("книга Excel не записана");
    default:
        break;
    }
    return QStringLiteral("книга Excel не записана (ошибка библиотеки %1)").arg(int(result));
}

} // namespace

bool exportXlsx(const Document &doc, const QString &fileName, const TXlsxExportSettings &settings,
                QString *error)
{
    const CNumericLocale cNumbers;
    // A report that may not be written is refused before the work.
    if (!safefile::CheckWritable(fileName, error))
        return false;
    const Grid grid = buildGrid(doc, settings.SuppressPageHeadersFooters, false);
    // The library writes only to a named file: a private one first, then read back, checked and
    // written over the report whole, so that a failure at any point leaves the earlier report.
    const WorkbookFile work(fileName);
    const QString tempName = work.name();
    const QByteArray encodedName = QFile::encodeName(tempName);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(encodedName.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("книга Excel не создаётся");
        return false;
    }
    const QByteArray title = doc.title.toUtf8();
    lxw_doc_properties props{};
    props.title = const_cast<char *>(title.constData());
    workbook_set_properties(book, &props);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Report");
    if (settings.FitPages)
        worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_set_paper(sheet, 9); // A4
    if (doc.setup.orientation == QPageLayout::Landscape)
        worksheet_set_landscape(sheet);

    for (int col = 0; col < grid.columnWidths.size(); ++col)
        worksheet_set_column_pixels(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                    static_cast<uint32_t>(qRound(grid.columnWidths.at(col))),
                                    nullptr);
    for (int row = 0; row < grid.rows.size(); ++row)
        worksheet_set_row_pixels(
            sheet, static_cast<lxw_row_t>(row),
            static_cast<uint32_t>(qRound(grid.rows.at(row).height * settings.RowHeightScale)),
            nullptr);

    QMap<FormatKey, lxw_format *> cache;
    QList<QByteArray> pictures; // kept alive until the workbook is closed
    for (const GridCell &g : grid.cells) {
        const auto row = static_cast<lxw_row_t>(g.row);
        const auto first = static_cast<lxw_col_t>(g.firstColumn);
        const auto last = static_cast<lxw_col_t>(g.lastColumn);
        lxw_format *format = formatFor(book, cache, g);
        if (g.cell->kind == CellKind::Picture) {
            if (!settings.Pictures || g.cell->picture.isNull())
                continue;
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            g.cell->picture.save(&buffer, "PNG");
            pictures << png;
            lxw_image_options imageOptions{};
            imageOptions.x_scale = g.cell->width / g.cell->picture.width();
            imageOptions.y_scale = g.cell->height / g.cell->picture.height();
            imageOptions.y_offset = static_cast<int32_t>(g.cell->y);
            worksheet_insert_image_buffer_opt(
                sheet, row, first,
                reinterpret_cast<const unsigned char *>(pictures.last().constData()),
                static_cast<size_t>(pictures.last().size()), &imageOptions);
            continue;
        }
        const QByteArray text = g.text.toUtf8();
        const auto number = gridCellNumber(g);
        if (last > first) {
            worksheet_merge_range(sheet, row, first, row, last, "", format);
        }
        if (number)
            worksheet_write_number(sheet, row, first, number->value, format);
        else if (!g.text.isEmpty())
            worksheet_write_string(sheet, row, first, text.constData(), format);
        else if (last == first)
            worksheet_write_blank(sheet, row, first, format);
    }
    errno = 0;
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = workbookErrorText(result, errno);
        return false;
    }
    QFile made(tempName);
    QByteArray bytes;
    if (made.open(QIODevice::ReadOnly))
        bytes = made.readAll();
    // A whole workbook is a zip archive, which ends with its central directory's end record.
    static const QByteArray endRecord("PK\x05\x06", 4);
    const qsizetype end = bytes.lastIndexOf(endRecord);
    if (bytes.size() < 22 || end < 0 || end < bytes.size() - 22 - 65535) {
        if (error)
            *error = made.error() != QFileDevice::NoError
                         ? FileErrorText(made, 0)
                         : QStringLiteral("книга Excel записана не полностью");
        return false;
    }
    return safefile::WriteAtomically(fileName, bytes, error);
}

#else

bool exportXlsx(const Document &, const QString &, const TXlsxExportSettings &, QString *error)
{
    if (error)
        *error = QStringLiteral("программа собрана без поддержки книг Excel");
    return false;
}

#endif

} // namespace report
