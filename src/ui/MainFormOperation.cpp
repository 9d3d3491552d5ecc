// The main window while a device command runs: the command boundary, the progress bar and
// "Abbrechen" on the tool bar, and what a cancel left behind on the message line.
#include "MainForm.h"

#include "ErrorModel.h"
#include "OdolineApplication.h"

#include "MainFormWidgets.h"
#include "ScreenFit.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace odoline {

namespace {

// What the message line says after "Abbrechen"; shown is what the operation left there.
std::string CancelledText(TOperationKind kind, const std::string& shown)
{
    switch (kind) {
    case TOperationKind::Read:
        return "Lesen abgebrochen. Es wurden keine Exportdateien gespeichert.";
    case TOperationKind::Write:
        // The write says itself what it left: the values confirmed, or that it was reading
        // the counter again.
        return shown.empty() ? "Schreiben abgebrochen." : shown;
    case TOperationKind::Zeroing:
        break;
    }
    return "Nullstellung abgebrochen. Der Zähler wurde nicht genullt.";
}

}  // namespace

QWidget* TMainForm::BuildProgressPanel()
{
    progressPanel_ = new QWidget(toolBar_);
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    auto* v = new QVBoxLayout(progressPanel_);
    v->setContentsMargins(0, 0, 0, 0);
    progressBar_ = new QProgressBar(progressPanel_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setAlignment(Qt::AlignCenter);
    abbrechenBtn_ = new QPushButton(QStringLiteral("Abbrechen"), progressPanel_);
    abbrechenBtn_->setObjectName(QStringLiteral("AbbrechenBtn"));
    abbrechenBtn_->setToolTip(
        QStringLiteral("Den Vorgang beim nächsten Austausch mit dem Zähler beenden (Esc)"));
    // The keyboard stays where it was: Esc reaches the button anyway.
    abbrechenBtn_->setFocusPolicy(Qt::NoFocus);
    connect(abbrechenBtn_, &QPushButton::clicked, this, &TMainForm::AbbrechenClick);
    // Esc asks at once (a button's own shortcut would click it a moment later), and only
    // while an operation runs: otherwise Esc stays with the fields.
    abbrechenKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    abbrechenKey_->setEnabled(false);
    connect(abbrechenKey_, &QShortcut::activated, this, &TMainForm::AbbrechenClick);
    v->addWidget(progressBar_);
    v->addWidget(abbrechenBtn_);
    progressPanel_->hide();
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &TMainForm::ShowProgress);
    return progressPanel_;
}

void TMainForm::RunDeviceCommand(const std::function<void()>& command, TOperationKind kind)
{
    // The command boundary: nothing a device command throws goes into Qt. A port fault or any
    // other error ends in the program's error box, the technical text behind its details.
    progressTimer_->start();
    RunCommandGuarded(command, core_->Counter.Serial1.Port(), [this](const TFaultReport& r) {
        if (core_->Context.Config.Trace)
            std::fprintf(stderr, "odoline: %s\n", r.details.c_str());
        TOdolineApplication::ShowErrorBox(MessageText(r.message), Q(r.details));
    });
    progressTimer_->stop();
    ShowProgress();
    TCounterConnection& counter = core_->Counter;

    if (closeAfterOperation_) {
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (counter.CancelRequested) {
        counter.CancelRequested = false;  // "Abbrechen" ends this operation, not the next
        auto& panel = Screen().SpacePanel;
        panel.SetText(CancelledText(kind, panel.Text()));
    }
    if (!closeAfterOperation_)
        SyncFleetInBackground();
}

void TMainForm::ShowProgress()
{
    const TCounterConnection& counter = core_->Counter;
    const bool running = counter.OperationRunning;
    if (running) {
        const TOperationProgress& p = counter.Progress;
        // Without a measure yet the bar shows only that something runs.
        progressBar_->setRange(0, std::max(p.Total, 0));
        progressBar_->setValue(std::min(p.Done, p.Total));
        abbrechenBtn_->setEnabled(p.Cancellable && !counter.CancelRequested);
    }
    if (running != progressPanel_->isVisible()) {
        progressPanel_->setVisible(running);
        abbrechenKey_->setEnabled(running);
        LayoutToolBar();
    }
}

void TMainForm::AbbrechenClick()
{
    TCounterConnection& counter = core_->Counter;
    if (!counter.OperationRunning || !counter.Progress.Cancellable)
        return;
    counter.CancelRequested = true;
    abbrechenBtn_->setEnabled(false);
}

}  // namespace odoline
