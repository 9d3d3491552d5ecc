// The two print commands, printing into a PDF file instead of the default printer.
#include "MainForm.h"
#include "WindowFixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace odoline;

namespace {

// The window's environment with its message boxes caught.
class TCatchingEnvironment : public TQtEnvironment {
public:
    explicit TCatchingEnvironment(std::vector<std::string>& messages) : messages_(messages) {}
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon, bool) override
    {
        messages_.push_back(caption + ": " + text);
    }

private:
    std::vector<std::string>& messages_;
};

class PrintTest : public odoline::test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        KeepDirWhen("ODOLINE_KEEP_PRINTS");
        ShowForm(std::make_unique<TCatchingEnvironment>(messages));
    }
    // Prints into pdf instead of the default printer; atPrint sees the window as it is
    // printed.
    void PrintTo(const std::string& pdf, std::function<void()> atPrint = {})
    {
        form->printerFactory = [pdf, atPrint] {
            if (atPrint)
                atPrint();
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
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
        int imageWidth = -1;  // all strips are this wide (-1: they differ)
        int imageHeight = 0;  // the strips' heights added up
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
};

}  // namespace

TEST_F(PrintTest, RecordPageWithoutLogbookAndToolBar)
{
    if (!HaveTools())
        GTEST_SKIP() << "pdfinfo/pdfimages (poppler-utils) missing";
    FillRecordAndLogbook(3);
    const TLook before = Look();
    const std::string pdf = dir + "/wartung.pdf";
    QWidget* content = form->ScrollBox()->widget();
    QWidget* wartung = form->WidgetOf("WartungGroupBox");
    const int wartungHeight = wartung->height();
    QSize printed;
    PrintTo(pdf, [&] {
        printed = content->size();
        EXPECT_FALSE(form->WidgetOf("FahrtenGroupBox")->isVisible());
        EXPECT_FALSE(form->ToolBar()->isVisible());
        EXPECT_EQ(form->Screen().Form.Color(), ColourWhite);
        EXPECT_EQ(form->Screen().WartungGroupBox.Color(), ColourWhite);
        EXPECT_EQ(wartung->height(), wartungHeight);
        EXPECT_EQ(wartung->mapTo(content, QPoint(0, 0)).y() + wartungHeight +
                      content->layout()->contentsMargins().bottom(),
                  content->height());
    });
    form->WartungDrucken1Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Look(), before);

    // One page with the image of the client area as it was at the print.
    const TPdf p = ReadPdf(pdf);
    EXPECT_EQ(p.pages, 1);
    EXPECT_EQ(p.imageWidth, printed.width());
    EXPECT_EQ(p.imageHeight, printed.height());
}

TEST_F(PrintTest, LogbookPageWithEveryRow)
{
    if (!HaveTools())
        GTEST_SKIP() << "pdfinfo/pdfimages (poppler-utils) missing";
    const int rows = 1500;  // taller than one strip of the image
    FillRecordAndLogbook(rows);
    const TLook before = Look();
    const std::string pdf = dir + "/fahrten.pdf";
    auto* grid = qobject_cast<QTableView*>(form->WidgetOf("FahrtenGrid"));
    QSize printed;
    PrintTo(pdf, [&] {
        printed = form->ScrollBox()->widget()->size();
        EXPECT_FALSE(form->WidgetOf("WartungGroupBox")->isVisible());
        EXPECT_FALSE(form->ToolBar()->isVisible());
        EXPECT_EQ(form->Screen().FahrtenStatus.Color(), ColourWhite);
        EXPECT_EQ(form->Screen().FahrtenGroupBox.Color(), ColourWhite);
        // Every row lies inside the grid's visible area, none scrolled away.
        EXPECT_EQ(grid->model()->rowCount(), rows);
        EXPECT_GE(grid->viewport()->height(), grid->verticalHeader()->length());
        EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
        const QRect last = grid->visualRect(grid->model()->index(rows - 1, 0));
        EXPECT_TRUE(grid->viewport()->rect().contains(last)) << last.y();
    });
    form->Fahrtenbuchdrucken1Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Look(), before);
    EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 400);

    const TPdf p = ReadPdf(pdf);
    EXPECT_EQ(p.pages, 1);
    EXPECT_EQ(p.imageWidth, printed.width());
    EXPECT_EQ(p.imageHeight, printed.height());
    EXPECT_GT(printed.height(), rows * grid->verticalHeader()->defaultSectionSize());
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

    // A printer that cannot take the job: a file in a folder that does not exist.
    PrintTo(dir + "/missing/fahrten.pdf");
    form->Fahrtenbuchdrucken1Click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("Der Druck auf \"" + dir + "/missing/fahrten.pdf\" ist fehlgeschlagen."),
              std::string::npos)
        << messages[1];
    EXPECT_EQ(Look(), before);
    EXPECT_EQ(form->WidgetOf("FahrtenGroupBox")->height(), 400);
}
