// Fitting a window to the screen it is on: the full height of the work area, and every size
// and font of the design scaled by M/D, M the window's diagonal and D the diagonal of 640
// pixels by the work area's height.
#pragma once

#include <functional>
#include <vector>

class QLayout;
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

class TScreenFit {
public:
    // applyScale: sets the window's sizes and fonts at Scale(); runs inside ScaleToScreen.
    TScreenFit(QWidget& window, std::function<void()> applyScale);

    // 1.0 until ScaleToScreen has run.
    double Scale() const noexcept { return scale_; }

    // Height := the work area's height, top edge := the desktop's top edge.
    void FitToWorkArea();
    // Minimum size (640 x work-area height), then every size and font scaled by M/D.
    void ScaleToScreen();
    // Fits the window again whenever a screen comes, goes or changes its work area.
    void ConnectScreens();

private:
    QWidget& window_;
    std::function<void()> applyScale_;
    double scale_ = 1.0;
};

}  // namespace odoline
