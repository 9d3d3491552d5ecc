#include "MainForm.h"

#include "MainFormBinder.h"
#include "MainFormWidgets.h"
#include "Pictures.h"
#include "ScreenFit.h"
#include "upkeep/CheckDigit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace odoline {

namespace {

// Design widths (pixels at scale 1): the record in the narrowest window, and the logbook
// beside it (its columns, the grid's frame and scroll bar, the group's margins).
constexpr int RecordDesignWidth = 612;
constexpr int LogbookBesideWidth = 540;

// A widget that tells a callback of a click or of its drawing: the tool bar's free space (a
// label) reports clicks; the status button asks for its picture just before it is drawn.
template <class Base>
class THooked : public Base {
public:
    explicit THooked(QWidget* parent) : Base(parent) {}
    std::function<void()> clicked;      // a left click released over the widget
    std::function<void()> beforePaint;  // just before the widget is drawn

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && clicked)
            clicked();
        Base::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (beforePaint)
            beforePaint();
        Base::paintEvent(e);
    }
};

// Makes the record area's widgets: each bound to its model control, with its design size.
struct TFieldMaker {
    TMainFormBinder& binder;
    TDesignSizes& design;

    QGroupBox* TitledBox(TControl& model) const
    {
        auto* box = new QGroupBox(Q(model.Text()));
        binder.Bind(model, box);
        return box;
    }
    // A field in a group box of its own, which names it.
    QGroupBox* Group(TControl& model, QWidget* field) const
    {
        QGroupBox* box = TitledBox(model);
        auto* l = new QHBoxLayout(box);
        design.layouts.push_back({l, 5, 4});
        l->addWidget(field);
        return box;
    }
    // The widget bound to the model, with its design's minimum width.
    template <class Widget>
    Widget* Bound(TControl& model, Widget* widget, int minWidth) const
    {
        binder.Bind(model, widget);
        design.sizes.push_back({widget, minWidth, 0, 0, 0});
        return widget;
    }
    QLineEdit* Edit(TEdit& model, int minWidth) const { return Bound(model, new QLineEdit, minWidth); }
    QLabel* Text(TStaticText& model, int minWidth) const { return Bound(model, new QLabel, minWidth); }
    TDateEdit* Picker(TDatePicker& model) const { return Bound(model, new TDateEdit(nullptr), 118); }
    QComboBox* Combo(TComboBox& model) const
    {
        auto* c = new QComboBox;
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        return Bound(model, c, 80);
    }
    // The grid of a group box of the record area.
    QGridLayout* Grid(QGroupBox* box) const
    {
        auto* grid = new QGridLayout(box);
        design.layouts.push_back({grid, 5, 3});
        return grid;
    }
};

// The wagon number's field, with the hint beside it when the check digit of a 12-digit number
// does not fit: a hint, no refusal.
QGroupBox* WagonNumberBox(const TFieldMaker& make, TEdit& field, TControl& group)
{
    QLineEdit* edit = make.Edit(field, 130);
    QGroupBox* box = make.Group(group, edit);
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("WagenPruefzifferHinweis"));
    hint->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    hint->hide();
    box->layout()->addWidget(hint);
    QObject::connect(edit, &QLineEdit::textChanged, hint, [hint](const QString& text) {
        const std::string why = WagonCheckDigitHint(text.toStdString());
        hint->setText(Q(why));
        hint->setToolTip(why.empty() ? QString()
                                     : QString::fromUtf8("Die Wagennummer wird trotzdem geschrieben."));
        hint->setVisible(!why.empty());
    });
    return box;
}

// The wheelset that carries the counter must be seen at a glance, read-only mode included.
constexpr const char* WheelsetButtonStyle =
    "QToolButton:checked { background-color: #000080; color: #ffffff; font-weight: bold;"
    " border: 1px solid #000040; border-radius: 3px; }"
    "QToolButton:checked:disabled { background-color: #787878; color: #f0f0f0; border-color: #505050; }";

}  // namespace

// --- Building ---

void TMainForm::BuildUi()
{
    setFont(WindowFont(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        SetRole(pal, role, ColourNavy);  // navy while enabled; read-only mode shows grey
    setPalette(pal);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(true);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->viewport()->setAutoFillBackground(false);

    recordPane_ = new TRecordPane(scrollBox_, BuildWartung(), BuildFahrten());
    recordPane_->setObjectName(QStringLiteral("ScrollContent"));
    design_->layouts.push_back({recordPane_->layout(), 6, 6});
    scrollBox_->setWidget(recordPane_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(scrollBox_, 1);
    main->addWidget(BuildToolBar());
    BuildMenu();
}

QWidget* TMainForm::BuildWartung()
{
    auto& s = Screen();
    const TFieldMaker make{*binder_, *design_};
    QGroupBox* wartung = make.TitledBox(s.WartungGroupBox);
    wartung->setFocusPolicy(Qt::ClickFocus);
    auto* v = new QVBoxLayout(wartung);
    design_->layouts.push_back({v, 6, 6});

    // Keeper and wagon number.
    auto* row0 = new QHBoxLayout;
    row0->addWidget(make.Group(s.GroupBox1, make.Edit(s.BesitzerEdit, 200)), 3);
    row0->addWidget(WagonNumberBox(make, s.WagenEdit, s.GroupBox2), 2);
    v->addLayout(row0);

    // Maintenance levels: date above workshop.
    auto* levels = new QGridLayout;
    design_->layouts.push_back({levels, 0, 6});
    levels->addWidget(make.Group(s.GroupBox4, make.Picker(s.LetzteILDTP)), 0, 0);
    levels->addWidget(make.Group(s.GroupBox5, make.Picker(s.LetzteIS1DTP)), 0, 1);
    levels->addWidget(make.Group(s.GroupBox6, make.Picker(s.LetzteIS2DTP)), 0, 2);
    levels->addWidget(make.Group(s.GroupBox10, make.Combo(s.WerkstattILCombo)), 1, 0);
    levels->addWidget(make.Group(s.GroupBox9, make.Combo(s.WerkstattIS1Combo)), 1, 1);
    levels->addWidget(make.Group(s.GroupBox3, make.Combo(s.WerkstattIS2Combo)), 1, 2);
    for (int c = 0; c < 3; ++c)
        levels->setColumnStretch(c, 1);
    v->addLayout(levels);

    QGroupBox* rads = make.TitledBox(s.GroupBox7);
    BuildWheelsets(*make.Grid(rads));
    QGroupBox* kontroll = make.TitledBox(s.GroupBox8);
    BuildReadings(*make.Grid(kontroll));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(rads, 1);  // the wheelset numbers get every pixel the readings leave
    bottom->addWidget(kontroll, 0);
    v->addLayout(bottom);
    return wartung;
}

// The wheelsets' grid: a row of headings, then per wheelset the button that marks the one
// that carries the counter, its number, revision and kilometres.
void TMainForm::BuildWheelsets(QGridLayout& rg)
{
    auto& s = Screen();
    const TFieldMaker make{*binder_, *design_};
    rg.addWidget(make.Text(s.StaticText1, 0), 0, 1);
    rg.addWidget(make.Text(s.StaticText2, 0), 0, 2, 1, 2);
    rg.addWidget(make.Text(s.StaticText3, 0), 0, 4);
    TStaticText* units[] = {&s.RadsRevUnit1, &s.RadsRevUnit2, &s.RadsRevUnit3,
                            &s.RadsRevUnit4, &s.RadsRevUnit5, &s.RadsRevUnit6};
    for (int n = 1; n <= 6; ++n) {
        auto* b = new QToolButton;
        // Checkable before the binder paints the model's pressed button, or that is lost.
        b->setCheckable(true);
        b->setStyleSheet(QString::fromLatin1(WheelsetButtonStyle));
        binder_->Bind(s.RadsBtn(n), b);
        design_->sizes.push_back({b, 0, 0, 24, 22});
        rg.addWidget(b, n, 0);
        rg.addWidget(make.Edit(s.RadsatzEdit(n), 96), n, 1);
        QLineEdit* rev = make.Edit(s.RadsRevEdit(n), 0);
        design_->sizes.push_back({rev, 0, 0, 64, 0});
        rg.addWidget(rev, n, 2);
        rg.addWidget(make.Text(*units[n - 1], 0), n, 3);
        QLabel* km = make.Text(s.RadsKMText(n), 0);
        design_->sizes.push_back({km, 0, 0, 84, 0});
        rg.addWidget(km, n, 4);
    }
    rg.setColumnStretch(1, 1);
    rg.setRowStretch(7, 1);
}

// The readings' grid: caption, value and unit per row, the zeroing button as a caption.
void TMainForm::BuildReadings(QGridLayout& kg)
{
    auto& s = Screen();
    const TFieldMaker make{*binder_, *design_};
    int r = 0;
    auto reading = [&](QWidget* caption, QWidget* value, QWidget* unit) {
        design_->sizes.push_back({value, 0, 0, 84, 0});  // room for "1.234.567,8", no more
        kg.addWidget(caption, r, 0);
        kg.addWidget(value, r, 1);
        if (unit)
            kg.addWidget(unit, r, 2);
        ++r;
    };
    reading(make.Text(s.StaticText71, 0), make.Text(s.KMText, 78), make.Text(s.StaticText4, 0));
    reading(make.Text(s.StaticText72, 0), make.Text(s.KMDateText, 78), nullptr);
    reading(make.Text(s.StaticText73, 0), make.Text(s.LaufzeitText, 78), make.Text(s.StaticText5, 0));
    reading(make.Text(s.StaticText74, 0), make.Text(s.BatterieText, 78), nullptr);
    auto* gauge = new TGaugeWidget(nullptr);
    binder_->Bind(s.BatteryStatusGauge, gauge);
    design_->sizes.push_back({gauge, 78, 18, 0, 0});
    reading(make.Text(s.StaticText75, 0), gauge, nullptr);
    reading(make.Text(s.StaticText76, 0), make.Text(s.SerienNrText, 78), nullptr);
    reading(make.Text(s.StaticText77, 0), make.Text(s.MaxSpeedText, 78), make.Text(s.StaticText6, 0));
    reading(make.Text(s.StaticText78, 0), make.Text(s.MaxTempText, 78), make.Text(s.StaticText7, 0));
    reading(make.Text(s.StaticText80, 0), make.Edit(s.RadEdit, 78), make.Text(s.StaticText8, 0));
    auto* nullBtn = new QToolButton;
    nullBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    nullBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    binder_->Bind(s.NullBtn, nullBtn);
    connect(nullBtn, &QToolButton::clicked, this, &TMainForm::NullBtnClick);
    reading(nullBtn, make.Text(s.NullDatumText, 78), nullptr);
    reading(make.Text(s.StaticText12, 0), make.Text(s.NullZeitText, 78), nullptr);
    reading(make.Text(s.StaticText13, 0), make.Text(s.BearbeiterText, 78), nullptr);
    kg.setColumnStretch(1, 1);
}

QWidget* TMainForm::BuildFahrten()
{
    auto& s = Screen();
    auto* box = new QGroupBox(Q(s.FahrtenGroupBox.Text()));
    binder_->Bind(s.FahrtenGroupBox, box);
    auto* v = new QVBoxLayout(box);
    design_->layouts.push_back({v, 5, 3});

    auto* status = new QLabel;
    status->setWordWrap(true);  // a long line (a full logbook's warning) must not widen the window
    binder_->Bind(s.FahrtenStatus, status);
    v->addWidget(status);

    auto* grid = new QTableView;
    grid->setModel(new TGridModel(s.FahrtenGrid, grid));
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    // Tab leaves the grid for the next control; the arrow keys move inside it.
    grid->setTabKeyNavigation(false);
    binder_->Bind(s.FahrtenGrid, grid);
    // A read adds the logbook row by row: the newest stays in sight. The grid has its
    // scroll range for the new rows by now (its header follows the model first).
    connect(grid->model(), &QAbstractItemModel::rowsInserted, grid, [grid] { grid->scrollToBottom(); });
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
        binder_->Bind(model, b);
        return b;
    };
    connect(makeButton(s.LesenBtn, new QToolButton), &QToolButton::clicked, this,
            &TMainForm::DatenLesenClick);
    connect(makeButton(s.SchreibenBtn, new QToolButton), &QToolButton::clicked, this,
            &TMainForm::DatenSchreibenExecute);
    auto* space = new THooked<QLabel>(toolBar_);
    space->setAlignment(Qt::AlignCenter);
    space->setWordWrap(true);
    space->clicked = [this] { SpacePanelClick(); };
    binder_->Bind(s.SpacePanel, space);
    makeButton(s.ActionBtn, new QToolButton);
    auto* status = new THooked<QToolButton>(nullptr);
    status->beforePaint = [this] { core_->UpdateStatusPicture(); };
    status->setCursor(Qt::PointingHandCursor);
    connect(makeButton(s.StatusBtn, status), &QToolButton::clicked, this, &TMainForm::Setup1Click);
    BuildProgressPanel();
    toolBar_->resized = [this] { LayoutToolBar(); };
    return toolBar_;
}

void TMainForm::BuildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction* hilfe = menu_->addAction(HelpMenuIcon(), QStringLiteral("Hilfe"), this, &TMainForm::Hilfe1Click);
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    hilfe->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(hilfe);  // F1 anywhere in the window, not only while the menu is open
    menu_->addSeparator();
    QAction* wartung = menu_->addAction(PrintMenuIcon(), QString::fromUtf8("Wartungsdaten drucken …"), this,
                                        &TMainForm::WartungDrucken1Click);
    wartung->setObjectName(QStringLiteral("Wartungsdatendrucken1"));
    QAction* fahrten = menu_->addAction(PrintMenuIcon(), QString::fromUtf8("Fahrtenbuch drucken …"), this,
                                        &TMainForm::Fahrtenbuchdrucken1Click);
    fahrten->setObjectName(QStringLiteral("Fahrtenbuchdrucken1"));
    QAction* verlauf = menu_->addAction(QString::fromUtf8("Verlauf …"), this, &TMainForm::Verlauf1Click);
    verlauf->setObjectName(QStringLiteral("Verlauf1"));
    // Not while a read, write or zeroing runs: the window would hold the operation up.
    connect(menu_, &QMenu::aboutToShow, this,
            [this, verlauf] { verlauf->setEnabled(!core_->Counter.OperationRunning); });
    menu_->addSeparator();
    QAction* setup = menu_->addAction(SetupMenuIcon(), QStringLiteral("Setup (Kennwort erforderlich)"), this,
                                      &TMainForm::Setup1Click);
    setup->setObjectName(QStringLiteral("Setup1"));
}

// The commands by key: each shown in its button's tooltip. A key does what a click on the
// button does, and nothing while the button is locked.
void TMainForm::BuildShortcuts()
{
    auto& s = Screen();
    binder_->SetMnemonic(s.LesenBtn, QLatin1Char('L'));
    binder_->SetMnemonic(s.SchreibenBtn, QLatin1Char('S'));
    binder_->SetMnemonic(s.NullBtn, QLatin1Char('N'));
    s.LesenBtn.SetHint("Zähler lesen (F5 oder Alt+L)");
    s.SchreibenBtn.SetHint("Wartungsdaten in den Zähler schreiben (Strg+S oder Alt+S)");
    s.NullBtn.SetHint("Nullstellung: Kilometerstand, Laufzeit und Fahrtenbuch im Zähler löschen (Alt+N)");
    auto press = [this](const TControl& button) {
        auto* b = qobject_cast<QAbstractButton*>(binder_->WidgetOf(button));
        if (b && b->isEnabled() && b->isVisible())
            b->click();
    };
    const std::pair<QKeySequence, const TControl*> keys[] = {
        {QKeySequence(Qt::Key_F5), &s.LesenBtn},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &s.SchreibenBtn},
    };
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [press, button] { press(*button); });
    }
}

// --- Scaling ---

void TMainForm::ApplyScale()
{
    const double scale = fit_->Scale();
    auto S = [scale](int v) { return ScaledPixels(v, scale); };
    binder_->SetScale(scale);
    setFont(WindowFont(S(13)));
    design_->Apply(scale);
    // The record as wide as in the narrowest window; the logbook's five columns beside it.
    recordPane_->SetWidths(S(RecordDesignWidth), S(LogbookBesideWidth));
    toolBar_->setFixedHeight(S(74));
    const QFont buttonFont = WindowFont(S(12), true);
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>()) {
        b->setFont(buttonFont);
        b->setIconSize(QSize(S(48), S(48)));
    }
    auto& s = Screen();
    for (TToolButton* b : {&s.LesenBtn, &s.SchreibenBtn, &s.ActionBtn, &s.StatusBtn})
        binder_->Sync(*b, TChange::ImageIndex);
    binder_->Sync(s.FahrtenGrid, TChange::Shape);
    static_cast<QTableView*>(binder_->WidgetOf(s.FahrtenGrid))
        ->verticalHeader()
        ->setDefaultSectionSize(S(20));
    LayoutToolBar();
}

// ToolBarResize: the buttons side by side, the free space between them.
void TMainForm::LayoutToolBar()
{
    if (!toolBar_)
        return;
    auto& s = Screen();
    const int bw = static_cast<int>(std::lround(70 * fit_->Scale()));
    const int W = toolBar_->width();
    const int top = std::max(0, (toolBar_->height() - bw) / 2);
    const bool action = s.ActionBtn.Visible();
    // The result button is as wide as its text needs ("Ok (1s, 23 neue Tage)"), at least as wide as
    // the others.
    const int actionW = action ? std::max(bw, binder_->WidgetOf(s.ActionBtn)->sizeHint().width()) : 0;
    const bool progress = progressPanel_ && progressPanel_->isVisibleTo(toolBar_);
    const int progressW = progress ? static_cast<int>(std::lround(150 * fit_->Scale())) : 0;
    const int spaceW = std::max(0, W - 3 * bw - actionW - 1 - progressW);
    int x = 0;
    auto place = [&](const TControl& c, int width) {
        QWidget* w = binder_->WidgetOf(c);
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
    if (progress) {
        // Beside the result button, a bar above the button, in the tool bar's middle.
        const int h = std::min(toolBar_->height(), static_cast<int>(std::lround(54 * fit_->Scale())));
        progressPanel_->setGeometry(x, (toolBar_->height() - h) / 2, progressW, h);
        x += progressW;
    }
    place(s.ActionBtn, std::max(bw, actionW));
    place(s.StatusBtn, bw);
}

}  // namespace odoline
