// The history window ("Verlauf"): every wagon of the history database with its newest
// operation, the mean of its logbook, its maintenance dates, what is due and its hints; for
// the wagon selected its operations, hints and a chart of its kilometres per day. A second tab
// "Radsätze" finds a wheelset's passport.
//
// The list is read once when the window opens (and after an import); the search filters it
// in memory, so typing stays fast with thousands of wagons. Days are day numbers
// (record/Dates.h); "today" is a parameter, so that tests see fixed day counts.
#pragma once

#include "FleetSyncer.h"
#include "history/HistoryColumns.h"
#include "history/HistoryImport.h"
#include "settings/DataFolders.h"

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace odoline {

class TKmChart;
class TWagonListModel;
class TWheelsetPanel;

// The fleet server as the history window shows it.
struct THistoryFleetView {
    bool Workshops = false;          // the lists show the column "Werkstatt"
    TFleetSyncer* Syncer = nullptr;  // the window's syncs; null: no fleet server set, no status line
};

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    // db must be open and outlive the window. intervals: the maintenance intervals of the
    // preset; with none configured there are no due columns. today: the day number the days
    // since a maintenance and the overdue marks count from.
    // fleet: the workshop columns and the fleet's status line (the syncer must outlive the
    // window); the list is read again whenever a sync ends.
    THistoryForm(THistoryDatabase& db, TDataFolders folders, TMaintenanceIntervals intervals, int today,
                 QWidget* parent = nullptr, THistoryFleetView fleet = {});
    ~THistoryForm() override;

    // Reads the wagon list again (after an import); the search and the wagon shown stay.
    void Reload();
    // Selects a wagon of the list shown and shows its operations and chart; false when the
    // list (as filtered) does not hold it.
    bool SelectWagon(const QString& wagon);
    // The wagon whose details are shown; empty when none.
    QString ShownWagon() const { return shownWagon_; }
    // Writes the chart as it is shown as a PNG file. Not ok with a German message.
    TResult SaveChartPng(const QString& path);
    // Writes every logbook day the history knows of the wagon shown as CSV (the columns of
    // odoline-cli history WAGEN --tage, numbers in German). Not ok with a German message.
    TResult SaveDaysCsv(const QString& path);

    // For tests and the screenshots.
    QLineEdit* SearchEdit() const noexcept { return search_; }
    QTableView* WagonView() const noexcept { return wagonView_; }
    QLabel* StatusLabel() const noexcept { return status_; }
    QLabel* FleetStatusLabel() const noexcept { return fleetStatus_; }
    QTableWidget* OperationsTable() const noexcept { return operations_; }
    TKmChart* Chart() const noexcept { return chart_; }
    QPushButton* ImportButton() const noexcept { return importBtn_; }
    QPushButton* SaveChartButton() const noexcept { return saveChartBtn_; }
    QPushButton* SaveDaysButton() const noexcept { return saveDaysBtn_; }
    QLabel* HintsLabel() const noexcept { return hints_; }
    QTabWidget* Tabs() const noexcept { return tabs_; }
    TWheelsetPanel* Wheelsets() const noexcept { return wheelsets_; }
    int WagonRows() const;

public slots:
    // "Exportdateien einlesen": reads the export folder and its archive into the history
    // and shows what it found.
    void ImportClick();
    // "Diagramm als PNG speichern …": asks for the file, then SaveChartPng.
    void SaveChartClick();
    // "Fahrtenbuch als CSV speichern …": asks for the file, then SaveDaysCsv.
    void SaveDaysClick();
    // The fleet's status line again (a sync began or ended).
    void UpdateFleetStatus();

private:
    void BuildWagonList(const TMaintenanceIntervals& intervals, int today);
    void BuildFleetStatus();
    void BuildDetails();
    QLayout* BuildButtons();
    void ConnectWagonList();
    // Makes the row the current one, selected and in sight.
    void MarkRow(int row);
    void ShowWagon(const QString& wagon);
    void ShowOperations(const std::string& wagon);
    void ShowChart(const std::string& wagon);
    void ShowHints(const QString& wagon);
    // Asks where to save a file of the wagon shown; empty when cancelled.
    QString AskSavePath(const QString& title, const QString& name, const QString& filter,
                        const QString& suffix);
    void UpdateStatus();
    void ShowMessage(const std::string& text, bool warning);

    THistoryDatabase& db_;
    TDataFolders folders_;
    // What could not be read from the history (the list, the wagon's details): shown in the
    // status line instead of the counts.
    std::string listError_;
    std::string detailError_;
    QString shownWagon_;

    QLineEdit* search_ = nullptr;
    QTableView* wagonView_ = nullptr;
    TWagonListModel* model_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* fleetStatus_ = nullptr;
    THistoryFleetView fleet_;
    QTableWidget* operations_ = nullptr;
    TKmChart* chart_ = nullptr;
    QPushButton* importBtn_ = nullptr;
    QPushButton* saveChartBtn_ = nullptr;
    QPushButton* saveDaysBtn_ = nullptr;
    QLabel* hints_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    TWheelsetPanel* wheelsets_ = nullptr;
};

}  // namespace odoline
