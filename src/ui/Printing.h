// Printing the main window: the maintenance record or the logbook, drawn as the window
// shows it, on one page of the default printer, scaled to fit with its proportions kept.
// No printer dialog, no preview. The window looks as before afterwards, except that the
// logbook group is 400 pixels high after the logbook was printed.
#pragma once

#include <QString>

#include <functional>
#include <memory>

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

// The two print commands of the context menu. A missing printer or a failed print is
// reported in a message box; the window is brought back in every case.
void WartungDrucken(TMainForm& form, const TPrinterFactory& printer);
void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& printer);

// Height of the logbook group after the logbook was printed, in pixels.
inline constexpr int FahrtenGroupHeightAfterPrint = 400;

}  // namespace odoline
