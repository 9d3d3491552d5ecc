#include "MainForm.h"

#include "ErrorModel.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"

#include "AboutBox.h"
#include "Pictures.h"
#include "SingleInstanceServer.h"
#include "TastaturForm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

Q_LOGGING_CATEGORY(lcStartup, "odoline.startup", QtWarningMsg)

namespace odoline {

namespace {

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

Qt::Alignment ToQt(TAlignment a)
{
    switch (a) {
    case TAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QDateTime ToQDateTime(LocalDateTime t)
{
    using namespace std::chrono;
    const auto day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> hms(t - day);
    return QDateTime(QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                     QTime(int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count())));
}

LocalDateTime FromQDateTime(const QDateTime& dt)
{
    using namespace std::chrono;
    const QDate d = dt.date();
    const QTime t = dt.time();
    return LocalDateTime(local_days(year(d.year()) / month(unsigned(d.month())) / day(unsigned(d.day())))) +
           hours(t.hour()) + minutes(t.minute()) + seconds(t.second());
}

void SetRole(QWidget* w, QPalette::ColorRole role, TColor c)
{
    QPalette p = w->palette();
    p.setColor(role, ToQColor(c));
    w->setPalette(p);
}

// Typing limit of an edit: a text set by the program may be longer, a typed one may not.
class TMaxLengthValidator : public QValidator {
public:
    TMaxLengthValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
    State validate(QString& input, int&) const override
    {
        return (max_ <= 0 || input.size() <= max_) ? Acceptable : Invalid;
    }

private:
    int max_;
};

// Date picker that shows a literal text (the dashes of an empty or unreadable date) in
// place of the date when the model's display format is not a date format.
class TDateEdit : public QDateTimeEdit {
public:
    explicit TDateEdit(QWidget* parent) : QDateTimeEdit(parent)
    {
        setCalendarPopup(true);
        setDisplayFormat(QString::fromLatin1(PickerFormatDate));
        setDateRange(ToQDateTime(LocalDateTimeOf(PickerMinDate)).date(),
                     ToQDateTime(LocalDateTimeOf(PickerMaxDate)).date());
    }
    void SetFormat(const QString& format)
    {
        const bool isDate = format.contains(QLatin1Char('d')) || format.contains(QLatin1Char('M')) ||
                            format.contains(QLatin1Char('y'));
        const QString literal = isDate ? QString() : format;
        const bool formatChanged = isDate && format != displayFormat();
        if (literal == literal_ && !formatChanged)
            return;  // resetting the text would move the caret while the user types a date
        literal_ = literal;
        if (formatChanged)
            setDisplayFormat(format);
        lineEdit()->setText(textFromDateTime(dateTime()));
    }
    const QString& Literal() const { return literal_; }

protected:
    QString textFromDateTime(const QDateTime& dt) const override
    {
        return literal_.isEmpty() ? QDateTimeEdit::textFromDateTime(dt) : literal_;
    }

private:
    QString literal_;
};

// Bar gauge 0..100 with its percentage written across it.
class TGaugeWidget : public QFrame {
public:
    explicit TGaugeWidget(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Sunken); }
    int position = 0;
    QColor bar = QColor(255, 64, 0);
    QColor back = QColor(224, 224, 224);
    QColor fore = QColor(25, 25, 25);

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.fillRect(r, back);
        QRect filled = r;
        filled.setWidth(r.width() * position / 100);
        p.fillRect(filled, bar);
        p.setPen(fore);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("%1%").arg(position));
        p.end();
        QFrame::paintEvent(e);
    }
};

// A label that reports clicks (the tool bar's free space).
class TClickPanel : public QLabel {
public:
    explicit TClickPanel(QWidget* parent) : QLabel(parent) {}
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked)
            clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

// The status button asks for its picture just before it is drawn.
class TStatusToolButton : public QToolButton {
public:
    explicit TStatusToolButton(QWidget* parent) : QToolButton(parent) {}
    std::function<void()> beforePaint;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (beforePaint)
            beforePaint();
        QToolButton::paintEvent(e);
    }
};

// The logbook grid's rows 1.. as a Qt table; row 0 is the header.
class TGridModel : public QAbstractTableModel {
public:
    TGridModel(const TStringGrid& grid, QObject* parent)
        : QAbstractTableModel(parent), grid_(grid), rows_(grid.RowCount() - 1), cols_(grid.ColCount())
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return Q(grid_.Cell(index.column(), index.row() + 1));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return Q(grid_.Cell(section, 0));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

    void CellsChanged(int row)
    {
        if (row == 0 || row < 0)
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        if (row < 0) {
            if (rows_ > 0)
                emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
        } else if (row >= 1 && row - 1 < rows_) {
            emit dataChanged(index(row - 1, 0), index(row - 1, cols_ - 1));
        }
    }
    void ShapeChanged()
    {
        const int rows = grid_.RowCount() - 1;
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

private:
    const TStringGrid& grid_;
    int rows_;
    int cols_;
};

QFont WindowFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

}  // namespace

// The tool bar along the bottom: a grey-to-white gradient, buttons placed by the window.
class TToolBarWidget : public QWidget {
public:
    explicit TToolBarWidget(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ToolBar")); }
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(200, 200, 200));
        g.setColorAt(1, QColor(255, 255, 255));  // the system's window (edit) colour
        p.fillRect(rect(), g);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (resized)
            resized();
    }
};

// Sizes of the design (pixels at scale 1), applied again after ScaleToScreen.
struct TMainForm::TDesignSizes {
    struct SizeRule {
        QWidget* widget;
        int minW = 0, minH = 0, fixW = 0, fixH = 0;
    };
    struct LayoutRule {
        QLayout* layout;
        int margin, spacing;
    };
    std::vector<SizeRule> sizes;
    std::vector<LayoutRule> layouts;
};

// ---------------------------------------------------------------------------------------

TMainForm::TMainForm(TPresetStore& preset, TDataFolders folders, QWidget* parent)
    : TMainForm(preset, std::move(folders), std::make_unique<TQtEnvironment>(), parent)
{
}

TMainForm::TMainForm(TPresetStore& preset, TDataFolders folders, std::unique_ptr<TQtEnvironment> env,
                     QWidget* parent)
    : QWidget(parent), env_(std::move(env)),
      core_(std::make_unique<TMainFormCore>(*env_, preset, std::move(folders))),
      design_(std::make_unique<TDesignSizes>())
{
    env_->SetMainWindow(this);
    setObjectName(QStringLiteral("MainForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildUi();
    BindAll();
    // The workflow boundary: a port fault ends here as a message, never inside Qt.
    commands.datenLesen = [this] {
        CatchPortFault(core_->Env, [this] { odoline::DatenLesenClick(*core_); });
    };
    commands.datenSchreiben = [this] {
        CatchPortFault(core_->Env, [this] { odoline::DatenSchreibenExecute(*core_); });
    };
    commands.nullstellung = [this] {
        if (nullstellungDialog_)
            CatchPortFault(core_->Env, [this] { odoline::NullBtnClick(*core_, *nullstellungDialog_); });
    };
    commands.wartungDrucken = [this] { WartungDrucken(*this, printerFactory); };
    commands.fahrtenbuchDrucken = [this] { FahrtenbuchDrucken(*this, printerFactory); };
    editWatcher_ = std::make_unique<TEditChangeWatcher>(*core_);
    resize(596, 742);
    qApp->installEventFilter(this);  // the message hook: wheel and keys
    ConnectScreens();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    core_->Screen.Unsubscribe(observerId_);
    // The widgets read the model while they go; they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* TMainForm::ToolBar() const { return toolBar_; }

QWidget* TMainForm::WidgetOf(const std::string& controlName) const
{
    const TControl* c = core_->Screen.Find(controlName);
    if (!c)
        return nullptr;
    auto it = widgets_.find(c);
    return it == widgets_.end() ? nullptr : it->second;
}

// --- Building ---

void TMainForm::BuildUi()
{
    setFont(WindowFont(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(ColourNavy));
    pal.setColor(QPalette::Text, ToQColor(ColourNavy));
    pal.setColor(QPalette::ButtonText, ToQColor(ColourNavy));
    setPalette(pal);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(true);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget(scrollBox_);
    content->setObjectName(QStringLiteral("ScrollContent"));
    auto* col = new QVBoxLayout(content);
    design_->layouts.push_back({col, 6, 6});
    col->addWidget(BuildWartung());
    col->addWidget(BuildFahrten(), 1);  // the logbook takes the height that is left
    scrollBox_->setWidget(content);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(scrollBox_, 1);
    main->addWidget(BuildToolBar());
    BuildMenu();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    connect(timer_, &QTimer::timeout, this, &TMainForm::TimerTimer);
    portTimer_ = new QTimer(this);
    portTimer_->setObjectName(QStringLiteral("PortTimer"));
    connect(portTimer_, &QTimer::timeout, this, &TMainForm::PortTimerTimer);
}

QWidget* TMainForm::BuildWartung()
{
    auto& s = Screen();
    auto* wartung = new QGroupBox(Q(s.WartungGroupBox.Text()));
    wartung->setFocusPolicy(Qt::ClickFocus);
    Bind(s.WartungGroupBox, wartung);
    auto* v = new QVBoxLayout(wartung);
    design_->layouts.push_back({v, 6, 6});

    auto group = [&](TControl& model, QWidget* field) {
        auto* box = new QGroupBox(Q(model.Text()));
        Bind(model, box);
        auto* l = new QHBoxLayout(box);
        design_->layouts.push_back({l, 5, 4});
        l->addWidget(field);
        return box;
    };
    auto edit = [&](TEdit& model, int minWidth) {
        auto* e = new QLineEdit;
        Bind(model, e);
        design_->sizes.push_back({e, minWidth, 0, 0, 0});
        return e;
    };
    auto combo = [&](TComboBox& model) {
        auto* c = new QComboBox;
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        Bind(model, c);
        design_->sizes.push_back({c, 80, 0, 0, 0});
        return c;
    };
    auto picker = [&](TDatePicker& model) {
        auto* d = new TDateEdit(nullptr);
        Bind(model, d);
        design_->sizes.push_back({d, 118, 0, 0, 0});
        return d;
    };
    auto text = [&](TStaticText& model, int minWidth) {
        auto* l = new QLabel;
        Bind(model, l);
        design_->sizes.push_back({l, minWidth, 0, 0, 0});
        return l;
    };

    // Keeper and wagon number.
    auto* row0 = new QHBoxLayout;
    row0->addWidget(group(s.GroupBox1, edit(s.BesitzerEdit, 200)), 3);
    row0->addWidget(group(s.GroupBox2, edit(s.WagenEdit, 130)), 2);
    v->addLayout(row0);

    // Maintenance levels: date above workshop.
    auto* levels = new QGridLayout;
    design_->layouts.push_back({levels, 0, 6});
    levels->addWidget(group(s.GroupBox4, picker(s.LetzteILDTP)), 0, 0);
    levels->addWidget(group(s.GroupBox5, picker(s.LetzteIS1DTP)), 0, 1);
    levels->addWidget(group(s.GroupBox6, picker(s.LetzteIS2DTP)), 0, 2);
    levels->addWidget(group(s.GroupBox10, combo(s.WerkstattILCombo)), 1, 0);
    levels->addWidget(group(s.GroupBox9, combo(s.WerkstattIS1Combo)), 1, 1);
    levels->addWidget(group(s.GroupBox3, combo(s.WerkstattIS2Combo)), 1, 2);
    for (int c = 0; c < 3; ++c)
        levels->setColumnStretch(c, 1);
    v->addLayout(levels);

    // Wheelsets.
    auto* rads = new QGroupBox(Q(s.GroupBox7.Text()));
    Bind(s.GroupBox7, rads);
    auto* rg = new QGridLayout(rads);
    design_->layouts.push_back({rg, 5, 3});
    rg->addWidget(text(s.StaticText1, 0), 0, 1);
    rg->addWidget(text(s.StaticText2, 0), 0, 2, 1, 2);
    rg->addWidget(text(s.StaticText3, 0), 0, 4);
    for (int n = 1; n <= 6; ++n) {
        auto* b = new QToolButton;
        Bind(s.RadsBtn(n), b);
        design_->sizes.push_back({b, 0, 0, 24, 22});
        rg->addWidget(b, n, 0);
        rg->addWidget(edit(s.RadsatzEdit(n), 96), n, 1);
        QLineEdit* rev = edit(s.RadsRevEdit(n), 0);
        design_->sizes.push_back({rev, 0, 0, 64, 0});
        rg->addWidget(rev, n, 2);
        TStaticText* units[] = {&s.RadsRevUnit1, &s.RadsRevUnit2, &s.RadsRevUnit3,
                                &s.RadsRevUnit4, &s.RadsRevUnit5, &s.RadsRevUnit6};
        rg->addWidget(text(*units[n - 1], 0), n, 3);
        QLabel* km = text(s.RadsKMText(n), 0);
        design_->sizes.push_back({km, 0, 0, 84, 0});
        rg->addWidget(km, n, 4);
    }
    rg->setColumnStretch(1, 1);
    rg->setRowStretch(7, 1);

    // Readings.
    auto* kontroll = new QGroupBox(Q(s.GroupBox8.Text()));
    Bind(s.GroupBox8, kontroll);
    auto* kg = new QGridLayout(kontroll);
    design_->layouts.push_back({kg, 5, 3});
    int r = 0;
    auto reading = [&](QWidget* caption, QWidget* value, QWidget* unit) {
        design_->sizes.push_back({value, 0, 0, 84, 0});  // room for "1.234.567,8", no more
        kg->addWidget(caption, r, 0);
        kg->addWidget(value, r, 1);
        if (unit)
            kg->addWidget(unit, r, 2);
        ++r;
    };
    reading(text(s.StaticText71, 0), text(s.KMText, 78), text(s.StaticText4, 0));
    reading(text(s.StaticText72, 0), text(s.KMDateText, 78), nullptr);
    reading(text(s.StaticText73, 0), text(s.LaufzeitText, 78), text(s.StaticText5, 0));
    reading(text(s.StaticText74, 0), text(s.BatterieText, 78), nullptr);
    auto* gauge = new TGaugeWidget(nullptr);
    Bind(s.BatteryStatusGauge, gauge);
    design_->sizes.push_back({gauge, 78, 18, 0, 0});
    reading(text(s.StaticText75, 0), gauge, nullptr);
    reading(text(s.StaticText76, 0), text(s.SerienNrText, 78), nullptr);
    reading(text(s.StaticText77, 0), text(s.MaxSpeedText, 78), text(s.StaticText6, 0));
    reading(text(s.StaticText78, 0), text(s.MaxTempText, 78), text(s.StaticText7, 0));
    reading(text(s.StaticText80, 0), edit(s.RadEdit, 78), text(s.StaticText8, 0));
    auto* nullBtn = new QToolButton;
    nullBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    nullBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Bind(s.NullBtn, nullBtn);
    connect(nullBtn, &QToolButton::clicked, this, &TMainForm::NullBtnClick);
    reading(nullBtn, text(s.NullDatumText, 78), nullptr);
    reading(text(s.StaticText12, 0), text(s.NullZeitText, 78), nullptr);
    reading(text(s.StaticText13, 0), text(s.BearbeiterText, 78), nullptr);
    kg->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(rads, 1);  // the wheelset numbers get every pixel the readings leave
    bottom->addWidget(kontroll, 0);
    v->addLayout(bottom);
    return wartung;
}

QWidget* TMainForm::BuildFahrten()
{
    auto& s = Screen();
    auto* box = new QGroupBox(Q(s.FahrtenGroupBox.Text()));
    Bind(s.FahrtenGroupBox, box);
    auto* v = new QVBoxLayout(box);
    design_->layouts.push_back({v, 5, 3});

    auto* status = new QLabel;
    Bind(s.FahrtenStatus, status);
    v->addWidget(status);

    auto* grid = new QTableView;
    grid->setModel(new TGridModel(s.FahrtenGrid, grid));
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    Bind(s.FahrtenGrid, grid);
    v->addWidget(grid, 1);
    design_->sizes.push_back({box, 0, 250, 0, 0});
    return box;
}

QWidget* TMainForm::BuildToolBar()
{
    auto& s = Screen();
    toolBar_ = new TToolBarWidget(this);
    auto makeButton = [&](TToolButton& model, QToolButton* b) {
        b->setParent(toolBar_);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        Bind(model, b);
        return b;
    };
    connect(makeButton(s.LesenBtn, new QToolButton), &QToolButton::clicked, this,
            &TMainForm::DatenLesenClick);
    connect(makeButton(s.SchreibenBtn, new QToolButton), &QToolButton::clicked, this,
            &TMainForm::DatenSchreibenExecute);
    auto* space = new TClickPanel(toolBar_);
    space->setAlignment(Qt::AlignCenter);
    space->setWordWrap(true);
    space->clicked = [this] { SpacePanelClick(); };
    Bind(s.SpacePanel, space);
    makeButton(s.ActionBtn, new QToolButton);
    auto* status = new TStatusToolButton(nullptr);
    status->beforePaint = [this] { core_->UpdateStatusPicture(); };
    status->setCursor(Qt::PointingHandCursor);
    connect(makeButton(s.StatusBtn, status), &QToolButton::clicked, this, &TMainForm::Setup1Click);
    toolBar_->resized = [this] { LayoutToolBar(); };
    return toolBar_;
}

void TMainForm::BuildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction* hilfe = menu_->addAction(HelpMenuIcon(), QStringLiteral("Hilfe"), this, &TMainForm::Hilfe1Click);
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    menu_->addSeparator();
    QAction* wartung = menu_->addAction(PrintMenuIcon(), QStringLiteral("Wartungsdaten"), this,
                                        &TMainForm::WartungDrucken1Click);
    wartung->setObjectName(QStringLiteral("Wartungsdatendrucken1"));
    QAction* fahrten = menu_->addAction(PrintMenuIcon(), QStringLiteral("Fahrtenbuch"), this,
                                        &TMainForm::Fahrtenbuchdrucken1Click);
    fahrten->setObjectName(QStringLiteral("Fahrtenbuchdrucken1"));
    menu_->addSeparator();
    QAction* setup = menu_->addAction(SetupMenuIcon(), QStringLiteral("Setup (Kennwort erforderlich)"), this,
                                      &TMainForm::Setup1Click);
    setup->setObjectName(QStringLiteral("Setup1"));
}

// --- Binding ---

void TMainForm::Bind(const TControl& control, QWidget* widget)
{
    widget->setObjectName(Q(control.Name()));
    widgets_[&control] = widget;
}

void TMainForm::BindAll()
{
    auto& s = Screen();
    // Initial state of every bound widget, then follow the model.
    for (const auto& [control, widget] : widgets_) {
        for (TChange what : {TChange::Text, TChange::Items, TChange::ItemIndex, TChange::Colour,
                             TChange::FontColour, TChange::Enabled, TChange::Visible, TChange::Hint,
                             TChange::ReadOnly, TChange::DateTime, TChange::DisplayFormat, TChange::Down,
                             TChange::Position, TChange::BarColour, TChange::ImageIndex, TChange::Shape})
            Sync(*control, widget, what, -1);
    }
    setWindowTitle(Q(s.Caption.Text()));

    // Look of the passive kinds.
    for (const auto& [control, widget] : widgets_) {
        auto* l = qobject_cast<QLabel*>(widget);
        if (!l)
            continue;
        if (control->Kind() == ControlKind::StaticText) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAutoFillBackground(true);
            l->setIndent(3);
            l->setAlignment(ToQt(static_cast<const TStaticText*>(control)->Alignment()));
        } else if (control->Kind() == ControlKind::StatusBar) {
            l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            l->setIndent(3);
        }
    }

    // User edits flow back into the model.
    for (const auto& [control, widget] : widgets_) {
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            auto* model = const_cast<TControl*>(control);
            e->setValidator(new TMaxLengthValidator(static_cast<const TEdit*>(control)->MaxLength(), e));
            e->setAlignment(ToQt(static_cast<const TEdit*>(control)->Alignment()));
            connect(e, &QLineEdit::textEdited, this,
                    [model](const QString& t) { model->SetText(t.toStdString()); });
        } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
            auto* model = static_cast<TComboBox*>(const_cast<TControl*>(control));
            c->lineEdit()->setValidator(new TMaxLengthValidator(model->MaxLength(), c));
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, model](const QString& t) {
                model->SetText(t.toStdString());
                WerkstattComboChange(*core_, *model);
            });
            connect(c, &QComboBox::activated, this, [this, model](int i) {
                if (!syncing_ && i >= 0 && i < static_cast<int>(model->Items().size())) {
                    model->SetItemIndex(i);
                    WerkstattComboChange(*core_, *model);
                }
            });
        } else if (auto* d = dynamic_cast<TDateEdit*>(widget)) {
            auto* model = static_cast<TDatePicker*>(const_cast<TControl*>(control));
            connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, model](const QDateTime& dt) {
                if (syncing_)
                    return;
                model->SetDateTime(FromQDateTime(dt));
                LetzteDTPChange(*core_, *model);  // a change by the user only
            });
        } else if (control->Kind() == ControlKind::SpeedButton) {
            auto* model = static_cast<TSpeedButton*>(const_cast<TControl*>(control));
            auto* b = static_cast<QToolButton*>(widget);
            b->setCheckable(true);
            connect(b, &QToolButton::clicked, this, [model, b] {
                model->SetDown(true);
                b->setChecked(model->Down());
            });
        }
    }
    observerId_ = s.Subscribe([this](const TControl& c, TChange w, int i) { OnModelChanged(c, w, i); });

    // Timers start as the model says.
    for (TTimerState* t : {&s.Timer, &s.PortTimer})
        OnModelChanged(*t, TChange::Enabled, -1);
}

void TMainForm::OnModelChanged(const TControl& control, TChange what, int index)
{
    auto& s = Screen();
    if (&control == &s.Caption) {
        if (what == TChange::Text)
            setWindowTitle(Q(control.Text()));
        return;
    }
    if (&control == &s.Form) {
        if (what == TChange::Colour)
            SetRole(this, QPalette::Window, control.Color());
        return;
    }
    if (control.Kind() == ControlKind::Timer) {
        QTimer* t = (&control == &s.Timer) ? timer_ : portTimer_;
        const auto& state = static_cast<const TTimerState&>(control);
        if (what == TChange::Interval && state.Enabled())
            t->start(state.IntervalMs());  // a set interval counts anew
        else if (state.Enabled() && !t->isActive())
            t->start(state.IntervalMs());
        else if (!state.Enabled())
            t->stop();
        else
            t->setInterval(state.IntervalMs());
        return;
    }
    auto it = widgets_.find(&control);
    if (it != widgets_.end())
        Sync(control, it->second, what, index);
}

void TMainForm::Sync(const TControl& control, QWidget* w, TChange what, int index)
{
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const ControlKind kind = control.Kind();
    switch (what) {
    case TChange::Text: {
        const QString text = Q(control.Text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != text)
                e->setText(text);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->currentText() != text)
                c->setEditText(text);
        } else if (auto* b = qobject_cast<QToolButton*>(w))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(kind == ControlKind::Panel ? MessageText(control.Text()) : text);
        break;
    }
    case TChange::Colour: {
        const TColor c = control.Color();
        switch (kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::DatePicker:
            SetRole(w, QPalette::Base, c);
            break;
        case ControlKind::StaticText:
            SetRole(w, QPalette::Window, c);
            break;
        case ControlKind::StatusBar:
            w->setAutoFillBackground(true);
            SetRole(w, QPalette::Window, c);
            break;
        case ControlKind::GroupBox:
            if (&control == &Screen().WartungGroupBox || &control == &Screen().FahrtenGroupBox) {
                w->setAutoFillBackground(true);
                SetRole(w, QPalette::Window, c);
            }
            break;
        case ControlKind::Gauge:
            static_cast<TGaugeWidget*>(w)->back = ToQColor(c);
            w->update();
            break;
        case ControlKind::Grid: {
            const auto& g = static_cast<const TStringGrid&>(control);
            SetRole(w, QPalette::Base, g.Color());
            auto* header = static_cast<QTableView*>(w)->horizontalHeader();
            QPalette p = header->palette();
            p.setColor(QPalette::Button, ToQColor(g.FixedColor()));
            p.setColor(QPalette::Window, ToQColor(g.FixedColor()));
            header->setPalette(p);
            break;
        }
        default:
            break;
        }
        break;
    }
    case TChange::FontColour: {
        const TColor c = control.FontColor();
        switch (kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::DatePicker:
            SetRole(w, QPalette::Text, c);
            break;
        case ControlKind::Grid:
            SetRole(w, QPalette::Text, c);
            SetRole(static_cast<QTableView*>(w)->horizontalHeader(), QPalette::ButtonText, c);
            break;
        case ControlKind::Gauge:
            static_cast<TGaugeWidget*>(w)->fore = ToQColor(c);
            w->update();
            break;
        case ControlKind::Button:
        case ControlKind::SpeedButton:
        case ControlKind::ToolButton:
            SetRole(w, QPalette::ButtonText, c);
            break;
        default:
            SetRole(w, QPalette::WindowText, c);
            break;
        }
        break;
    }
    case TChange::Enabled:
        w->setEnabled(control.Enabled());
        break;
    case TChange::Visible:
        if (kind == ControlKind::ToolButton || kind == ControlKind::Panel)
            LayoutToolBar();
        else
            w->setVisible(control.Visible());
        break;
    case TChange::Hint:
        w->setToolTip(Q(control.Hint()));
        break;
    case TChange::ReadOnly:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(static_cast<const TEdit&>(control).ReadOnly());
        break;
    case TChange::Items:
    case TChange::ItemIndex:
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const auto& m = static_cast<const TComboBox&>(control);
            if (what == TChange::Items) {
                QStringList items;
                for (const auto& i : m.Items())
                    items << Q(i);
                c->clear();
                c->addItems(items);
            }
            c->setCurrentIndex(m.ItemIndex());
            if (c->currentText() != Q(m.Text()))
                c->setEditText(Q(m.Text()));
        }
        break;
    case TChange::DateTime:
    case TChange::DisplayFormat:
        if (auto* d = dynamic_cast<TDateEdit*>(w)) {
            const auto& m = static_cast<const TDatePicker&>(control);
            const QDateTime value = ToQDateTime(m.DateTime());
            if (what == TChange::DateTime && d->dateTime() != value)
                d->setDateTime(value);
            d->SetFormat(Q(m.DisplayFormat()));
            d->update();
        }
        break;
    case TChange::Down:
        if (kind == ControlKind::SpeedButton)
            static_cast<QToolButton*>(w)->setChecked(static_cast<const TSpeedButton&>(control).Down());
        break;
    case TChange::Position:
    case TChange::BarColour:
        if (kind == ControlKind::Gauge) {
            auto* g = static_cast<TGaugeWidget*>(w);
            const auto& m = static_cast<const TGauge&>(control);
            g->position = m.Position();
            g->bar = ToQColor(m.BarColor());
            g->update();
        }
        break;
    case TChange::ImageIndex:
        if (kind == ControlKind::ToolButton) {
            auto* b = static_cast<QToolButton*>(w);
            const int size = static_cast<int>(std::lround(48 * scale_));
            b->setIcon(ToolBarIcon(static_cast<const TToolButton&>(control).ImageIndex(), size));
            b->setIconSize(QSize(size, size));
        }
        break;
    case TChange::Cells:
    case TChange::Shape:
    case TChange::Selection:
        if (kind == ControlKind::Grid) {
            auto* view = static_cast<QTableView*>(w);
            auto* model = static_cast<TGridModel*>(view->model());
            const auto& g = static_cast<const TStringGrid&>(control);
            if (what == TChange::Cells)
                model->CellsChanged(index);
            else if (what == TChange::Shape) {
                model->ShapeChanged();
                for (int c = 0; c < g.ColCount(); ++c)
                    view->setColumnWidth(c, static_cast<int>(std::lround(g.ColWidth(c) * scale_)));
            } else if (g.SelectedRow() >= 1) {
                view->setCurrentIndex(model->index(g.SelectedRow() - 1, g.SelectedCol()));
            } else {
                view->setCurrentIndex({});
            }
        }
        break;
    case TChange::Interval:
        break;
    }
    syncing_ = wasSyncing;
}

// --- Lifecycle ---

void TMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    ScaleToScreen();
    ApplyPreset();
    if (auto* w = WidgetOf("WartungGroupBox"))
        w->setFocus();
    qCInfo(lcStartup) << "main window shown";
}

bool TMainForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !core_->Activated()) {
        const bool result = QWidget::event(e);
        core_->FormActivate();
        LayoutToolBar();
        for (const char* name : {"WerkstattILCombo", "WerkstattIS1Combo", "WerkstattIS2Combo"})
            if (auto* c = qobject_cast<QComboBox*>(WidgetOf(name)))
                c->lineEdit()->deselect();
        qCInfo(lcStartup) << "main window activated";
        emit firstActivated();
        return result;
    }
    return QWidget::event(e);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    timer_->stop();
    portTimer_->stop();
    core_->FormClose();
    e->accept();
}

void TMainForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    FitToWorkArea();
    e->accept();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* e)
{
    menu_->popup(e->globalPos());
    e->accept();
}

void TMainForm::ApplyPreset() { core_->ApplyPreset(); }

void TMainForm::FitToWorkArea()
{
    QScreen* scr = screen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int frameExtra = frameGeometry().height() - geometry().height();
    const int h = std::max(1, area.height() - frameExtra);
    if (height() != h)
        resize(width(), h);
    move(frameGeometry().x(), area.top());
}

void TMainForm::ScaleToScreen()
{
    QScreen* scr = screen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int H = area.height();
    const int frameExtra = frameGeometry().height() - geometry().height();
    setMinimumSize(640, std::max(1, H - frameExtra));
    resize(std::max(width(), 640), std::max(height(), H - frameExtra));

    const double w = width();
    const double h = height();
    const double M = std::round(100 * std::sqrt(w * w + h * h));
    const double D = std::round(100 * std::sqrt(640.0 * 640.0 + double(H) * H));
    scale_ = (D > 0) ? M / D : 1.0;
    ApplyScale();
    resize(static_cast<int>(std::lround(w * scale_)), static_cast<int>(std::lround(h * scale_)));
    // Opens centred across the screen.
    move(area.left() + (area.width() - frameGeometry().width()) / 2, frameGeometry().y());
    FitToWorkArea();
}

void TMainForm::ApplyScale()
{
    auto S = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
    setFont(WindowFont(S(13)));
    for (const auto& r : design_->sizes) {
        if (r.minW)
            r.widget->setMinimumWidth(S(r.minW));
        if (r.minH)
            r.widget->setMinimumHeight(S(r.minH));
        if (r.fixW)
            r.widget->setFixedWidth(S(r.fixW));
        if (r.fixH)
            r.widget->setFixedHeight(S(r.fixH));
    }
    for (const auto& l : design_->layouts) {
        l.layout->setContentsMargins(S(l.margin), S(l.margin), S(l.margin), S(l.margin));
        l.layout->setSpacing(S(l.spacing));
    }
    toolBar_->setFixedHeight(S(74));
    const QFont buttonFont = WindowFont(S(12), true);
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>()) {
        b->setFont(buttonFont);
        b->setIconSize(QSize(S(48), S(48)));
    }
    auto& s = Screen();
    for (TToolButton* b : {&s.LesenBtn, &s.SchreibenBtn, &s.ActionBtn, &s.StatusBtn})
        Sync(*b, widgets_[b], TChange::ImageIndex, -1);
    Sync(s.FahrtenGrid, widgets_[&s.FahrtenGrid], TChange::Shape, -1);
    static_cast<QTableView*>(widgets_[&s.FahrtenGrid])->verticalHeader()->setDefaultSectionSize(S(20));
    LayoutToolBar();
}

void TMainForm::LayoutToolBar()
{
    if (!toolBar_)
        return;
    auto& s = Screen();
    const int bw = static_cast<int>(std::lround(70 * scale_));
    const int W = toolBar_->width();
    const int top = std::max(0, (toolBar_->height() - bw) / 2);
    const bool action = s.ActionBtn.Visible();
    const int k = action ? 4 : 3;
    const int spaceW = std::max(0, W - k * bw - 1);
    int x = 0;
    auto place = [&](const TControl& c, int width) {
        QWidget* w = widgets_[&c];
        const bool fits = x + width <= W || width == 0;
        if (c.Visible() && fits) {
            w->setGeometry(x, top, width, bw);
            w->show();
            x += width;
        } else {
            w->hide();
        }
    };
    place(s.LesenBtn, bw);
    place(s.SchreibenBtn, bw);
    place(s.SpacePanel, spaceW);
    place(s.ActionBtn, bw);
    place(s.StatusBtn, bw);
}

void TMainForm::ConnectScreens()
{
    auto follow = [this](QScreen* scr) {
        connect(scr, &QScreen::availableGeometryChanged, this, [this] { FitToWorkArea(); });
        connect(scr, &QScreen::geometryChanged, this, [this] { FitToWorkArea(); });
    };
    for (QScreen* scr : QGuiApplication::screens())
        follow(scr);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* scr) {
        follow(scr);
        FitToWorkArea();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, [this] { FitToWorkArea(); }); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { FitToWorkArea(); });
}

void TMainForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    qCInfo(lcInstance) << "main window raised";
    emit raiseRequestHandled();
}

// --- Timers ---

void TMainForm::TimerTimer()
{
    core_->TimerTimer();
    QScreen* scr = screen();
    if (scr && scr->availableGeometry().height() < frameGeometry().height())
        FitToWorkArea();
}

void TMainForm::PortTimerTimer()
{
    core_->PortTimerTimer();
    toolBar_->update();
}

// --- Commands ---

void TMainForm::DatenLesenClick()
{
    if (commands.datenLesen)
        commands.datenLesen();
}

void TMainForm::DatenSchreibenExecute()
{
    if (commands.datenSchreiben)
        commands.datenSchreiben();
}

void TMainForm::NullBtnClick()
{
    if (commands.nullstellung)
        commands.nullstellung();
}

void TMainForm::Setup1Click()
{
    if (commands.setup)
        commands.setup();
}

void TMainForm::WartungDrucken1Click()
{
    if (commands.wartungDrucken)
        commands.wartungDrucken();
}

void TMainForm::Fahrtenbuchdrucken1Click()
{
    if (commands.fahrtenbuchDrucken)
        commands.fahrtenbuchDrucken();
}

void TMainForm::Hilfe1Click() { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(core_->Folders.HelpDir))); }

void TMainForm::SpacePanelClick()
{
    TAboutBox box(this);
    box.SetVersionText(QStringLiteral("Version ") + Q(core_->Version));
    box.exec();
}

// --- Keys and wheel ---

char32_t TMainForm::KeyCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return 0;  // navigation and editing keys type no character
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    if (text.isEmpty())
        return 0;
    const QList<uint> ucs = text.toUcs4();
    return ucs.isEmpty() ? 0 : static_cast<char32_t>(ucs.front());
}

bool TMainForm::FilterKey(QObject* watched, QEvent* e)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const char32_t ch = KeyCharacter(k->key(), k->modifiers(), k->text());
        if (ch != 0 && !MainFormKeyAllowed(ch))
            return true;
    }
    if (e->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(e);
        for (uint ch : im->commitString().toUcs4())
            if (!MainFormKeyAllowed(static_cast<char32_t>(ch)))
                return true;
    }
    return FilterFieldKey(widget, e);
}

bool TMainForm::FilterFieldKey(QWidget* widget, QEvent* e)
{
    const TControl* control = ControlOf(widget);
    const TKeyPressFilter filter = control ? KeyPressFilterOf(Screen(), *control) : nullptr;
    if (!filter)
        return false;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const char32_t ch = KeyCharacter(k->key(), k->modifiers(), k->text());
        if (ch == 0)
            return false;  // arrows, Tab, Delete: no character to filter
        const char32_t out = filter(ch);
        if (out == 0)
            return true;
        if (out != ch) {
            // The field types another character than the key's: send that one instead.
            QKeyEvent changed(QEvent::KeyPress, k->key(), k->modifiers() & ~Qt::ShiftModifier,
                              QString::fromUcs4(&out, 1), k->isAutoRepeat(), k->count());
            QCoreApplication::sendEvent(widget, &changed);
            return true;
        }
        return false;
    }
    auto* im = static_cast<QInputMethodEvent*>(e);
    if (im->commitString().isEmpty())
        return false;
    QString typed;
    for (uint ch : im->commitString().toUcs4()) {
        const char32_t out = filter(static_cast<char32_t>(ch));
        if (out != 0)
            typed += QString::fromUcs4(&out, 1);
    }
    if (typed == im->commitString())
        return false;
    QInputMethodEvent changed(im->preeditString(), im->attributes());
    changed.setCommitString(typed, im->replacementStart(), im->replacementLength());
    QCoreApplication::sendEvent(widget, &changed);
    return true;
}

const TControl* TMainForm::ControlOf(const QObject* widget) const
{
    for (int up = 0; widget && up < 2; ++up, widget = widget->parent()) {
        for (const auto& [control, w] : widgets_)
            if (w == widget)
                return (up == 0 || qobject_cast<const QComboBox*>(w)) ? control : nullptr;
    }
    return nullptr;
}

// --- Entering a field ---

void TMainForm::FieldFocusIn(QWidget* widget, QFocusEvent* e)
{
    switch (e->reason()) {
    case Qt::ActiveWindowFocusReason:  // the window came back, nobody entered the field
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return;
    default:
        break;
    }
    const TControl* field = ControlOf(widget);
    if (!field)
        return;
    const bool combo = IsWorkshopCombo(Screen(), *field);
    if (!combo && !IsRecordEdit(Screen(), *field))
        return;
    if (combo) {
        if (comboEntering_ == field)
            return;
        // The mouse press that gave the focus comes next; it tells where the click went.
        comboEntering_ = field;
        comboClickIntoText_ = false;
    }
    // After the event that entered the field is done, not inside it.
    QTimer::singleShot(0, this, [this, field, combo] {
        bool clickIntoText = false;
        if (combo) {
            clickIntoText = comboClickIntoText_;
            comboEntering_ = nullptr;
        }
        EditEnter(*field, clickIntoText);
    });
}

void TMainForm::EditEnter(const TControl& field, bool clickIntoText)
{
    TTastaturForm* keyboard = TTastaturForm::Instance();
    if (keyboard && keyboard->isVisible())
        return;  // a second entry queued while the keyboard is already open
    const std::optional<TTastenfeldRequest> request = odoline::EditEnter(*core_, field, clickIntoText);
    QWidget* w = WidgetOf(field.Name());
    if (!request || !keyboard || !w)
        return;
    QWidget* group = w->parentWidget();
    TFieldPlace place;
    place.MainLeft = frameGeometry().x();
    place.MainTop = frameGeometry().y();
    place.FieldLeft = w->x();
    // The record's groups sit in a scrolled area: the group's top as the window shows it.
    place.GroupTop = group->mapTo(this, QPoint(0, 0)).y();
    place.FieldTop = w->y();
    place.FieldClientHeight = w->contentsRect().height();
    const TScreenPoint at = TastenfeldPosition(place);
    QString text = Q(request->Text);
    keyboard->GetModalTastenfeld(at.X, at.Y, Q(request->Title), request->MaxLength, text, request->Keys);
    EditEntered(const_cast<TControl&>(field), text.toStdString());
    // The next click into the same field enters it again.
    if (QWidget* wartung = WidgetOf("WartungGroupBox"))
        wartung->setFocus(Qt::OtherFocusReason);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Wheel: {
        // Whichever window the wheel is aimed at, it scrolls the record area, 32 pixels a
        // message, and no control sees it.
        auto* w = static_cast<QWheelEvent*>(e);
        const int delta = w->angleDelta().y();
        if (delta == 0)
            return false;  // a sideways wheel is not ours
        QScrollBar* bar = scrollBox_->verticalScrollBar();
        bar->setValue(bar->value() + (delta > 0 ? -32 : 32));
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        return FilterKey(watched, e);
    case QEvent::FocusIn: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this)
            FieldFocusIn(w, static_cast<QFocusEvent*>(e));
        return false;
    }
    case QEvent::MouseButtonPress:
        if (comboEntering_) {
            auto* c = qobject_cast<QComboBox*>(WidgetOf(comboEntering_->Name()));
            if (c && watched == c->lineEdit())
                comboClickIntoText_ = true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace odoline
