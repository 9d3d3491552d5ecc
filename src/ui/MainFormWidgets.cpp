/*
 * Implements the main window's conversions from screen-model values to Qt types and its small
 * widgets. TDateEdit keeps three flags (fromDay_, typing_, movedOn_) that focus and clicks reset
 * and keyPressEvent reads to choose the section digits go into; while literal_ is non-empty it
 * replaces the date text. TGridModel mirrors a TStringGrid one row down, since grid row 0 is the
 * header, and caches its counts so ShapeChanged can tell views to insert, remove or reset.
 * TRecordPane switches its box layout between stacked and side by side on each resize.
 */
#include "MainFormWidgets.h"

#include "record/Dates.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

namespace odoline {

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

QDate ToQDate(std::chrono::year_month_day d)
{
    // The year converts to int directly; month and day allow only an explicit conversion to
    // unsigned, hence the double cast.
    return QDate(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
}

void SetRole(QPalette& p, QPalette::ColorRole role, TColor c)
{
    // Font roles get the colour in Active and Inactive only and ColourDisabledText in Disabled, so
    // a disabled control greys out whatever enabled colour is set; any other role is set in all
    // groups at once.
    switch (role) {
    case QPalette::WindowText:
    case QPalette::Text:
    case QPalette::ButtonText:
        p.setColor(QPalette::Active, role, ToQColor(c));
        p.setColor(QPalette::Inactive, role, ToQColor(c));
        p.setColor(QPalette::Disabled, role, ToQColor(ColourDisabledText));
        break;
    default:
        p.setColor(role, ToQColor(c));
        break;
    }
}

void SetRole(QWidget* w, QPalette::ColorRole role, TColor c)
{
    // A copy is changed and set back; setPalette is what makes the change take effect.
    QPalette p = w->palette();
    SetRole(p, role, c);
    w->setPalette(p);
}

QFont WindowFont(int pixelSize, bool bold)
{
    QFont f;
    // Qt uses the first installed family of this list, so the window looks alike with or without
    // Arial.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// --- TDateEdit ---

TDateEdit::TDateEdit(QWidget* parent) : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QString::fromLatin1(PickerFormatDate));
    setDateRange(ToQDate(PickerFirstDay), ToQDate(PickerLastDay));
    // Lets eventFilter see mouse presses on the inner line edit.
    lineEdit()->installEventFilter(this);  // a click places the caret there
}

void TDateEdit::focusInEvent(QFocusEvent* e)
{
    // Entering the picker starts digit entry at the day again.
    fromDay_ = true;
    typing_ = false;
    QDateTimeEdit::focusInEvent(e);
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress) {
        fromDay_ = true;
        typing_ = false;
    }
    return QDateTimeEdit::eventFilter(watched, e);
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    // Only a single ASCII digit counts; isDigit alone would also accept digits of other scripts.
    const bool digit = text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128;
    const bool separator = text == QLatin1String(".") || text == QLatin1String(",");
    // The first digit of a run picks the section: the day after entry or a click (or with no
    // section), else the one the keys moved the caret to; the base class then types the digit into
    // it.
    if (digit && !typing_) {
        if (!literal_.isEmpty()) {
            // Dashes stand there: the date behind them is typed over.
            literal_.clear();
            // literal_ is cleared first, so textFromDateTime gives the real date again.
            lineEdit()->setText(textFromDateTime(dateTime()));
        }
        const Section at = currentSection();
        setSelectedSection(fromDay_ || at == NoSection ? DaySection : at);
        typing_ = true;
    } else if (separator && movedOn_) {
        // "15.03.2021": the full day has moved on to the month already; the dot must not
        // move on once more.
        movedOn_ = false;
        e->accept();
        return;
    } else if (!digit && !separator) {
        typing_ = false;
        fromDay_ = false;
    }
    const Section before = currentSection();
    QDateTimeEdit::keyPressEvent(e);
    // With "15", the "5" fills the day and the base class moves to the month, so movedOn_ is true
    // and the following "." is swallowed instead of skipping the month.
    movedOn_ = digit && currentSection() != before;
}

void TDateEdit::SetFormat(const QString& format)
{
    // A format with d, M or y is a date format; anything else, such as dashes, is shown as literal
    // text.
    const bool isDate = format.contains(QLatin1Char('d')) || format.contains(QLatin1Char('M')) ||
                        format.contains(QLatin1Char('y'));
    const QString literal = isDate ? QString() : format;
    const bool formatChanged = isDate && format != displayFormat();
    if (literal == literal_ && !formatChanged)
        return;  // resetting the text would move the caret while the user types a date
    literal_ = literal;
    if (formatChanged)
        setDisplayFormat(format);
    // Re-set through textFromDateTime, which now gives the literal or the date in the new format.
    lineEdit()->setText(textFromDateTime(dateTime()));
}

QString TDateEdit::textFromDateTime(const QDateTime& dt) const
{
    // Every text the base class builds shows the literal while one is set.
    return literal_.isEmpty() ? QDateTimeEdit::textFromDateTime(dt) : literal_;
}

// --- TGaugeWidget ---

void TGaugeWidget::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.fillRect(r, back);
    QRect filled = r;
    // position is a percentage: width 200 and position 37 fill 200*37/100 = 74 pixels.
    filled.setWidth(r.width() * position / 100);
    p.fillRect(filled, bar);
    p.setPen(isEnabled() ? fore : ToQColor(ColourDisabledText));
    p.drawText(r, Qt::AlignCenter, reading ? QStringLiteral("%1%").arg(position) : QStringLiteral("-"));
    p.end();
    // The base paint comes last so the sunken panel frame is drawn over the fill.
    QFrame::paintEvent(e);
}

// --- TGridModel ---

TGridModel::TGridModel(const TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(grid.RowCount() - 1), cols_(grid.ColCount())
{
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Cell takes (column, row); model row 0 reads grid row 1.
    return Q(grid_.Cell(index.column(), index.row() + 1));
}

QVariant TGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return Q(grid_.Cell(section, 0));
    return {};
}

void TGridModel::CellsChanged(int row)
{
    // Row 0 or -1 refreshes the header; -1 also refreshes all data rows, and row 3 refreshes model
    // row 2 when that is within the cached count.
    if (row == 0 || row < 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (row < 0) {
        // With no data rows index(0, 0) would be invalid, so nothing is emitted.
        if (rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    } else if (row >= 1 && row - 1 < rows_) {
        emit dataChanged(index(row - 1, 0), index(row - 1, cols_ - 1));
    }
}

void TGridModel::ShapeChanged()
{
    const int rows = grid_.RowCount() - 1;
    // The cached counts change only between begin and end, so views see the old shape before and
    // the new one after. A column change resets everything; rows are added or dropped at the end:
    // rows_ 5 and 7 data rows now inserts rows 5..6.
    if (grid_.ColCount() != cols_) {
        beginResetModel();
        cols_ = grid_.ColCount();
        rows_ = rows;
        endResetModel();
    } else if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
}

// --- TToolBarWidget ---

void TToolBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(200, 200, 200));
    g.setColorAt(1, QColor(255, 255, 255));  // the system's window (edit) colour
    p.fillRect(rect(), g);
}

TRecordPane::TRecordPane(QWidget* parent, QWidget* record, QWidget* logbook)
    : QWidget(parent), box_(new QBoxLayout(QBoxLayout::TopToBottom, this)), record_(record)
{
    // Up to its widest, then left and top: the fields keep the sizes they were laid out for.
    record_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    box_->addWidget(record_, 0, Qt::AlignLeft | Qt::AlignTop);
    // Stretch 1 gives the logbook all the room the record leaves, in either direction.
    box_->addWidget(logbook, 1);
}

void TRecordPane::SetWidths(int record, int logbookBeside)
{
    recordWidth_ = record;
    logbookBeside_ = logbookBeside;
    // Arranged at once so new widths apply without waiting for a resize.
    record_->setMaximumWidth(record);
    Arrange();
}

// Reads the layout's direction, so it always matches the last Arrange.
bool TRecordPane::LogbookBeside() const noexcept { return box_->direction() == QBoxLayout::LeftToRight; }

void TRecordPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Arrange();
}

void TRecordPane::Arrange()
{
    const QMargins m = box_->contentsMargins();
    // Width 1000, margins 9+9 and spacing 6 leave 976; record 600 and logbook 300 need 900, so
    // they go side by side. Until SetWidths, recordWidth_ 0 keeps them stacked.
    const int room = width() - m.left() - m.right() - box_->spacing();
    const bool beside = recordWidth_ > 0 && room >= recordWidth_ + logbookBeside_;
    const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The direction is set only on a change, so a resize that keeps it does not relayout.
    if (box_->direction() != direction)
        box_->setDirection(direction);
}

void TToolBarWidget::resizeEvent(QResizeEvent*)
{
    // Unset, the tool bar ignores its resizes.
    if (resized)
        resized();
}

}  // namespace odoline
