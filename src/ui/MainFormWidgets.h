// The main window's own small widgets and the conversions between the screen model's
// values and Qt's, shared by the window's layout, its binder and its screen fitting.
#pragma once

#include "ScreenModel.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QColor>
#include <QDate>
#include <QDateTimeEdit>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace odoline {

QColor ToQColor(TColor c);
QString Q(const std::string& s);
QDate ToQDate(std::chrono::year_month_day d);
// Font colour of a disabled control (read-only mode): plainly not the navy of an enabled
// one, and still dark enough to read a value by.
inline constexpr TColor ColourDisabledText = GreyColour(120);
// Sets one colour role of a widget's palette. A font colour (WindowText, Text, ButtonText)
// is the enabled look only: disabled, the control shows ColourDisabledText.
void SetRole(QWidget* w, QPalette::ColorRole role, TColor c);
// The same on a palette.
void SetRole(QPalette& p, QPalette::ColorRole role, TColor c);
// The window's font at a pixel size.
QFont WindowFont(int pixelSize, bool bold = false);

// Date picker that shows a literal text (the dashes of an empty or unreadable date) in
// place of the date when the model's display format is not a date format.
//
// Digits typed after the picker was entered or clicked fill in the date from the day on
// (day, month and year each move on to the next when full), wherever the click put the
// caret and also when dashes stand there: "01012024" gives 01.01.2024. After the caret
// was moved by key, digits fill in the part it stands in.
class TDateEdit : public QDateTimeEdit {
public:
    explicit TDateEdit(QWidget* parent);
    void SetFormat(const QString& format);
    const QString& Literal() const { return literal_; }

protected:
    QString textFromDateTime(const QDateTime& dt) const override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString literal_;
    bool fromDay_ = true;   // the next digits start at the day
    bool typing_ = false;   // digits are being typed into a part chosen for them
    bool movedOn_ = false;  // the last digit filled its part and moved on to the next
};

// Bar gauge 0..100 with its percentage written across it.
class TGaugeWidget : public QFrame {
public:
    explicit TGaugeWidget(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Sunken); }
    int position = 0;
    QColor bar = QColor(255, 64, 0);
    QColor back = QColor(224, 224, 224);
    QColor fore = QColor(25, 25, 25);
    bool reading = true;  // false: no reading to show ("-")

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The logbook grid's rows 1.. as a Qt table; row 0 is the header.
class TGridModel : public QAbstractTableModel {
public:
    TGridModel(const TStringGrid& grid, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

    // Grid row `row` changed (0: the header; -1: every row).
    void CellsChanged(int row);
    // The grid's row or column count changed.
    void ShapeChanged();

private:
    const TStringGrid& grid_;
    int rows_;
    int cols_;
};

// The scrolling area's content: the record at most at its design width, the logbook below it
// or, once the window is wide enough for both side by side, beside it at the window's full
// height; the logbook takes whatever room the record leaves.
class TRecordPane : public QWidget {
public:
    TRecordPane(QWidget* parent, QWidget* record, QWidget* logbook);
    // At the window's scale: the record's widest and the least width the logbook needs
    // beside it.
    void SetWidths(int record, int logbookBeside);
    bool LogbookBeside() const noexcept;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Arrange();

    QBoxLayout* box_;
    QWidget* record_;
    int recordWidth_ = 0;
    int logbookBeside_ = 0;
};

// The tool bar along the bottom: a grey-to-white gradient, buttons placed by the window.
class TToolBarWidget : public QWidget {
public:
    explicit TToolBarWidget(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ToolBar")); }
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
};

}  // namespace odoline
