// Printing from the main window. The context menu's commands open Qt's print preview, with
// the printer's dialog behind its print button and "Als PDF speichern …" for a PDF file (no
// printer needed). The maintenance record is a vector page (the record group drawn at the
// printer's resolution) under a head with the title, wagon and serial number, the date of
// the read and the page; the logbook is a table over as many pages as it needs, every row
// readable, each page headed with the wagon number, the print date and "Seite n von m". The
// message line says "Gedruckt" or why not. The logbook group is 400 pixels high after the
// logbook was printed.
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

// The maintenance record as printed: the head's texts and the group that is drawn.
struct TRecordPrint {
    QString wagon;   // as on screen
    QString serial;  // of the counter that gave the record; empty before a read
    QString readAt;  // "dd.MM.yyyy hh:mm" of the last read; empty before a read
    QDate printed;
};

// Draws the record group (with everything in it) on one page under the head, scaled to fit
// with its proportions kept, as vectors: text stays text at any resolution. Returns an empty
// text, or the German reason why nothing was printed.
QString PrintRecordPage(const TRecordPrint& head, QWidget& record, QPrinter& printer);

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

// The two print commands of the context menu. Without a factory: the print preview (see
// above); with one: straight onto the printer it gives (a test's PDF file). A missing printer
// or a failed print is reported in a message box and on the message line; the window is
// brought back in every case.
void WartungDrucken(TMainForm& form, const TPrinterFactory& printer);
void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& printer);

// Height of the logbook group after the logbook was printed, in pixels.
inline constexpr int FahrtenGroupHeightAfterPrint = 400;

}  // namespace odoline
