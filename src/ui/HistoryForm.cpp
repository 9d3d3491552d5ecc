/*
 * Shows the history file in a dialog. One tab has a searchable, sortable wagon list with due
 * colouring and a status line, and under it the chosen wagon's hints, operations and
 * kilometre-per-day chart; a second tab holds the wheelsets. TWagonListModel keeps every wagon
 * that Reload read and, on each search keystroke or header click, rebuilds only its list of shown
 * indices. A model reset marks the shown wagon again, and a change of current row calls ShowWagon,
 * which reads that wagon's operations, logbook and zeroings from the database. Errors from reading
 * the list and from reading the details are kept apart and replace the counts in the status line.
 * The buttons import the export files and reload, or save the chart as PNG or the wagon's days as
 * CSV.
 */
#include "HistoryForm.h"

#include "Environment.h"
#include "HistoryRecorder.h"
#include "KmChart.h"
#include "QtEnvironment.h"
#include "WheelsetPanel.h"
#include "record/ExportFiles.h"
#include "record/NumberFormat.h"
#include "text/TextLines.h"
#include "upkeep/WagonBook.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace odoline {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q8(const std::string& s) { return QString::fromStdString(s); }

const QLocale& German()
{
    // Built on the first call only. toString with it groups thousands the German way, so 1234
    // becomes "1.234".
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// The window writes its numbers in German, as all its texts.
const THistoryNumberFormat WindowFormat{TNumberSeparators{}, true};

// The overdue background colours a whole row; the overdue text colour is used only in the cells
// whose column reports that line as overdue.
const QColor OverdueBackground(255, 214, 214);
const QColor OverdueText(160, 0, 0);
// Due within SoonDays: amber.
const QColor SoonBackground(255, 236, 179);
const QColor SoonText(150, 90, 0);

}  // namespace

// --- The wagon list ---

// The wagons as read from the history, filtered by the search and sorted in memory: a
// keystroke or a click on a header never goes back to the file.
class TWagonListModel : public QAbstractTableModel {
public:
    // Only columns marked InWindow are kept, so column numbers from the view index columns_ and
    // not the full set. today is the day number that due dates are compared with: a next due day 7
    // above it shows "fällig in 7 Tagen".
    TWagonListModel(const TMaintenanceIntervals& intervals, int today, bool workshops, QObject* parent)
        : QAbstractTableModel(parent), intervals_(intervals), today_(today)
    {
        for (TWagonColumn& column : WagonColumns(intervals_, workshops))
            if (column.InWindow)
                columns_.push_back(std::move(column));
    }

    // Takes the wagons by value and moves them in. The due state and the search key are worked out
    // once here, not on each repaint or keystroke.
    void SetWagons(std::vector<TWagonSummary> wagons)
    {
        all_.clear();
        all_.reserve(wagons.size());
        for (TWagonSummary& w : wagons) {
            TRow row;
            // Key and Due are taken from w before the move on the next lines empties it.
            row.Key = LowerAsciiText(w.Wagon);
            row.Line.Due = WagonDueOf(w, intervals_, today_);
            row.Line.Wagon = std::move(w);
            all_.push_back(std::move(row));
        }
        Rebuild();
    }
    void SetSearch(const QString& text)
    {
        // Lowered by the same function as each row's Key, so both sides of the find compare alike.
        // Blank input leaves search_ empty, and then every row is shown.
        search_ = LowerAsciiText(text.trimmed().toStdString());
        Rebuild();
    }

    int Total() const { return static_cast<int>(all_.size()); }
    int OverdueShown() const { return overdueShown_; }
    int SoonShown() const { return soonShown_; }
    bool HasDueColumns() const { return intervals_.Any(); }
    const TWagonSummary* WagonAt(int row) const
    {
        // row is a row of the view, mapped through shown_ into all_. An invalid index's row of -1
        // gives null.
        return row >= 0 && row < rowCount() ? &all_[shown_[row]].Line.Wagon : nullptr;
    }
    // An exact match on the wagon number, searched only among the shown rows: a wagon that the
    // search filters out gives -1 just like an unknown one.
    int RowOf(const QString& wagon) const
    {
        const std::string w = wagon.toStdString();
        for (std::size_t r = 0; r < shown_.size(); ++r)
            if (all_[shown_[r]].Line.Wagon.Wagon == w)
                return static_cast<int>(r);
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal headings have text; the vertical header is hidden by the window.
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const TWagonColumn& column = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return Q8(column.WindowHeading());
        if (role == Qt::ToolTipRole && !column.ToolTip.empty())
            return Q8(column.ToolTip);
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        // shown_ turns the view's row into the index in all_ that holds the line.
        const TWagonLine& line = all_[shown_[index.row()]].Line;
        const TWagonColumn& column = columns_[static_cast<std::size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            return Q8(column.Text(line, WindowFormat));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.AlignRight ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // The background marks the whole row, and overdue wins over soon.
            if (line.Due.Overdue)
                return QVariant(OverdueBackground);
            return line.Due.Soon ? QVariant(SoonBackground) : QVariant();
        case Qt::ForegroundRole:
            // An empty predicate means the column never colours its text, so only columns that
            // carry these checks can turn red or amber.
            if (column.Overdue && column.Overdue(line))
                return QVariant(OverdueText);
            return column.Soon && column.Soon(line) ? QVariant(SoonText) : QVariant();
        case Qt::ToolTipRole:
            // The tooltip has the same order of precedence as the colours: overdue first, then due
            // soon with the number of days, and only then the hints, which appear only in the
            // hints column.
            if (line.Due.Overdue)
                return QVariant(QString::fromUtf8("überfällig"));
            if (line.Due.Soon && line.Due.Next)
                return QVariant(QString::fromUtf8("fällig in %1 Tagen").arg(*line.Due.Next - today_));
            // Escaped: the numbers in it come from counters and files.
            return column.Header == HintsHeader && !line.Wagon.Hints.empty()
                       ? QVariant(QStringLiteral("<p>%1</p>").arg(Q8(line.Wagon.Hints).toHtmlEscaped()))
                       : QVariant();
        default:
            return {};
        }
    }

    // Called by the view for a header click and for sortByColumn. Only the chosen column and order
    // are stored; the work is done in Rebuild.
    void sort(int column, Qt::SortOrder order) override
    {
        sortColumn_ = column;
        sortOrder_ = order;
        Rebuild();
    }

private:
    struct TRow {
        TWagonLine Line;  // the wagon, its days since, due dates (configured intervals only), overdue
        std::string Key;  // lower-case wagon number, what the search looks in
    };

    // shown_ := the rows that match the search, in the sort order (ties by wagon number).
    void Rebuild()
    {
        // The reset brackets the rebuild, so the view drops its rows and selection. The modelReset
        // handler in ConnectWagonList marks the shown wagon again afterwards.
        beginResetModel();
        shown_.clear();
        overdueShown_ = 0;
        soonShown_ = 0;
        // The overdue and soon counts cover only the rows the search lets through, so the status
        // line counts what the list shows.
        for (std::size_t i = 0; i < all_.size(); ++i)
            if (search_.empty() || all_[i].Key.find(search_) != std::string::npos) {
                shown_.push_back(i);
                overdueShown_ += all_[i].Line.Due.Overdue ? 1 : 0;
                soonShown_ += all_[i].Line.Due.Soon ? 1 : 0;
            }
        // The history gives the list by wagon number, the first column.
        const bool byWagonAscending = sortColumn_ == 0 && sortOrder_ == Qt::AscendingOrder;
        // stable_sort keeps the wagon-number order of all_ among equal keys, so ties stay sorted
        // by wagon number. A sort column outside the columns, such as -1, leaves the rows in
        // wagon-number order too.
        if (!byWagonAscending && sortColumn_ >= 0 && sortColumn_ < columnCount()) {
            const bool ascending = sortOrder_ == Qt::AscendingOrder;
            const auto& key = columns_[static_cast<std::size_t>(sortColumn_)].Key;
            std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
                return SortsBefore(key(all_[a].Line), key(all_[b].Line), ascending);
            });
        }
        endResetModel();
    }

    TMaintenanceIntervals intervals_;
    // Day number against which due days are counted.
    int today_;
    std::vector<TWagonColumn> columns_;  // those the window shows as columns
    std::vector<TRow> all_;              // by wagon number, as the history gives them
    std::vector<std::size_t> shown_;     // indices into all_
    std::string search_;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int overdueShown_ = 0;
    int soonShown_ = 0;
};

// --- The window ---

namespace {

QPushButton* MakeButton(const QString& text, const char* name)
{
    // Made without a parent: the layout it is added to hands it to the dialog.
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    // Enter in the search field belongs to no button.
    button->setAutoDefault(false);
    return button;
}

// Column widths: the widest of the first rows, or the heading wrapped into two lines when that
// is wider, so that eleven columns fit a 1024-pixel screen.
void FitColumns(QTableView& view)
{
    // Each column becomes as wide as the larger of two measures: its content, or its heading
    // broken at the best space plus the padding for the margins and the sort mark.
    QHeaderView& header = *view.horizontalHeader();
    const QFontMetrics fm(header.font());
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int padding = 4 * margin + header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
    // The style draws the heading with these flags: the word wrap goes along.
    header.setDefaultAlignment(Qt::AlignCenter | static_cast<Qt::Alignment>(Qt::TextWordWrap));
    // Room for two lines of heading, so a wrapped heading is never cut off.
    header.setMinimumHeight(2 * fm.lineSpacing() + 2 * margin + 4);
    for (int c = 0; c < view.model()->columnCount(); ++c) {
        const QString title = view.model()->headerData(c, Qt::Horizontal).toString();
        const QStringList words = title.split(QLatin1Char(' '));
        int heading = fm.horizontalAdvance(title);
        // Tries every break between words and keeps the one whose longer line is shortest. For
        // "Tage seit Null" it tries "Tage" over "seit Null" and "Tage seit" over "Null", and keeps
        // the smaller of the two maxima. It is never wider than the heading on one line.
        for (qsizetype i = 1; i < words.size(); ++i)
            heading = std::min(heading, std::max(fm.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' '))),
                                                 fm.horizontalAdvance(words.mid(i).join(QLatin1Char(' ')))));
        // Called through QAbstractItemView, where the method is public. The virtual call still
        // measures the table's cells, looking only at as many rows as the header's resize
        // precision allows.
        const int content = static_cast<const QAbstractItemView&>(view).sizeHintForColumn(c);
        view.setColumnWidth(c, std::max(content, heading + padding));
    }
}

// Two panes that share the room as given at first and any room added equally; neither can
// be pushed out of sight.
QSplitter* MakeSplitter(Qt::Orientation orientation, const char* name, QWidget* first, QWidget* second,
                        const QList<int>& sizes)
{
    // Made without a parent; the caller's layout or splitter adopts it.
    auto* split = new QSplitter(orientation);
    split->setObjectName(QLatin1String(name));
    split->addWidget(first);
    split->addWidget(second);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes(sizes);
    split->setChildrenCollapsible(false);
    return split;
}

}  // namespace

THistoryForm::THistoryForm(THistoryDatabase& db, TDataFolders folders, TMaintenanceIntervals intervals,
                           int today, QWidget* parent, THistoryFleetView fleet)
    : QDialog(parent), db_(db), folders_(std::move(folders)), fleet_(fleet)
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("Verlauf"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    // The parts are built before the layout that places them. BuildFleetStatus depends on fleet_
    // from the initializer list, and BuildButtons must come before the tab connection that uses
    // the save buttons.
    BuildWagonList(intervals, today);
    BuildFleetStatus();
    BuildDetails();
    QLayout* buttons = BuildButtons();

    auto* listBox = new QWidget;
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(wagonView_);
    listLayout->addWidget(status_);
    listLayout->addWidget(fleetStatus_);
    auto* detailBox = new QWidget;
    auto* detailLayout = new QVBoxLayout(detailBox);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(hints_);
    // Operations and chart side by side, at first in the ratio 480 to 520.
    detailLayout->addWidget(MakeSplitter(Qt::Horizontal, "DetailSplitter", operations_, chart_, {480, 520}),
                            1);
    // The list above the details, at first 560 to 440.
    QSplitter* split = MakeSplitter(Qt::Vertical, "ListSplitter", listBox, detailBox, {560, 440});

    auto* wagonPage = new QWidget;
    auto* wagonLayout = new QVBoxLayout(wagonPage);
    wagonLayout->addWidget(search_);
    wagonLayout->addWidget(split, 1);
    wheelsets_ = new TWheelsetPanel(db_);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("HistoryTabs"));
    tabs_->addTab(wagonPage, QStringLiteral("Wagen"));
    tabs_->addTab(wheelsets_, QString::fromUtf8("Radsätze"));
    // Each page's search field takes what is typed next. The chart and the days belong to the
    // wagon chosen on the first page: their buttons show only there.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        const bool wagons = index == 0;
        saveChartBtn_->setVisible(wagons);
        saveDaysBtn_->setVisible(wagons);
        (wagons ? search_ : wheelsets_->SearchEdit())->setFocus();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);

    // Connected before Reload, so the first reset already updates the status line through the
    // modelReset handler.
    ConnectWagonList();
    // No wagon is shown yet, so the chart starts with a title and no data.
    chart_->SetData(QString::fromUtf8("Kein Wagen ausgewählt"), {}, {});
    Reload();
    // Measured after Reload, so the widths fit the wagons read. An empty history sizes the columns
    // by their headings alone.
    FitColumns(*wagonView_);
    // No wagon is shown at this point, so the table is empty and its columns fit their headings.
    operations_->resizeColumnsToContents();

    // Fits a 1024 x 768 desktop; larger desktops get a little more.
    QSize size(1200, 720);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    // The minimum is never larger than the starting size, so on a small screen the dialog can
    // still be resized.
    setMinimumSize(QSize(640, 460).boundedTo(size));
    resize(size);
    // Typing right away searches the wagons.
    search_->setFocus();
}

// The search field, the wagon list and the status line under it.
void THistoryForm::BuildWagonList(const TMaintenanceIntervals& intervals, int today)
{
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("SearchEdit"));
    search_->setPlaceholderText(QString::fromUtf8("Wagennummer suchen …"));
    search_->setClearButtonEnabled(true);

    // Owned by the dialog. The workshops flag chooses which set of columns the list has.
    model_ = new TWagonListModel(intervals, today, fleet_.Workshops, this);
    wagonView_ = new QTableView;
    wagonView_->setObjectName(QStringLiteral("WagonView"));
    wagonView_->setModel(model_);
    wagonView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    wagonView_->setSelectionMode(QAbstractItemView::SingleSelection);
    wagonView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wagonView_->setAlternatingRowColors(true);
    wagonView_->setWordWrap(false);
    wagonView_->verticalHeader()->hide();
    // Fixed row heights of the font's height plus 6, so the view does not measure each row of a
    // long list.
    wagonView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    wagonView_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    wagonView_->horizontalHeader()->setHighlightSections(false);
    // Column widths from the first rows: the whole list would take long with many wagons.
    wagonView_->horizontalHeader()->setResizeContentsPrecision(200);
    // The wagon shown stays marked while the search field has the focus.
    QPalette palette = wagonView_->palette();
    // Copies the active highlight into the inactive group, which the palette otherwise paints
    // differently.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
    wagonView_->setPalette(palette);
    wagonView_->setSortingEnabled(true);
    // Wagon number, ascending, is the order SetWagons receives, so Rebuild sorts nothing for it;
    // this call sets the header's sort mark to match.
    wagonView_->sortByColumn(0, Qt::AscendingOrder);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("StatusLabel"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// The fleet's status line under the list's, with the technical text behind "Details".
void THistoryForm::BuildFleetStatus()
{
    fleetStatus_ = new QLabel;
    fleetStatus_->setObjectName(QStringLiteral("FleetStatusLabel"));
    fleetStatus_->setWordWrap(true);
    fleetStatus_->setTextFormat(Qt::RichText);
    fleetStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Without a syncer the line stays hidden, nothing is connected, and UpdateFleetStatus does
    // nothing.
    fleetStatus_->setVisible(fleet_.Syncer != nullptr);
    if (!fleet_.Syncer)
        return;
    // The line's only link is the "Details" one that UpdateFleetStatus adds. It opens the last
    // report's message together with its technical detail.
    connect(fleetStatus_, &QLabel::linkActivated, this, [this] {
        const auto& last = fleet_.Syncer->LastReport();
        if (last && !last->Detail.empty())
            ShowMessage(last->Message + "\r\rDetails:\r" + last->Detail, true);
    });
    connect(fleet_.Syncer, &TFleetSyncer::started, this, &THistoryForm::UpdateFleetStatus);
    // After every sync the wagons are read again, so the list shows the history file as the sync
    // left it, and then the line is updated.
    connect(fleet_.Syncer, &TFleetSyncer::finished, this, [this] {
        Reload();
        UpdateFleetStatus();
    });
    UpdateFleetStatus();
}

void THistoryForm::UpdateFleetStatus()
{
    if (!fleet_.Syncer)
        return;
    TFleetStatus status;
    status.Running = fleet_.Syncer->Running();
    status.Last = fleet_.Syncer->LastReport();
    TFleetState state;
    // A failed read leaves LastSync as it was initialised in TFleetStatus.
    if (db_.FleetState(state))
        status.LastSync = state.LastSync;
    db_.UnsentCount(status.Waiting);
    // A failure shows only while no sync runs and the last one ended in neither Done nor
    // Cancelled. A new sync clears the red until it ends.
    const bool failed = !status.Running && status.Last && status.Last->Outcome != TFleetSyncOutcome::Done &&
                        status.Last->Outcome != TFleetSyncOutcome::Cancelled;
    // Escaped because the label shows rich text; the link is added after escaping so that it stays
    // markup.
    QString text = Q8(FleetStatusText(status)).toHtmlEscaped();
    if (failed && !status.Last->Detail.empty())
        text += QStringLiteral(" <a href=\"details\">Details</a>");
    fleetStatus_->setStyleSheet(failed ? QStringLiteral("color: #a00000;") : QString());
    fleetStatus_->setText(text);
}

// The selected wagon's operations and chart.
void THistoryForm::BuildDetails()
{
    QStringList operationHeaders;
    // The same column list goes to FillHistoryTable in ShowOperations, so the headings and the
    // cells agree in number and order.
    for (const TOperationColumn& column : OperationColumns(fleet_.Workshops))
        operationHeaders << Q8(column.Header);
    operations_ = new QTableWidget(0, static_cast<int>(operationHeaders.size()));
    operations_->setObjectName(QStringLiteral("OperationsTable"));
    operations_->setHorizontalHeaderLabels(operationHeaders);
    operations_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    operations_->setSelectionBehavior(QAbstractItemView::SelectRows);
    operations_->setWordWrap(false);
    operations_->verticalHeader()->hide();
    operations_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    operations_->horizontalHeader()->setStretchLastSection(true);

    chart_ = new TKmChart;
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->setMinimumSize(320, 220);

    hints_ = new QLabel;
    hints_->setObjectName(QStringLiteral("HintsLabel"));
    hints_->setWordWrap(true);
    // Wagon and wheelset numbers come from counters and files: shown as they are, never as markup.
    hints_->setTextFormat(Qt::PlainText);
    hints_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same amber as SoonText, written in hex.
    hints_->setStyleSheet(QStringLiteral("color: #965a00;"));
    // Shown only by ShowHints, for a wagon that has hints.
    hints_->hide();
}

// The row of buttons under everything, connected.
QLayout* THistoryForm::BuildButtons()
{
    importBtn_ = MakeButton(QStringLiteral("Exportdateien einlesen"), "ImportBtn");
    importBtn_->setToolTip(
        QStringLiteral("Liest die Dateien im Export-Ordner und im Archiv in den Verlauf ein"));
    saveChartBtn_ = MakeButton(QString::fromUtf8("Diagramm als PNG speichern …"), "SaveChartBtn");
    // Enabled by ShowWagon: there is nothing to save until a wagon is shown.
    saveChartBtn_->setEnabled(false);
    saveDaysBtn_ = MakeButton(QString::fromUtf8("Fahrtenbuch als CSV speichern …"), "SaveDaysBtn");
    saveDaysBtn_->setToolTip(
        QString::fromUtf8("Jeder bekannte Fahrtenbuchtag des Wagens über alle Nullstellungen"));
    saveDaysBtn_->setEnabled(false);
    QPushButton* closeBtn = MakeButton(QString::fromUtf8("Schließen"), "CloseBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(importBtn_);
    buttons->addWidget(saveChartBtn_);
    buttons->addWidget(saveDaysBtn_);
    buttons->addStretch(1);
    buttons->addWidget(closeBtn);

    connect(importBtn_, &QPushButton::clicked, this, &THistoryForm::ImportClick);
    connect(saveChartBtn_, &QPushButton::clicked, this, &THistoryForm::SaveChartClick);
    connect(saveDaysBtn_, &QPushButton::clicked, this, &THistoryForm::SaveDaysClick);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

void THistoryForm::ConnectWagonList()
{
    // Each keystroke filters the list in memory, without reading the file.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->SetSearch(text); });
    // After a search or a sort the wagon shown stays selected while it is in the list.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        UpdateStatus();
        // MarkRow makes the row current again. The row-change handler then finds the same wagon
        // and reads nothing.
        if (const int row = model_->RowOf(shownWagon_); !shownWagon_.isEmpty() && row >= 0)
            MarkRow(row);
    });
    connect(wagonView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A current row that the keyboard focus set is marked as well.
                wagonView_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
                // Only a different wagon loads its details, so marking a row again after a search,
                // sort or reload does not read the database.
                if (const TWagonSummary* w = model_->WagonAt(current.row()); w && Q8(w->Wagon) != shownWagon_)
                    ShowWagon(Q8(w->Wagon));
            });
}

void THistoryForm::MarkRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    // Current and selected together, with the whole row marked; scrollTo then brings the row into
    // view.
    wagonView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    wagonView_->scrollTo(index);
}

THistoryForm::~THistoryForm() = default;

int THistoryForm::WagonRows() const { return model_->rowCount(); }

void THistoryForm::Reload()
{
    std::vector<TWagonSummary> wagons;
    // On failure the error is kept for the status line and whatever wagons came back are shown,
    // possibly none.
    const TResult r = db_.Wagons(wagons);
    listError_ = r ? std::string() : r.message;
    // The reset this causes runs the modelReset handler before the details of the shown wagon are
    // read again below.
    model_->SetWagons(std::move(wagons));
    // The wagon shown may have new operations (an import).
    if (!shownWagon_.isEmpty())
        ShowWagon(shownWagon_);
    UpdateStatus();
}

bool THistoryForm::SelectWagon(const QString& wagon)
{
    // The wagon is marked only if the search lets it through. The result is true only when marking
    // it made it the shown wagon or it already was.
    const int row = model_->RowOf(wagon);
    if (row < 0)
        return false;
    MarkRow(row);
    return shownWagon_ == wagon;
}

void THistoryForm::UpdateStatus()
{
    // An error takes the place of the counts, and an error reading the list goes before one
    // reading the details.
    if (!listError_.empty() || !detailError_.empty()) {
        status_->setStyleSheet(QStringLiteral("color: #a00000;"));
        status_->setText(MessageText(listError_.empty() ? detailError_ : listError_));
        return;
    }
    status_->setStyleSheet(QString());
    const int shown = model_->rowCount(), total = model_->Total();
    // Gives "12 von 340 Wagen, davon 3 überfällig, 5 in N Tagen fällig" while a search hides some
    // wagons, and "340 Wagen …" when none are hidden. The overdue part appears whenever intervals
    // are configured, even at 0; the soon part appears only above 0.
    QString text =
        shown == total
            ? QStringLiteral("%1 Wagen").arg(German().toString(total))
            : QStringLiteral("%1 von %2 Wagen").arg(German().toString(shown), German().toString(total));
    if (model_->HasDueColumns()) {
        text += QString::fromUtf8(", davon %1 überfällig").arg(German().toString(model_->OverdueShown()));
        if (model_->SoonShown() > 0)
            text += QString::fromUtf8(", %1 in %2 Tagen fällig")
                        .arg(German().toString(model_->SoonShown()), German().toString(SoonDays));
    }
    if (total == 0)
        text += QString::fromUtf8(" – der Verlauf ist noch leer.");
    status_->setText(text);
}

void THistoryForm::ShowWagon(const QString& wagon)
{
    shownWagon_ = wagon;
    // Cleared before the reads below, so an error left by the previous wagon goes. A later failing
    // read replaces an earlier one.
    detailError_.clear();
    const std::string w = wagon.toStdString();
    ShowOperations(w);
    ShowChart(w);
    ShowHints(wagon);
    // Enabled even if a read failed: the save methods read their data again for themselves.
    saveChartBtn_->setEnabled(true);
    saveDaysBtn_->setEnabled(true);
    UpdateStatus();
}

void THistoryForm::ShowOperations(const std::string& wagon)
{
    std::vector<THistoryOperation> operations;
    if (const TResult r = db_.Operations(wagon, operations); !r)
        detailError_ = r.message;
    FillHistoryTable(*operations_, OperationColumns(fleet_.Workshops), operations, WindowFormat);
}

void THistoryForm::ShowChart(const std::string& wagon)
{
    std::vector<TLogbookDay> days;
    std::vector<int> zeroings;
    TResult r = db_.Logbook(wagon, days);
    // The zeroing days are asked for only when the logbook was read. On a failure the chart shows
    // what came back so far.
    if (r)
        r = db_.ZeroingDays(wagon, zeroings);
    if (!r)
        detailError_ = r.message;

    QString title = QString::fromUtf8("%1 – Kilometer pro Tag").arg(Q8(wagon));
    if (days.empty())
        title += QString::fromUtf8(" (kein Fahrtenbuch im Verlauf)");
    chart_->SetData(title, std::move(days), std::move(zeroings));
}

void THistoryForm::ShowHints(const QString& wagon)
{
    // The hints come from the list model. A wagon that the search hides shows no hints line.
    const int row = model_->RowOf(wagon);
    const TWagonSummary* w = row >= 0 ? model_->WagonAt(row) : nullptr;
    const bool any = w && !w->Hints.empty();
    hints_->setText(any ? QString::fromUtf8("Hinweise zu %1: %2").arg(wagon, Q8(w->Hints)) : QString());
    hints_->setVisible(any);
}

TResult THistoryForm::SaveDaysCsv(const QString& path)
{
    TWagonBook book;
    // Reads the whole wagon book again from the database, independent of what the chart shows.
    TResult r = db_.Book(shownWagon_.toStdString(), book);
    if (r) {
        const std::vector<TDayColumn> columns = DayColumns();
        std::vector<std::string> cells;
        for (const TDayColumn& column : columns)
            cells.push_back(column.Header);
        // A heading line, then one line for each known day, each ending in CR LF.
        std::string text = HistoryCsvLine(cells) + "\r\n";
        for (const TKnownDay& day : book.Days) {
            cells.clear();
            for (const TDayColumn& column : columns)
                cells.push_back(column.Text(day, WindowFormat));
            text += HistoryCsvLine(cells) + "\r\n";
        }
        r = WriteWholeFile(path.toStdString(), text, TNewFileAccess::Default);
    }
    if (!r)
        r.message = "Das Fahrtenbuch konnte nicht gespeichert werden.\r\rDatei: " + path.toStdString() +
                    "\r" + r.message;
    return r;
}

void THistoryForm::SaveDaysClick()
{
    // The button is disabled without a wagon; this keeps the method harmless when it is called
    // anyway.
    if (shownWagon_.isEmpty())
        return;
    const QString path =
        AskSavePath(QString::fromUtf8("Fahrtenbuch als CSV speichern"),
                    Q8(SafeFileNamePart(shownWagon_.trimmed().toStdString() + " Fahrtenbuch.csv")),
                    QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    if (const TResult r = SaveDaysCsv(path); !r)
        ShowMessage(r.message, true);
}

QString THistoryForm::AskSavePath(const QString& title, const QString& name, const QString& filter,
                                  const QString& suffix)
{
    const QString exportDir = Q8(folders_.ExportDir);
    // Opens in the export folder when one is set and exists, else in the user's home folder.
    const QString folder = !exportDir.isEmpty() && QDir(exportDir).exists() ? exportDir : QDir::homePath();
    QFileDialog dialog(this, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // The suffix is added to a name typed without one.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(name);
    // An empty path means cancelled, and callers then do nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

TResult THistoryForm::SaveChartPng(const QString& path)
{
    // The PNG is built in memory first, so a failed encoding writes no file at all and the file is
    // written in a single call.
    const QImage picture = chart_->Image();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return TResult::Failure("Das Diagramm konnte nicht als Bild erzeugt werden.");
    TResult r = WriteWholeFile(path.toStdString(), bytes.toStdString(), TNewFileAccess::Default);
    if (!r)
        r.message = "Das Diagramm konnte nicht gespeichert werden.\r\rDatei: " + path.toStdString() + "\r" +
                    r.message;
    return r;
}

void THistoryForm::SaveChartClick()
{
    if (shownWagon_.isEmpty())
        return;
    const QString path =
        AskSavePath(QString::fromUtf8("Diagramm als PNG speichern"),
                    Q8(SafeFileNamePart(shownWagon_.trimmed().toStdString() + " Kilometer pro Tag.png")),
                    QStringLiteral("PNG-Bilder (*.png)"), QStringLiteral("png"));
    if (path.isEmpty())
        return;
    if (const TResult r = SaveChartPng(path); !r)
        ShowMessage(r.message, true);
}

void THistoryForm::ImportClick()
{
    // The import runs on this thread and blocks the window; the wait cursor shows that until it
    // returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TImportReport report = ImportExportFiles(db_, ExportFolders(folders_));
    QApplication::restoreOverrideCursor();
    // Reload runs before the report is shown, so the list behind the message already holds the
    // imported wagons.
    Reload();
    // A warning icon when the database part of the report is missing or any problem was reported,
    // an information icon otherwise.
    ShowMessage(ImportReportText(report), !report.Database || !report.Problems.empty());
}

void THistoryForm::ShowMessage(const std::string& text, bool warning)
{
    // The message goes through the program's environment, with this dialog as its parent and the
    // history caption as its title.
    TQtEnvironment env(this);
    env.ShowMessage(text, HistoryCaption, warning ? TMessageIcon::Warning : TMessageIcon::Information);
}

}  // namespace odoline
