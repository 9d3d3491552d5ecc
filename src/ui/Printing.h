// Printing from the main window on the default printer, without printer dialog or preview:
// the maintenance record as the window shows it, on one page, scaled to fit with its
// proportions kept; the logbook as a table over as many pages as it needs, every row
// readable, each page headed with the wagon number, the print date and "Seite n von m".
// The printer is looked for first: without one the window stays as it is behind the
// message. The window looks as before afterwards, except that the logbook group is 400
// pixels high after the logbook was printed.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace odoline {

class TMainForm;

// The system's default printer, or null when none is set up.
std::unique_ptr<QPrinter> DefaultPrinter();

// Where a print goes: by default DefaultPrinter(); a test gives a PDF file. Null: no printer.
using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

// Prints the image of widget with everything in it on one page, scaled to fit the page with
// its proportions kept. Returns an empty text, or the German reason why nothing was printed.
QString PrintWidgetPage(QWidget& widget, QPrinter& printer);

// The logbook as printed.
struct TLogbookPrint {
    QString wagon;                  // the wagon number in each page's head
    QDate printed;                  // the print date in each page's head
    QString status;                 // the logbook's status line, under the head
    QStringList columns;            // column captions, repeated on every page
    std::vector<int> columnWidths;  // the grid's widths: the columns' shares of the page
    std::vector<QStringList> rows;  // the logbook's rows, in order
};

// Height of one logbook row on paper, in millimetres; never less than 3 mm.
inline constexpr double LogbookRowHeightMm = 4.5;

// Prints the logbook over as many pages as its rows need (one page at least). Returns an
// empty text, or the German reason why nothing was printed.
QString PrintLogbookPages(const TLogbookPrint& logbook, QPrinter& printer);

// The two print commands of the context menu. A missing printer or a failed print is
// reported in a message box; the window is brought back in every case.
void WartungDrucken(TMainForm& form, const TPrinterFactory& printer);
void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& printer);

// Height of the logbook group after the logbook was printed, in pixels.
inline constexpr int FahrtenGroupHeightAfterPrint = 400;

}  // namespace odoline
