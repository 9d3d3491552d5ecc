// The tab "Radsätze" of the history window: a wheelset's passport, found by its number: the
// wagons it was fitted to, positions, spans, kilometres, the total and the changes.
#pragma once

#include "history/HistoryColumns.h"

#include <QTableWidget>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace odoline {

// The rows of a table of the history's window: a cell a column, numbers right-aligned, the
// columns as wide as their texts.
template <typename Row>
void FillHistoryTable(QTableWidget& table, const std::vector<THistoryColumn<Row>>& columns,
                      const std::vector<Row>& rows, const THistoryNumberFormat& format)
{
    table.setRowCount(0);
    table.setRowCount(static_cast<int>(rows.size()));
    int r = 0;
    for (const Row& row : rows) {
        int c = 0;
        for (const THistoryColumn<Row>& column : columns) {
            auto* item = new QTableWidgetItem(QString::fromStdString(column.Text(row, format)));
            if (column.AlignRight)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table.setItem(r, c++, item);
        }
        ++r;
    }
    table.resizeColumnsToContents();
}

class TWheelsetPanel : public QWidget {
    Q_OBJECT
public:
    // db must be open and outlive the panel.
    explicit TWheelsetPanel(THistoryDatabase& db, QWidget* parent = nullptr);

    // Shows the passport of the wheelset with this number (letter case and blanks do not
    // matter); says so when the history does not know it.
    void Find(const QString& number);

    QLineEdit* SearchEdit() const noexcept { return search_; }
    QTableWidget* FitmentsTable() const noexcept { return table_; }
    QLabel* SummaryLabel() const noexcept { return summary_; }

private:
    THistoryDatabase& db_;
    QLineEdit* search_ = nullptr;
    QPushButton* findBtn_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace odoline
