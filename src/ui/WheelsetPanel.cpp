/*
 * Builds the wheelset tab: a search line and a button above a read-only table of fitments, with a
 * plain-text summary label below. Pressing Return in the search line and clicking the button both
 * run Find with the search text. Find clears the table and the label's colour, refuses an empty
 * number, asks the history database for the passport, and then shows one of three things: an error
 * in red, a message that the wheelset is not known, or the fitments table together with the total
 * and the changes.
 */
#include "WheelsetPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace odoline {

namespace {

QString Q8(const std::string& s) { return QString::fromStdString(s); }

// One format shared by the table fill and SummaryText, so the table and the summary write numbers
// the same way.
const THistoryNumberFormat WindowFormat{TNumberSeparators{}, true};

// The total and the changes, one line each.
std::string SummaryText(const TWheelsetPassport& p)
{
    // The total comes first and each change adds one line after it, so the text has no trailing
    // line break. With no changes, the text is the total alone.
    std::string text = PassportTotalText(p, WindowFormat.Separators);
    for (const TWheelsetChange& c : p.Changes)
        text += "\n" + WheelsetChangeText(c);
    return text;
}

}  // namespace

TWheelsetPanel::TWheelsetPanel(THistoryDatabase& db, QWidget* parent) : QWidget(parent), db_(db)
{
    setObjectName(QStringLiteral("WheelsetPanel"));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("WheelsetSearchEdit"));
    search_->setPlaceholderText(QString::fromUtf8("Radsatznummer …"));
    search_->setClearButtonEnabled(true);
    findBtn_ = new QPushButton(QStringLiteral("Suchen"));
    findBtn_->setObjectName(QStringLiteral("WheelsetFindBtn"));
    // Without this, inside a dialog the button could become the default button that Return
    // presses, on top of the line's own returnPressed.
    findBtn_->setAutoDefault(false);

    QStringList headers;
    const std::vector<TFitmentColumn> columns = FitmentColumns();
    for (const TFitmentColumn& column : columns)
        headers << Q8(column.Header);
    // The column count comes from the headers built from FitmentColumns. The table starts with no
    // rows; Find adds them.
    table_ = new QTableWidget(0, static_cast<int>(headers.size()));
    table_->setObjectName(QStringLiteral("FitmentsTable"));
    table_->setHorizontalHeaderLabels(headers);
    // setHorizontalHeaderLabels has already created the header items, so horizontalHeaderItem(c)
    // is not null here. Only columns with a non-empty ToolTip get one.
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        if (!columns[static_cast<std::size_t>(c)].ToolTip.empty())
            table_->horizontalHeaderItem(c)->setToolTip(Q8(columns[static_cast<std::size_t>(c)].ToolTip));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // With no rows yet, the columns are as wide as their headers. FillHistoryTable resizes them
    // again after each fill.
    table_->resizeColumnsToContents();

    summary_ = new QLabel(QString::fromUtf8("Radsatznummer eingeben: die Wagen, auf denen der Radsatz lief, "
                                            "mit Position, Zeitraum und Kilometern."));
    summary_->setObjectName(QStringLiteral("WheelsetSummaryLabel"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);  // numbers from counters and files, never markup
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(search_, 1);
    row->addWidget(findBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);

    connect(search_, &QLineEdit::returnPressed, this, [this] { Find(search_->text()); });
    connect(findBtn_, &QPushButton::clicked, this, [this] { Find(search_->text()); });
}

void TWheelsetPanel::Find(const QString& number)
{
    // The table and the red colour are reset first, so an earlier result or error never stays
    // beside a new message.
    table_->setRowCount(0);
    summary_->setStyleSheet(QString());
    // WheelsetKey is applied to the text, so a search of only blanks gives an empty key and shows
    // a prompt without querying the database.
    if (WheelsetKey(number.toStdString()).empty()) {
        summary_->setText(QString::fromUtf8("Bitte eine Radsatznummer eingeben."));
        return;
    }
    TWheelsetPassport passport;
    if (const TResult r = db_.Passport(number.toStdString(), passport); !r) {
        summary_->setStyleSheet(QStringLiteral("color: #a00000;"));
        // Carriage returns become blanks, while line feeds stay as line breaks in the plain-text
        // label.
        summary_->setText(Q8(r.message).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        return;
    }
    // A known query that finds no fitments shows the number as typed, trimmed of outer blanks.
    if (passport.Fitments.empty()) {
        summary_->setText(
            QString::fromUtf8("Der Radsatz „%1“ ist im Verlauf nicht bekannt.").arg(number.trimmed()));
        return;
    }
    FillHistoryTable(*table_, FitmentColumns(), passport.Fitments, WindowFormat);
    summary_->setText(Q8(SummaryText(passport)));
}

}  // namespace odoline
