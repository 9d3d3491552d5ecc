// The tab "Radsätze" of the history window: a wheelset's passport, found by its number: the
// wagons it was fitted to, positions, spans, kilometres, the total and the changes.
#pragma once

#include "history/HistoryDatabase.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace odoline {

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
