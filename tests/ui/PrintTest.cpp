// The two print commands, printing into a PDF file instead of the default printer.
#include "MainForm.h"
#include "WindowFixture.h"
#include "record/Logbook.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace odoline;

namespace {

// The window's environment with its message boxes caught (atMessage sees the window as it
// is behind the box) and a fixed clock.
class TCatchingEnvironment : public TQtEnvironment {
public:
    explicit TCatchingEnvironment(std::vector<std::string>& messages) : messages_(messages) {}
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon, bool) override
    {
        messages_.push_back(caption + ": " + text);
        if (atMessage)
            atMessage();
    }
    LocalDateTime Now() override
    {
        return LocalDateTime(std::chrono::local_days(std::chrono::year{2026} / 12 / 14)) +
               std::chrono::hours(9);
    }
    std::function<void()> atMessage;

private:
    std::vector<std::string>& messages_;
};

// A PDF printer that lets the test see the window when the print begins.
class TObservedPrinter : public QPrinter {
public:
    explicit TObservedPrinter(std::function<void()> atBegin)
        : QPrinter(QPrinter::HighResolution), atBegin_(std::move(atBegin))
    {
    }
    QPaintEngine* paintEngine() const override
    {
        if (atBegin_ && !begun_) {
            begun_ = true;
            atBegin_();
        }
        return QPrinter::paintEngine();
    }

private:
    std::function<void()> atBegin_;
    mutable bool begun_ = false;
};

class PrintTest : public odoline::test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        KeepDirWhen("ODOLINE_KEEP_PRINTS");
        auto env = std::make_unique<TCatchingEnvironment>(messages);
        environment = env.get();
        ShowForm(std::move(env));
    }
    // Prints into pdf instead of the default printer; atPrint sees the window as it is
    // printed.
    void PrintTo(const std::string& pdf, std::function<void()> atPrint = {})
    {
        form->printerFactory = [pdf, atPrint]() -> std::unique_ptr<QPrinter> {
            auto p = std::make_unique<TObservedPrinter>(atPrint);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(QString::fromStdString(pdf));
            return p;
        };
    }
    static QString Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    struct TPdf {
        int pages = -1;
        int imageWidth = -1;   // all strips are this wide (-1: they differ)
        int imageHeight = 0;   // the strips' heights added up
        int largestImage = 0;  // the widest or tallest image's size
    };
    // Pages and the window image's size, from the PDF itself.
    static TPdf ReadPdf(const std::string& pdf)
    {
        TPdf r;
        for (const QString& line : Run("pdfinfo", {QString::fromStdString(pdf)}).split('\n'))
            if (line.startsWith("Pages:"))
                r.pages = line.mid(6).trimmed().toInt();
        bool first = true;
        for (const QString& line : Run("pdfimages", {"-list", QString::fromStdString(pdf)}).split('\n')) {
            const QStringList f = line.simplified().split(' ');
            if (f.size() < 5 || f[2] != "image")
                continue;
            const int w = f[3].toInt();
            r.imageWidth = (first || r.imageWidth == w) ? w : -1;
            r.imageHeight += f[4].toInt();
            r.largestImage = std::max({r.largestImage, w, f[4].toInt()});
            first = false;
        }
        return r;
    }
    void FillRecordAndLogbook(int rows)
    {
        auto& s = form->Screen();
        s.BesitzerEdit.SetText("Halterbahn AG");
        s.WagenEdit.SetText("338047952183");
        auto& grid = s.FahrtenGrid;
        grid.SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r)
            grid.SetRow(r, {"W" + std::to_string(1000 + r), std::to_string(r - 1), "1,0", "0", "01.01.25"});
    }
    // What a print must give back.
    struct TLook {
        bool wartung, fahrten, toolBar;
        TColor form, wartungColour, fahrtenColour, status;
        int contentMin, contentMax;
        bool operator==(const TLook&) const = default;
    };
    TLook Look()
    {
        auto& s = form->Screen();
        QWidget* content = form->ScrollBox()->widget();
        return {form->WidgetOf("WartungGroupBox")->isVisible(),
                form->WidgetOf("FahrtenGroupBox")->isVisible(),
                form->ToolBar()->isVisible(),
                s.Form.Color(),
                s.WartungGroupBox.Color(),
                s.FahrtenGroupBox.Color(),
                s.FahrtenStatus.Color(),
                content->minimumHeight(),
                content->maximumHeight()};
    }
    bool HaveTools()
    {
        return !QStandardPaths::findExecutable("pdfimages").isEmpty() &&
               !QStandardPaths::findExecutable("pdfinfo").isEmpty();
    }

    std::vector<std::string> messages;
    TCatchingEnvironment* environment = nullptr;
};

}  // namespace

// The record on one vector page: its texts are texts in the PDF (no picture of the window),
// under a head with the wagon, the serial number, the date of the read and the page. The
// window looks as before, and the message line says "Gedruckt".
TEST_F(PrintTest, RecordPageIsDrawnAsVectorsUnderItsHead)
{
    if (!HaveTools() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) missing";
    FillRecordAndLogbook(3);
    form->Core().Counter.RecordSerial = "LZ190417";
    form->Core().Record.SavedExportFiles = {dir + "/Wartung lesen 338047952183_20261213-081502.csv"};
    const TLook before = Look();
    const std::string pdf = dir + "/wartung.pdf";
    PrintTo(pdf, [&] { EXPECT_EQ(form->Screen().WartungGroupBox.Color(), ColourWhite); });
    form->WartungDrucken1Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Look(), before);
    EXPECT_EQ(form->Screen().SpacePanel.Text(), "Gedruckt in " + pdf);

    const TPdf p = ReadPdf(pdf);
    EXPECT_EQ(p.pages, 1);
    // No picture of the window: at most the style's small pieces (button and frame edges).
    EXPECT_LT(p.largestImage, form->WidgetOf("WartungGroupBox")->width() / 2);
    const QString text = Run("pdftotext", {"-layout", QString::fromStdString(pdf), "-"}).simplified();
    for (const char* expected :
         {"Wartungsdaten \u2013 Wagennummer 338047952183", "Seite 1 von 1",
          "Seriennummer LZ190417 \u00B7 gelesen am 13.12.2026 08:15", "Gedruckt am 14.12.2026",
          "Halterbahn AG", "Radsatznummer", "Kilometerstand"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// Without a printer given, the command opens the print preview; "Als PDF speichern …" prints
// into the file the user names, and closing the preview prints nothing and says so.
TEST_F(PrintTest, PreviewSavesAPdfOrIsClosedWithoutPrinting)
{
    FillRecordAndLogbook(40);
    form->printerFactory = nullptr;
    const std::string pdf = dir + "/fahrten.pdf";
    QString suggested;
    form->askPdfFile = [&](const QString& s) {
        suggested = s;
        return QString::fromStdString(pdf);
    };
    int pagesShown = -1;
    for (const bool save : {true, false}) {
        QTimer::singleShot(0, [&, save] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()),
                                     10000);
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                pagesShown = widget->pageCount();
            if (save)
                preview->findChild<QAction*>(QStringLiteral("PdfAction"))->trigger();
            else
                preview->reject();
        });
        form->Fahrtenbuchdrucken1Click();
        if (save) {
            EXPECT_EQ(pagesShown, 1) << "the preview shows the pages";
            EXPECT_EQ(suggested.toStdString(), folders.ExportDir + "Fahrtenbuch W1001.pdf");
            EXPECT_TRUE(std::filesystem::is_regular_file(pdf));
            EXPECT_EQ(form->Screen().SpacePanel.Text(), "Gedruckt in " + pdf);
            EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 400);
        } else {
            EXPECT_EQ(form->Screen().SpacePanel.Text(), "Nicht gedruckt: abgebrochen.");
        }
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

namespace {

// One word of a PDF page as pdftotext -bbox gives it, in points from the page's top.
struct TWord {
    int page;
    double top;
    QString text;
};

std::vector<TWord> PdfWords(const QString& html)
{
    std::vector<TWord> words;
    int page = 0;
    const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page")))
            ++page;
        else
            words.push_back({page, m.captured(1).toDouble(), m.captured(2)});
    }
    return words;
}

}  // namespace

TEST_F(PrintTest, LogbookPagesWithHeadsAndReadableRows)
{
    if (!HaveTools() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) missing";
    const int rows = 2191;  // a full logbook
    FillRecordAndLogbook(rows);
    form->Screen().FahrtenStatus.SetText(LogbookStatusLineAfterRead(rows - 1));
    form->WidgetOf("FahrtenGroupBox")->setFixedHeight(300);
    const TLook before = Look();
    const std::string pdf = dir + "/fahrten.pdf";
    PrintTo(pdf, [&] { EXPECT_EQ(Look(), before) << "the window does not change for a logbook print"; });
    form->Fahrtenbuchdrucken1Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Look(), before);
    EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 400);

    const TPdf p = ReadPdf(pdf);
    ASSERT_GT(p.pages, 1);
    const std::vector<TWord> words = PdfWords(Run("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"}));
    // Every page headed with the wagon, the print date and its number.
    for (int page = 1; page <= p.pages; ++page) {
        QStringList text;
        for (const TWord& w : words)
            if (w.page == page)
                text << w.text;
        const QString all = text.join(' ');
        EXPECT_TRUE(all.contains("Wagennummer W1001")) << page;
        EXPECT_TRUE(all.contains("Gedruckt am 14.12.2026")) << page;
        EXPECT_TRUE(all.contains("2191 Tage im Fahrtenbuch gespeichert, noch 0 Tage frei. Achtung:")) << page;
        EXPECT_TRUE(all.contains(QString("Seite %1 von %2").arg(page).arg(p.pages))) << page;
        for (const char* column : {"Wagennr", "Index", "Kilometerstand", "Tageskilometer", "Datum"})
            EXPECT_TRUE(text.contains(column)) << page << " " << column;
    }
    // Every row once, in order, each at least 3 mm below the one before on its page.
    const double minRowPt = 3.0 / 25.4 * 72;
    int next = 1;
    const TWord* previous = nullptr;
    double smallest = 1e9;
    int tablePage = 0;  // the page whose table has begun (the head above it names the wagon too)
    for (const TWord& w : words) {
        if (w.text == "Wagennr") {
            tablePage = w.page;
            continue;
        }
        if (w.page != tablePage || w.text != QString("W%1").arg(1000 + next))
            continue;
        if (previous && previous->page == w.page)
            smallest = std::min(smallest, w.top - previous->top);
        previous = &w;
        ++next;
    }
    EXPECT_EQ(next - 1, rows) << "rows found in order";
    EXPECT_GE(smallest, minRowPt) << "row height in points";
    EXPECT_LT(smallest, 3 * minRowPt) << "rows stay compact";
}

TEST_F(PrintTest, NoPrinterLeavesTheWindowUntouchedBehindTheMessage)
{
    FillRecordAndLogbook(5);
    form->WidgetOf("FahrtenGroupBox")->setFixedHeight(250);
    const TLook before = Look();
    form->printerFactory = [] { return std::unique_ptr<QPrinter>(); };
    int seen = 0;
    environment->atMessage = [&] {
        ++seen;
        EXPECT_EQ(Look(), before);
        EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 250);
    };
    form->WartungDrucken1Click();
    form->Fahrtenbuchdrucken1Click();
    EXPECT_EQ(seen, 2);
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& m : messages)
        EXPECT_EQ(m, "Drucken: Es ist kein Drucker eingerichtet.\r"
                     "Bitte einen Standarddrucker einrichten und den Druck wiederholen.");
    EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 250) << "nothing was printed";
}

TEST_F(PrintTest, NoPrinterOrAFailedPrintIsSaidAndTheWindowComesBack)
{
    FillRecordAndLogbook(5);
    form->WidgetOf("FahrtenGroupBox")->setFixedHeight(250);
    const TLook before = Look();

    form->printerFactory = [] { return std::unique_ptr<QPrinter>(); };
    form->WartungDrucken1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Drucken: Es ist kein Drucker eingerichtet.\r"
                           "Bitte einen Standarddrucker einrichten und den Druck wiederholen.");
    EXPECT_EQ(Look(), before);

    // A printer that cannot take the job: a file in a folder that does not exist. The
    // window is back before the message.
    environment->atMessage = [&] { EXPECT_EQ(Look(), before); };
    for (const bool logbook : {false, true}) {
        PrintTo(dir + "/missing/print.pdf");
        if (logbook)
            form->Fahrtenbuchdrucken1Click();
        else
            form->WartungDrucken1Click();
        ASSERT_EQ(messages.size(), logbook ? 3u : 2u);
        EXPECT_NE(messages.back().find("Der Druck auf \"" + dir + "/missing/print.pdf\" ist fehlgeschlagen."),
                  std::string::npos)
            << messages.back();
        EXPECT_EQ(Look(), before);
    }
    EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 400);
}
