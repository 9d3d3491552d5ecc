/*
 * Builds the fixed-size, always-on-top setup dialog: a plain text editor above a bar of three flat
 * tool buttons whose icons are painted at run time. Every edit is written back into the preset
 * store, except while ShowPresetText loads the text, which the showing_ flag guards. The adapter
 * search and the save are handed to the core, which is given the same preset store and this
 * dialog's Qt environment. After a search the text is reloaded so the editor shows what the core
 * changed.
 */
#include "SetupForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace odoline {

namespace {

enum class Picture { Search, Cancel, Save };

// Small pictures of the three buttons, drawn here rather than shipped.
QIcon ButtonIcon(Picture which)
{
    // A 20 by 20 pixmap on a transparent ground, so only the strokes show on the flat button.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case Picture::Search:
        p.setPen(QPen(QColor(40, 40, 120), 2.5));
        p.drawEllipse(QRectF(2, 2, 11, 11));
        p.setPen(QPen(QColor(90, 60, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(18, 18));
        break;
    case Picture::Cancel:
        p.setPen(QPen(QColor(190, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
        break;
    case Picture::Save: {
        p.setPen(QPen(QColor(20, 40, 110), 1.2));
        p.setBrush(QColor(60, 90, 170));
        p.drawRoundedRect(QRectF(2, 2, 16, 16), 2, 2);
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(5, 3, 10, 6));
        p.setBrush(QColor(30, 30, 30));
        p.drawRect(QRectF(6, 12, 8, 6));
        break;
    }
    }
    return QIcon(pm);
}

QToolButton* FlatButton(const QString& caption, Picture picture, QWidget* parent)
{
    // The parent widget owns the button, so it needs no separate deletion.
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setIcon(ButtonIcon(picture));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

TSetupForm::TSetupForm(TPresetStore& preset, TPlatformConfig config, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      preset_(preset), env_(this), core_(preset, env_, std::move(config))
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Setup Editor"));
    // The size is fixed, and the layout below fills exactly this area.
    setFixedSize(482, 384);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));  // silver
    setPalette(pal);
    setAutoFillBackground(true);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every reader of a key sees the editor's current text.
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        // Without the guard, loading the text in ShowPresetText would write the same text straight
        // back into the store.
        if (!showing_)
            preset_.PresetText.SetText(memo_->toPlainText().toStdString());
    });

    comBtn_ = FlatButton(QStringLiteral("Dongle/COM Port suchen"), Picture::Search, this);
    comBtn_->setObjectName(QStringLiteral("COMBtn"));
    abbruchBtn_ = FlatButton(QStringLiteral("Abbruch"), Picture::Cancel, this);
    abbruchBtn_->setObjectName(QStringLiteral("AbbruchBtn"));
    speichernBtn_ = FlatButton(QStringLiteral("Speichern"), Picture::Save, this);
    speichernBtn_->setObjectName(QStringLiteral("SpeichernBtn"));
    connect(comBtn_, &QToolButton::clicked, this, &TSetupForm::COMBtnClick);
    connect(abbruchBtn_, &QToolButton::clicked, this, &TSetupForm::AbbruchBtnClick);
    connect(speichernBtn_, &QToolButton::clicked, this, &TSetupForm::SpeichernBtnClick);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(34);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->addWidget(comBtn_);
    barLayout->addStretch(1);
    barLayout->addWidget(abbruchBtn_);
    barLayout->addWidget(speichernBtn_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memo_, 1);
    layout->addWidget(bar);
}

void TSetupForm::ShowPresetText()
{
    showing_ = true;
    // setPlainText emits textChanged while it runs, which is why the flag is set around it.
    memo_->setPlainText(QString::fromStdString(preset_.PresetText.Text()));
    showing_ = false;
}

int TSetupForm::ShowModal()
{
    ShowPresetText();
    // Aligns the dialog's centre with the centre of the primary screen's work area; with no
    // primary screen the position stays as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Blocks until done is called by one of the buttons or by Escape, and returns
    // QDialog::Accepted or QDialog::Rejected.
    return exec();
}

void TSetupForm::COMBtnClick()
{
    core_.COMBtnClick();
    // The search result reaches the editor only through this reload.
    ShowPresetText();  // the COMPORT line may have changed
}

void TSetupForm::AbbruchBtnClick() { done(QDialog::Rejected); }

void TSetupForm::SpeichernBtnClick()
{
    // When the core reports no success, the dialog stays open with the text as it is.
    if (core_.SpeichernBtnClick())
        done(QDialog::Accepted);
}

void TSetupForm::keyPressEvent(QKeyEvent* e)
{
    // Escape rejects here directly; every other key goes on to QDialog.
    if (e->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace odoline
