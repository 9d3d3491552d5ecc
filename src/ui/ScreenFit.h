// Fitting a window to the screen it is on: the full height of the work area, and every size
// and font of the design scaled by M/D, M the window's diagonal and D the diagonal of 640
// pixels by the work area's height.
#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QLayout;
class QMargins;
class QWidget;

namespace odoline {

// Sizes of the design (pixels at scale 1), applied again at every scale.
struct TDesignSizes {
    struct SizeRule {
        QWidget* widget;
        int minW = 0, minH = 0, fixW = 0, fixH = 0;  // 0: not set by the design
    };
    struct LayoutRule {
        QLayout* layout;
        int margin, spacing;
    };
    std::vector<SizeRule> sizes;
    std::vector<LayoutRule> layouts;

    // Sets every rule's sizes at the scale, in the order the rules were added.
    void Apply(double scale) const;
};

// A design size in pixels at the scale, rounded to the nearest pixel.
int ScaledPixels(int designPixels, double scale);

// The work area is what the window with its frame (title bar, borders) must fit into. A
// window manager frames the window only when it is mapped, and may change the frame later
// (another theme, undecorated): until then the frame counts as 0, and whenever the window
// moves or is activated the frame is measured again and the window fitted anew when it
// changed.
class TScreenFit : public QObject {
public:
    // applyScale: sets the window's sizes and fonts at Scale(); runs inside ScaleToScreen.
    TScreenFit(QWidget& window, std::function<void()> applyScale);

    // 1.0 until ScaleToScreen has run.
    double Scale() const noexcept { return scale_; }

    // Height of the frame := the work area's height, top edge of the frame := the desktop's
    // top edge; the frame kept inside the work area's width. The minimum height follows.
    // Nothing while the window is maximised or full screen.
    void FitToWorkArea();
    // Minimum size (640 x work-area height less the frame), then every size and font
    // scaled by M/D.
    void ScaleToScreen();
    // Fits the window again whenever a screen comes, goes or changes its work area.
    void ConnectScreens();
    // Height and width the window manager's frame adds to the window (0 while unframed).
    int FrameExtraHeight() const;
    int FrameExtraWidth() const;

    // The timer's check: a window taller than the work area, one whose frame changed since
    // the last fit, or one whose title bar lies above the work area is fitted again.
    void KeepInWorkArea();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QMargins Frame() const;

    QWidget& window_;
    std::function<void()> applyScale_;
    double scale_ = 1.0;
    bool scaled_ = false;
    int fittedFrameHeight_ = 0;  // the frame's extra height the last fit counted with
};

}  // namespace odoline
