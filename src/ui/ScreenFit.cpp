#include "ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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

TScreenFit::TScreenFit(QWidget& window, std::function<void()> applyScale)
    : window_(window), applyScale_(std::move(applyScale))
{
}

void TScreenFit::FitToWorkArea()
{
    QScreen* scr = window_.screen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int frameExtra = window_.frameGeometry().height() - window_.geometry().height();
    const int h = std::max(1, area.height() - frameExtra);
    if (window_.height() != h)
        window_.resize(window_.width(), h);
    window_.move(window_.frameGeometry().x(), area.top());
}

void TScreenFit::ScaleToScreen()
{
    QScreen* scr = window_.screen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int H = area.height();
    const int frameExtra = window_.frameGeometry().height() - window_.geometry().height();
    window_.setMinimumSize(640, std::max(1, H - frameExtra));
    window_.resize(std::max(window_.width(), 640), std::max(window_.height(), H - frameExtra));

    const double w = window_.width();
    const double h = window_.height();
    const double M = std::round(100 * std::sqrt(w * w + h * h));
    const double D = std::round(100 * std::sqrt(640.0 * 640.0 + double(H) * H));
    scale_ = (D > 0) ? M / D : 1.0;
    applyScale_();
    window_.resize(static_cast<int>(std::lround(w * scale_)), static_cast<int>(std::lround(h * scale_)));
    // Opens centred across the screen.
    window_.move(area.left() + (area.width() - window_.frameGeometry().width()) / 2,
                 window_.frameGeometry().y());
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
