#include "Printing.h"

#include "MainForm.h"
#include "MainFormWidgets.h"

#include "HistoryRecorder.h"
#include "history/HistoryRecord.h"

#include <QAction>
#include <QFileDialog>
#include <QLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <vector>

namespace odoline {

namespace {

const char* const PrintCaption = "Drucken";
const char* const NoPrinterText = "Es ist kein Drucker eingerichtet.\r"
                                  "Bitte einen Standarddrucker einrichten und den Druck wiederholen.";

// The colours a print changes on the window, given back by Restore (also when the print
// failed or threw).
class TPrintLook {
public:
    TPrintLook() = default;
    ~TPrintLook() { Restore(); }
    TPrintLook(const TPrintLook&) = delete;
    TPrintLook& operator=(const TPrintLook&) = delete;

    void White(TControl& control)
    {
        colours_.push_back({&control, control.Color()});
        control.SetColor(ColourWhite);
    }
    void Restore()
    {
        for (auto it = colours_.rbegin(); it != colours_.rend(); ++it)
            it->first->SetColor(it->second);
        colours_.clear();
    }

private:
    std::vector<std::pair<TControl*, TColor>> colours_;
};

QString PrinterName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

QString FailedText(const QPrinter& printer)
{
    return QStringLiteral("Der Druck auf \"%1\" ist fehlgeschlagen.\r"
                          "Bitte den Drucker pr\u00FCfen und den Druck wiederholen.")
        .arg(PrinterName(printer));
}

void Report(TMainForm& form, const QString& text)
{
    form.Env().ShowMessage(text.toStdString(), PrintCaption, TMessageIcon::Error);
}

QDate DateOf(LocalDateTime moment)
{
    return ToQDate(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(moment)));
}

// Millimetres in device pixels.
double Mm(const QPaintDevice& device, double mm) { return mm * device.logicalDpiY() / 25.4; }

// A page's head: the title left and the page right in the first line, then two lines of
// text, a rule below. Its texts: title, page, second line, third line. The table or the
// record begins at the returned height.
struct THeadTexts {
    QString title, page, second, third;
};

double DrawHead(QPainter& painter, const QPrinter& printer, const QRectF& page, const THeadTexts& texts)
{
    QFont font = WindowFont(12);
    font.setPointSizeF(9);
    QFont title = font;
    title.setBold(true);
    title.setPointSizeF(11);
    const double line = Mm(printer, 6);
    painter.setPen(QColor(0, 0, 0));
    painter.setFont(title);
    const QRectF line1(page.left(), page.top(), page.width(), line);
    painter.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, texts.title);
    painter.setFont(font);
    painter.drawText(line1, Qt::AlignRight | Qt::AlignVCenter, texts.page);
    for (int n = 1; n <= 2; ++n) {
        const QString& text = n == 1 ? texts.second : texts.third;
        painter.drawText(
            QRectF(page.left(), page.top() + n * line, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(text.trimmed(), Qt::ElideRight, static_cast<int>(page.width())));
    }
    const double rule = page.top() + 3 * line + Mm(printer, 1);
    painter.setPen(QPen(QColor(0, 0, 0), 0));
    painter.drawLine(QPointF(page.left(), rule), QPointF(page.right(), rule));
    return page.top() + 3 * line + Mm(printer, 3);
}

}  // namespace

std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QString PrintRecordPage(const TRecordPrint& head, QWidget& record, QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return FailedText(printer);
    const QRectF page = painter.viewport();
    const QSize size = record.size();
    if (size.isEmpty()) {
        painter.end();
        return FailedText(printer);
    }
    QString second = head.serial.isEmpty() ? QStringLiteral("Seriennummer -")
                                           : QStringLiteral("Seriennummer %1").arg(head.serial);
    second += head.readAt.isEmpty() ? QStringLiteral(" \u00B7 nicht gelesen")
                                    : QStringLiteral(" \u00B7 gelesen am %1").arg(head.readAt);
    const double top =
        DrawHead(painter, printer, page,
                 {QStringLiteral("Wartungsdaten \u2013 Wagennummer %1").arg(head.wagon),
                  QStringLiteral("Seite 1 von 1"), second,
                  QStringLiteral("Gedruckt am %1").arg(head.printed.toString(QStringLiteral("dd.MM.yyyy")))});
    // The group recorded as drawing commands and played back on the page, not as a bitmap
    // (as Qt would render a widget straight onto a printer): the page keeps the printer's
    // resolution, and its texts stay texts.
    QPicture drawing;
    record.render(&drawing, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QRectF room(page.left(), top, page.width(), page.bottom() - top);
    const qreal scale = std::min(room.width() / size.width(), room.height() / size.height());
    painter.save();
    painter.translate(room.topLeft());
    // A picture plays back in its own resolution's units on the printer's.
    painter.scale(scale * drawing.logicalDpiX() / printer.logicalDpiX(),
                  scale * drawing.logicalDpiY() / printer.logicalDpiY());
    painter.drawPicture(0, 0, drawing);
    painter.restore();
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return FailedText(printer);
    return {};
}

QString PrintLogbookPages(const TLogbookPrint& logbook, QPrinter& printer)
{
    // Room around the table, where the printer allows it.
    printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return FailedText(printer);
    const QRectF page = painter.viewport();
    const double rowHeight = std::max(Mm(printer, std::max(3.0, LogbookRowHeightMm)), 1.0);
    const double pad = Mm(printer, 1.2);

    QFont font = WindowFont(12);
    font.setPointSizeF(9);  // on paper in points: about 3 mm from ascender to descender
    QFont bold = font;
    bold.setBold(true);

    // Head: title, wagon and page in the first line; the print date in the second, the
    // logbook's status line in the third (DrawHead).
    const double tableTop = page.top() + 3 * Mm(printer, 6) + Mm(printer, 3);
    const int perPage = std::max(1, static_cast<int>((page.bottom() - tableTop - rowHeight) / rowHeight));
    const int rowCount = static_cast<int>(logbook.rows.size());
    const int pages = std::max(1, (rowCount + perPage - 1) / perPage);

    // Columns share the page's width as the grid's columns share the grid's.
    std::vector<double> x = {page.left()};
    double designWidth = 0;
    for (int w : logbook.columnWidths)
        designWidth += std::max(w, 1);
    for (int c = 0; c < logbook.columns.size(); ++c) {
        const int w =
            c < static_cast<int>(logbook.columnWidths.size()) ? std::max(logbook.columnWidths[c], 1) : 1;
        x.push_back(x.back() + page.width() * w / std::max(designWidth, 1.0));
    }
    const QColor lineColour(160, 160, 160);
    const QColor headerBack(200, 200, 200);
    const QColor textColour(0, 0, 0);

    auto drawRow = [&](double top, const QStringList& cells, bool header) {
        const QRectF rowRect(page.left(), top, x.back() - page.left(), rowHeight);
        if (header)
            painter.fillRect(rowRect, headerBack);
        painter.setPen(QPen(lineColour, 0));
        painter.drawRect(rowRect);
        painter.setPen(textColour);
        painter.setFont(header ? bold : font);
        for (int c = 0; c + 1 < static_cast<int>(x.size()); ++c) {
            if (c > 0) {
                painter.setPen(QPen(lineColour, 0));
                painter.drawLine(QPointF(x[c], top), QPointF(x[c], top + rowHeight));
                painter.setPen(textColour);
            }
            const QRectF cell(x[c] + pad, top, x[c + 1] - x[c] - 2 * pad, rowHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             c < cells.size() ? cells[c] : QString());
        }
    };

    const QString printed = logbook.printed.toString(QStringLiteral("dd.MM.yyyy"));
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !printer.newPage())
            break;
        DrawHead(painter, printer, page,
                 {QStringLiteral("Fahrtenbuch \u2013 Wagennummer %1").arg(logbook.wagon),
                  QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages),
                  QStringLiteral("Gedruckt am %1").arg(printed), logbook.status});
        drawRow(tableTop, logbook.columns, true);
        const int first = p * perPage;
        const int last = std::min(rowCount, first + perPage);
        for (int r = first; r < last; ++r)
            drawRow(tableTop + (r - first + 1) * rowHeight, logbook.rows[static_cast<std::size_t>(r)], false);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return FailedText(printer);
    return {};
}

namespace {

const char* const CancelledText = "abgebrochen.";

// "Gedruckt", on a printer or into a PDF file.
QString PrintedLine(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("Gedruckt in ") + printer.outputFileName();
    return QStringLiteral("Gedruckt");
}

// A new printer for PDF output into file (no printer needed).
std::unique_ptr<QPrinter> PdfPrinter(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

// The print preview: its print button goes to the printer's dialog (or, without a printer,
// asks for a PDF file); "Als PDF speichern …" prints into a PDF file. The message line's
// text afterwards, or the reason why nothing was printed (CancelledText when the user closed
// the preview).
QString PreviewAndPrint(TMainForm& form, const QString& docName, const QString& pdfName,
                        const std::function<QString(QPrinter&)>& job, QString& line)
{
    std::unique_ptr<QPrinter> printer = DefaultPrinter();
    if (!printer)
        printer = PdfPrinter(QString());
    printer->setDocName(docName);
    QPrintPreviewDialog dialog(printer.get(), &form);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Druckvorschau \u2013 ") + docName);
    // Large enough to read a page: most of the screen the window is on.
    if (const QScreen* screen = form.screen()) {
        const QRect area = screen->availableGeometry();
        dialog.resize(std::min(area.width() * 9 / 10, 1100), area.height() * 9 / 10);
    }
    QString error;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* p) { error = job(*p); });
    std::unique_ptr<QPrinter> pdf;
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* action = bar->addAction(QString::fromUtf8("Als PDF speichern \u2026"));
        action->setObjectName(QStringLiteral("PdfAction"));
        QObject::connect(action, &QAction::triggered, &dialog, [&] {
            const QString suggested = Q(form.Core().Context.Folders.ExportDir) + pdfName;
            const QString file =
                form.askPdfFile ? form.askPdfFile(suggested)
                                : QFileDialog::getSaveFileName(&dialog, QStringLiteral("Als PDF speichern"),
                                                               suggested, QStringLiteral("PDF (*.pdf)"));
            if (file.isEmpty())
                return;
            pdf = PdfPrinter(file);
            pdf->setDocName(docName);
            error = job(*pdf);
            dialog.accept();
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString::fromUtf8(CancelledText);
    if (error.isEmpty())
        line = PrintedLine(pdf ? *pdf : *printer);
    return error;
}

// One print command: the window in its print look while job paints, then "Gedruckt" or the
// reason on the message line (and a failure in a message box, after the window is back).
// False when nothing was sent to a printer or file (no printer, the preview closed).
bool RunPrint(TMainForm& form, const TPrinterFactory& factory, const QString& docName, const QString& pdfName,
              const std::function<QString(QPrinter&)>& job, TPrintLook* look = nullptr)
{
    QString error;
    QString line;
    if (factory) {
        std::unique_ptr<QPrinter> printer = factory();
        if (!printer) {
            error = QString::fromUtf8(NoPrinterText);
        } else {
            printer->setDocName(docName);
            error = job(*printer);
            line = PrintedLine(*printer);
        }
    } else {
        error = PreviewAndPrint(form, docName, pdfName, job, line);
    }
    if (look)
        look->Restore();  // the window comes back before the message
    if (error.isEmpty()) {
        form.Screen().SpacePanel.SetText(line.toStdString());
        return true;
    }
    form.Screen().SpacePanel.SetText("Nicht gedruckt: " +
                                     error.section(QLatin1Char('\r'), 0, 0).toStdString());
    const bool cancelled = error == QString::fromUtf8(CancelledText);
    if (!cancelled)
        Report(form, error);
    return !cancelled && error != QString::fromUtf8(NoPrinterText);
}

}  // namespace

void WartungDrucken(TMainForm& form, const TPrinterFactory& factory)
{
    auto& s = form.Screen();
    TRecordPrint head;
    head.wagon = Q(s.WagenEdit.Text()).trimmed();
    head.serial = Q(form.Core().Counter.RecordSerial);
    // The read's moment as its export files name it; none before a read that saved them.
    if (const auto at = SavedExportTime(form.Core().Record))
        head.readAt = Q(HistoryTimeText(*at));
    head.printed = DateOf(form.Env().Now());
    QWidget& record = *form.WidgetOf("WartungGroupBox");
    TPrintLook look;
    look.White(s.WartungGroupBox);
    RunPrint(
        form, factory, QStringLiteral("Odoline - Wartungsdaten"),
        QStringLiteral("Wartungsdaten %1.pdf").arg(head.wagon),
        [&](QPrinter& printer) { return PrintRecordPage(head, record, printer); }, &look);
}

void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& factory)
{
    const auto& s = form.Screen();
    const TStringGrid& grid = s.FahrtenGrid;
    TLogbookPrint logbook;
    for (int c = 0; c < grid.ColCount(); ++c) {
        logbook.columns << Q(grid.Cell(c, 0));
        logbook.columnWidths.push_back(grid.ColWidth(c));
    }
    for (int r = 1; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (const std::string& cell : grid.Row(r))
            cells << Q(cell);
        logbook.rows.push_back(cells);
    }
    // The wagon the logbook was read from; the record's field may have been edited since.
    const std::string wagon =
        grid.RowCount() > 1 && !grid.Cell(0, 1).empty() ? grid.Cell(0, 1) : s.WagenEdit.Text();
    logbook.wagon = Q(wagon).trimmed();
    logbook.printed = DateOf(form.Env().Now());
    logbook.status = Q(s.FahrtenStatus.Text());

    const bool printed = RunPrint(form, factory, QStringLiteral("Odoline - Fahrtenbuch"),
                                  QStringLiteral("Fahrtenbuch %1.pdf").arg(logbook.wagon),
                                  [&](QPrinter& printer) { return PrintLogbookPages(logbook, printer); });
    if (printed)
        form.WidgetOf("FahrtenGroupBox")->setFixedHeight(FahrtenGroupHeightAfterPrint);
}

}  // namespace odoline
