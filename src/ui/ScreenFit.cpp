#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace odoline {

int ScaledPixels(int designPixels, double scale)
{
    return static_cast<int>(std::lround(designPixels * scale));
}

void TDesignSizes::Apply(double scale) const
{
    auto S = [scale](int v) { return ScaledPixels(v, scale); };
    for (const auto& r : sizes) {
        if (r.minW)
            r.widget->setMinimumWidth(S(r.minW));
        if (r.minH)
            r.widget->setMinimumHeight(S(r.minH));
        if (r.fixW)
            r.widget->setFixedWidth(S(r.fixW));
        if (r.fixH)
            r.widget->setFixedHeight(S(r.fixH));
    }
    for (const auto& l : layouts) {
        l.layout->setContentsMargins(S(l.margin), S(l.margin), S(l.margin), S(l.margin));
        l.layout->setSpacing(S(l.spacing));
    }
}

namespace {

constexpr int MinimumWidth = 640;

}  // namespace

TScreenFit::TScreenFit(QWidget& window, std::function<void()> applyScale)
    : window_(window), applyScale_(std::move(applyScale))
{
    // Moved or activated: the window manager may have framed it since the last fit.
    window_.installEventFilter(this);
}

QMargins TScreenFit::Frame() const
{
    // The window's own answer, not the widget's copy of it: the widget learns of a frame
    // only when it is moved, and a window manager may frame it without moving it.
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

int TScreenFit::FrameExtraHeight() const
{
    const QMargins m = Frame();
    return std::max(0, m.top() + m.bottom());
}

int TScreenFit::FrameExtraWidth() const
{
    const QMargins m = Frame();
    return std::max(0, m.left() + m.right());
}

bool TScreenFit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &window_ && scaled_ &&
        (e->type() == QEvent::Move || e->type() == QEvent::WindowActivate) &&
        FrameExtraHeight() != fittedFrameHeight_)
        FitToWorkArea();
    return false;
}

void TScreenFit::KeepInWorkArea()
{
    QScreen* scr = window_.screen();
    if (!scr || !scaled_)
        return;
    const QRect area = scr->availableGeometry();
    const int frameExtra = FrameExtraHeight();
    const int frameTop = window_.geometry().y() - Frame().top();
    // Taller than the work area, framed anew, or the title bar out of reach above it.
    if (area.height() < window_.height() + frameExtra || frameExtra != fittedFrameHeight_ ||
        frameTop < area.top())
        FitToWorkArea();
}

void TScreenFit::FitToWorkArea()
{
    QScreen* scr = window_.screen();
    // A maximised window is the window manager's to place: a resize would undo it.
    if (!scr || (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = scr->availableGeometry();
    const int frameExtra = FrameExtraHeight();
    fittedFrameHeight_ = frameExtra;
    const int h = std::max(1, area.height() - frameExtra);
    // The limit of ScaleToScreen counts the frame as it is now; an older one, measured
    // before the window was framed or on another screen, would hold the window too tall.
    if (scaled_ && window_.minimumHeight() != h)
        window_.setMinimumHeight(h);
    if (window_.height() != h)
        window_.resize(window_.width(), h);
    const int frameWidth = window_.width() + FrameExtraWidth();
    int x = window_.geometry().x() - Frame().left();
    if (frameWidth <= area.width())
        x = std::clamp(x, area.left(), area.left() + area.width() - frameWidth);
    // Placed through the window itself: the widget's idea of where its frame stands may
    // still be the one from before the window manager framed it, and then it would take
    // the move for one to where it already is.
    if (QWindow* handle = window_.windowHandle())
        handle->setFramePosition(QPoint(x, area.top()));
    else
        window_.move(x, area.top());
}

void TScreenFit::ScaleToScreen()
{
    QScreen* scr = window_.screen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int H = area.height();
    const int frameExtra = FrameExtraHeight();
    window_.setMinimumSize(MinimumWidth, std::max(1, H - frameExtra));
    window_.resize(std::max(window_.width(), MinimumWidth), std::max(window_.height(), H - frameExtra));

    const double w = window_.width();
    const double h = window_.height();
    const double M = std::round(100 * std::sqrt(w * w + h * h));
    const double D = std::round(100 * std::sqrt(double(MinimumWidth) * MinimumWidth + double(H) * H));
    scale_ = (D > 0) ? M / D : 1.0;
    applyScale_();
    window_.resize(static_cast<int>(std::lround(w * scale_)), static_cast<int>(std::lround(h * scale_)));
    // Opens centred across the screen.
    window_.move(area.left() + (area.width() - window_.frameGeometry().width()) / 2,
                 window_.frameGeometry().y());
    scaled_ = true;
    FitToWorkArea();
}

void TScreenFit::ConnectScreens()
{
    QWidget* context = &window_;
    auto follow = [this, context](QScreen* scr) {
        QObject::connect(scr, &QScreen::availableGeometryChanged, context, [this] { FitToWorkArea(); });
        QObject::connect(scr, &QScreen::geometryChanged, context, [this] { FitToWorkArea(); });
    };
    for (QScreen* scr : QGuiApplication::screens())
        follow(scr);
    QObject::connect(qApp, &QGuiApplication::screenAdded, context, [this, follow](QScreen* scr) {
        follow(scr);
        FitToWorkArea();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, context,
                     [this, context] { QTimer::singleShot(0, context, [this] { FitToWorkArea(); }); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context, [this] { FitToWorkArea(); });
}

}  // namespace odoline
