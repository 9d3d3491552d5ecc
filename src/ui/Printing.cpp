#include "Printing.h"

#include "MainForm.h"

#include <QHeaderView>
#include <QLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QTableView>

#include <algorithm>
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

void Report(TMainForm& form, const QString& text)
{
    form.Env().ShowMessage(text.toStdString(), PrintCaption, TMessageIcon::Error);
}

// Prints the prepared client area, or says why it could not.
void PrintContent(TMainForm& form, const TPrinterFactory& factory, QWidget& content, const QString& docName)
{
    std::unique_ptr<QPrinter> printer = factory ? factory() : DefaultPrinter();
    if (!printer) {
        Report(form, QStringLiteral("Es ist kein Drucker eingerichtet.\r"
                                    "Bitte einen Standarddrucker einrichten und den Druck wiederholen."));
        return;
    }
    printer->setDocName(docName);
    const QString error = PrintWidgetPage(content, *printer);
    if (!error.isEmpty())
        Report(form, error);
}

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
    const QString failed = QStringLiteral("Der Druck auf \"%1\" ist fehlgeschlagen.\r"
                                          "Bitte den Drucker pr\u00FCfen und den Druck wiederholen.")
                               .arg(PrinterName(printer));
    QPainter painter;
    if (!painter.begin(&printer))
        return failed;
    const QRect page = painter.viewport();
    const QSize size = widget.size();
    if (size.isEmpty()) {
        painter.end();
        return failed;
    }
    const qreal scale = std::min(page.width() / qreal(size.width()), page.height() / qreal(size.height()));
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    // The window's image in strips: a long logbook never needs one huge bitmap. The strips
    // meet on whole printer pixels, so no seam shows between them.
    for (int y = 0; y < size.height(); y += PrintStripHeight) {
        const int h = std::min(PrintStripHeight, size.height() - y);
        const QPixmap strip = widget.grab(QRect(0, y, size.width(), h));
        const int top = qRound(y * scale);
        const int bottom = qRound((y + h) * scale);
        painter.drawPixmap(QRect(0, top, qRound(size.width() * scale), std::max(1, bottom - top)), strip);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return failed;
    return {};
}

void WartungDrucken(TMainForm& form, const TPrinterFactory& printer)
{
    auto& s = form.Screen();
    const int height = form.WidgetOf("WartungGroupBox")->height();
    TPrintLook look(form);
    look.Hide(s.FahrtenGroupBox);
    look.HideToolBar();
    look.White(s.Form);
    look.White(s.WartungGroupBox);
    PrintContent(form, printer, look.Content(height), QStringLiteral("Odoline - Wartungsdaten"));
}

void FahrtenbuchDrucken(TMainForm& form, const TPrinterFactory& printer)
{
    auto& s = form.Screen();
    QWidget* group = form.WidgetOf("FahrtenGroupBox");
    auto* grid = static_cast<QTableView*>(form.WidgetOf("FahrtenGrid"));
    // Whatever happens, the group ends at its fixed height (after the rest is restored).
    struct TFinalHeight {
        QWidget* group;
        ~TFinalHeight() { group->setFixedHeight(FahrtenGroupHeightAfterPrint); }
    } finalHeight{group};

    TPrintLook look(form);
    look.Hide(s.WartungGroupBox);
    look.HideToolBar();
    look.White(s.Form);
    look.White(s.FahrtenGroupBox);
    look.White(s.FahrtenStatus);
    // Room for every row of the grid.
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int height = rowHeight * (s.FahrtenGrid.RowCount() + 4) + form.WidgetOf("FahrtenStatus")->height();
    group->setFixedHeight(height);
    PrintContent(form, printer, look.Content(height), QStringLiteral("Odoline - Fahrtenbuch"));
}

}  // namespace odoline
