#include "Printing.h"

#include "MainForm.h"
#include "MainFormWidgets.h"

#include <QLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>

#include <algorithm>
#include <chrono>
#include <vector>

namespace odoline {

namespace {

const char* const PrintCaption = "Drucken";
// Height of one strip of the window's image, in window pixels.
constexpr int PrintStripHeight = 1024;

// Everything a print changes on the window, given back by Restore (also when the print
// failed or threw).
class TPrintLook {
public:
    explicit TPrintLook(TMainForm& form) : form_(form), content_(form.ScrollBox()->widget())
    {
        savedMinH_ = content_->minimumHeight();
        savedMaxH_ = content_->maximumHeight();
    }
    ~TPrintLook() { Restore(); }
    TPrintLook(const TPrintLook&) = delete;
    TPrintLook& operator=(const TPrintLook&) = delete;

    void Hide(TControl& group)
    {
        hidden_.push_back(&group);
        group.SetVisible(false);
    }
    void HideToolBar()
    {
        toolBarHidden_ = true;
        form_.ToolBar()->hide();
    }
    void White(TControl& control)
    {
        colours_.push_back({&control, control.Color()});
        control.SetColor(ColourWhite);
    }
    // The client area as tall as the one group that is shown (with the margins around it),
    // so that the page shows that group and nothing below it.
    QWidget& Content(int groupHeight)
    {
        QLayout* l = content_->layout();
        const QMargins m = l->contentsMargins();
        content_->setFixedHeight(m.top() + groupHeight + m.bottom());
        l->activate();
        return *content_;
    }
    void Restore()
    {
        if (restored_)
            return;
        restored_ = true;
        content_->setMinimumHeight(savedMinH_);
        content_->setMaximumHeight(savedMaxH_);
        for (auto it = colours_.rbegin(); it != colours_.rend(); ++it)
            it->first->SetColor(it->second);
        if (toolBarHidden_)
            form_.ToolBar()->show();
        for (TControl* g : hidden_)
            g->SetVisible(true);
    }

private:
    TMainForm& form_;
    QWidget* content_;
    int savedMinH_ = 0;
    int savedMaxH_ = 0;
    std::vector<TControl*> hidden_;
    std::vector<std::pair<TControl*, TColor>> colours_;
    bool toolBarHidden_ = false;
    bool restored_ = false;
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

// The printer of a print command, looked for before the window changes anything; null
// (and said so) when there is none.
std::unique_ptr<QPrinter> FindPrinter(TMainForm& form, const TPrinterFactory& factory, const QString& docName)
{
    std::unique_ptr<QPrinter> printer = factory ? factory() : DefaultPrinter();
    if (!printer) {
        Report(form, QStringLiteral("Es ist kein Drucker eingerichtet.\r"
                                    "Bitte einen Standarddrucker einrichten und den Druck wiederholen."));
        return nullptr;
    }
    printer->setDocName(docName);
    return printer;
}

QDate DateOf(LocalDateTime moment)
{
    return ToQDate(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(moment)));
}

// Millimetres in device pixels.
double Mm(const QPaintDevice& device, double mm) { return mm * device.logicalDpiY() / 25.4; }

}  // namespace

std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QString PrintWidgetPage(QWidget& widget, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return FailedText(printer);
    const QRect page = painter.viewport();
    const QSize size = widget.size();
    if (size.isEmpty()) {
        painter.end();
        return FailedText(printer);
    }
    const qreal scale = std::min(page.width() / qreal(size.width()), page.height() / qreal(size.height()));
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    // The window's image in strips: a tall window never needs one huge bitmap. The strips
    // meet on whole printer pixels, so no seam shows between them.
    for (int y = 0; y < size.height(); y += PrintStripHeight) {
        const int h = std::min(PrintStripHeight, size.height() - y);
        const QPixmap strip = widget.grab(QRect(0, y, size.width(), h));
        const int top = qRound(y * scale);
        const int bottom = qRound((y + h) * scale);
        painter.drawPixmap(QRect(0, top, qRound(size.width() * scale), std::max(1, bottom - top)), strip);
    }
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
    QFont title = bold;
    title.setPointSizeF(11);

    // Head: title, wagon and page in the first line; the print date in the second, the
    // logbook's status line in the third.
    const double headLine = Mm(printer, 6);
    const double headHeight = 3 * headLine;
    const double tableTop = page.top() + headHeight + Mm(printer, 3);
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
        painter.setPen(textColour);
        painter.setFont(title);
        const QRectF line1(page.left(), page.top(), page.width(), headLine);
        painter.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Fahrtenbuch \u2013 Wagennummer %1").arg(logbook.wagon));
        painter.setFont(font);
        painter.drawText(line1, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages));
        const QRectF line2(page.left(), page.top() + headLine, page.width(), headLine);
        painter.drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Gedruckt am %1").arg(printed));
        const QRectF line3(page.left(), page.top() + 2 * headLine, page.width(), headLine);
        painter.drawText(line3, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(logbook.status.trimmed(), Qt::ElideRight,
                                                          static_cast<int>(page.width())));
        painter.setPen(QPen(textColour, 0));
        painter.drawLine(QPointF(page.left(), page.top() + headHeight + Mm(printer, 1)),
                         QPointF(page.right(), page.top() + headHeight + Mm(printer, 1)));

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

void WartungDrucken(TMainForm& form, const TPrinterFactory& factory)
{
    std::unique_ptr<QPrinter> printer = FindPrinter(form, factory, QStringLiteral("Odoline - Wartungsdaten"));
    if (!printer)
        return;
    auto& s = form.Screen();
    const int height = form.WidgetOf("WartungGroupBox")->height();
    TPrintLook look(form);
    look.Hide(s.FahrtenGroupBox);
    look.HideToolBar();
    look.White(s.Form);
    look.White(s.WartungGroupBox);
    const QString error = PrintWidgetPage(look.Content(height), *printer);
    if (!error.isEmpty()) {
        look.Restore();  // the window comes back before the message
        Report(form, error);
    }
}

void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& factory)
{
    std::unique_ptr<QPrinter> printer = FindPrinter(form, factory, QStringLiteral("Odoline - Fahrtenbuch"));
    if (!printer)
        return;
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

    const QString error = PrintLogbookPages(logbook, *printer);
    form.WidgetOf("FahrtenGroupBox")->setFixedHeight(FahrtenGroupHeightAfterPrint);
    if (!error.isEmpty())
        Report(form, error);
}

}  // namespace odoline
