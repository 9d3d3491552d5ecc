/*
 * Draws every picture of the program in code with QPainter, so no image files are needed. Each
 * public function gets a transparent pixmap with an active painter from Canvas, draws in 48-unit
 * coordinates that Canvas scales to the wanted pixel size, and ends the painter before returning.
 * The small helpers (counter, arrow, pencil, clipboard, dots) are combined by ToolBarPicture,
 * which is chosen by index. ToolBarIcon adds a faded copy for disabled buttons, and
 * ApplicationIcon collects several sizes of one picture.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <initializer_list>

namespace odoline {

namespace {

// All pictures are drawn on a 48 x 48 grid and scaled to the wanted size.
QPixmap Canvas(int size, QPainter& p)
{
    // The painter is left active on this pixmap. The caller draws through p and must call p.end()
    // before using the pixmap. Example: size 16 gives a scale of 16/48, so a circle of radius 21
    // comes out about 7 pixels wide.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    p.begin(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    return pm;
}

// A closed outline through the points.
QPainterPath Outline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // Needs at least one point, since the first is taken as the start without a check.
    path.moveTo(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo(*point);
    path.closeSubpath();
    return path;
}

void Arrow(QPainter& p, QPointF tip, bool down, const QColor& fill)
{
    // d turns the shape over. For down (d = 1), tip (24, 46) gives the head's base at y 36 and the
    // shaft's end at y 24; for up (d = -1), tip (16, 24) gives the base at 34 and the shaft down
    // to 46.
    const double d = down ? 1 : -1;
    const double x = tip.x(), y = tip.y();
    p.setPen(QPen(fill.darker(160), 1.5));
    p.setBrush(fill);
    p.drawPath(Outline({tip,
                        {x - 10, y - d * 10},
                        {x - 4, y - d * 10},
                        {x - 4, y - d * 22},
                        {x + 4, y - d * 22},
                        {x + 4, y - d * 10},
                        {x + 10, y - d * 10}}));
}

// The counter: a grey box with a display of digits.
void Counter(QPainter& p, QRectF r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(235, 235, 235));
    g.setColorAt(1, QColor(160, 160, 160));
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
    // The display is inset 4 units and takes the box's upper 45 percent.
    const QRectF display(r.left() + 4, r.top() + 4, r.width() - 8, r.height() * 0.45);
    p.setBrush(QColor(40, 60, 40));
    p.drawRect(display);
    p.setPen(QPen(QColor(140, 255, 140), 1.6));
    // Four digit cells. For a box 36 wide the display is 28 wide, so each step is 7, and every
    // cell gets a top bar and a right bar 2.8 long, starting 2.1 into the cell.
    const double step = display.width() / 4;
    for (int i = 0; i < 4; ++i) {
        const double x = display.left() + step * i + step * 0.3;
        p.drawLine(QPointF(x, display.top() + 2.5), QPointF(x + step * 0.4, display.top() + 2.5));
        p.drawLine(QPointF(x + step * 0.4, display.top() + 2.5),
                   QPointF(x + step * 0.4, display.bottom() - 2.5));
    }
}

void Dots(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The three dots sit at x 31, 37 and 43 along the bottom, to the right of the arrow.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(31 + i * 6, 43), 2.2, 2.2);
}

// An operation in progress: the counter, the arrow of the direction (down: a read) and dots.
void InProgress(QPainter& p, bool down, const QColor& c)
{
    Counter(p, QRectF(6, 4, 36, 20));
    // The tip is at y 46 for down, so the arrow points away from the counter, and at y 24 for up,
    // so it points into it.
    Arrow(p, QPointF(16, down ? 46 : 24), down, c);
    Dots(p, c);
}

void Pencil(QPainter& p)
{
    // save/restore keeps the translation and the 45-degree turn from reaching anything drawn after
    // the pencil.
    p.save();
    p.translate(30, 26);
    p.rotate(45);
    p.setPen(QPen(QColor(90, 60, 20), 1.2));
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(-4, -18, 8, 26));
    p.setBrush(QColor(240, 210, 170));
    // The tip is drawn after the body, so it overlaps the body's lower edge.
    p.drawPath(Outline({{-4, 8}, {4, 8}, {0, 16}}));
    p.setBrush(QColor(230, 120, 140));
    p.drawRect(QRectF(-4, -22, 8, 4));
    p.restore();
}

void Clipboard(QPainter& p)
{
    p.setPen(QPen(QColor(90, 70, 40), 1.5));
    p.setBrush(QColor(200, 160, 100));
    p.drawRoundedRect(QRectF(9, 6, 30, 38), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 12, 22, 28));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(18, 3, 12, 7), 2, 2);
    p.setPen(QPen(QColor(80, 80, 80), 1.6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(16, 18 + i * 6), QPointF(32, 18 + i * 6));
}

}  // namespace

QPixmap ToolBarPicture(int index, int size)
{
    QPainter p;
    QPixmap pm = Canvas(size, p);
    const QColor blue(40, 110, 210);
    const QColor orange(235, 130, 30);
    switch (index) {
    case 0:  // read: from the counter down into the program
        Counter(p, QRectF(6, 4, 36, 20));
        Arrow(p, QPointF(24, 46), true, blue);
        break;
    case 1:  // write: a pencil on a counter
        Counter(p, QRectF(4, 26, 30, 18));
        Pencil(p);
        break;
    case 2:  // writing in progress
        InProgress(p, false, orange);
        break;
    case 3:  // result: a clipboard with lines
        Clipboard(p);
        break;
    case 5: {  // failed result: the clipboard under a red cross
        Clipboard(p);
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.setBrush(QColor(215, 30, 30));
        p.drawEllipse(QPointF(34, 34), 12, 12);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(29, 29), QPointF(39, 39));
        p.drawLine(QPointF(39, 29), QPointF(29, 39));
        break;
    }
    case 4:  // reading in progress
        InProgress(p, true, blue);
        break;
    case 6: {  // port closed: red disc, yellow lightning bolt
        QRadialGradient g(QPointF(19, 17), 26);
        g.setColorAt(0, QColor(255, 110, 100));
        g.setColorAt(1, QColor(190, 20, 20));
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.setBrush(g);
        p.drawEllipse(QPointF(24, 24), 21, 21);
        p.setPen(QPen(QColor(150, 90, 0), 1.2));
        p.setBrush(QColor(255, 225, 0));
        p.drawPath(Outline({{27, 6}, {14, 27}, {23, 27}, {19, 42}, {34, 20}, {25, 20}, {30, 6}}));
        break;
    }
    case 7: {  // port open: green check mark
        QLinearGradient g(QPointF(0, 6), QPointF(0, 42));
        g.setColorAt(0, QColor(110, 220, 90));
        g.setColorAt(1, QColor(20, 140, 30));
        p.setPen(QPen(QColor(10, 90, 20), 1.5));
        p.setBrush(g);
        p.drawPath(Outline({{5, 26}, {13, 18}, {20, 26}, {38, 6}, {45, 13}, {20, 42}}));
        break;
    }
    default:
        break;
    }
    // The painter is ended for every index, including the default case, which leaves the pixmap
    // transparent.
    p.end();
    return pm;
}

QIcon ToolBarIcon(int index, int size)
{
    QIcon icon;
    const QPixmap pm = ToolBarPicture(index, size);
    icon.addPixmap(pm, QIcon::Normal);
    // Disabled buttons show a faded picture.
    QPixmap faded(pm.size());
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    // The picture is drawn at 35 percent opacity onto a transparent pixmap of the same size.
    p.setOpacity(0.35);
    p.drawPixmap(0, 0, pm);
    p.end();
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

QIcon HelpMenuIcon()
{
    QPainter p;
    QPixmap pm = Canvas(16, p);
    p.setPen(QPen(QColor(20, 70, 160), 2));
    p.setBrush(QColor(70, 140, 230));
    p.drawEllipse(QPointF(24, 24), 21, 21);
    QFont f("DejaVu Sans");
    // The 32-unit font is scaled with the canvas, about 11 pixels on the 16-pixel icon.
    f.setPixelSize(32);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, "?");
    p.end();
    return QIcon(pm);
}

QIcon PrintMenuIcon()
{
    QPainter p;
    QPixmap pm = Canvas(16, p);
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 4, 20, 16));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(4, 18, 40, 18), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 30, 20, 14));
    p.end();
    return QIcon(pm);
}

QIcon SetupMenuIcon()
{
    QPainter p;
    QPixmap pm = Canvas(16, p);
    p.translate(24, 24);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(170, 170, 170));
    // The eight teeth are turned by 45 degrees each; after the loop the turn adds up to 360
    // degrees.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-4, -22, 8, 10));
        p.rotate(45);
    }
    // The body is drawn over the teeth's inner ends, so only their outer parts show.
    p.drawEllipse(QPointF(0, 0), 15, 15);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 6, 6);
    p.end();
    return QIcon(pm);
}

QPixmap ApplicationPicture(int size)
{
    QPainter p;
    QPixmap pm = Canvas(size, p);
    // Wheel
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(110, 110, 120));
    p.drawEllipse(QPointF(24, 24), 22, 22);
    p.setBrush(QColor(200, 200, 205));
    p.drawEllipse(QPointF(24, 24), 16, 16);
    // Dial
    p.setBrush(QColor(40, 60, 40));
    p.drawRoundedRect(QRectF(11, 18, 26, 12), 2, 2);
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(140, 255, 140));
    p.drawText(QRectF(11, 18, 26, 12), Qt::AlignCenter, "km");
    p.end();
    return pm;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // With several sizes in the icon, Qt picks the best-fitting pixmap for each place.
    for (int s : {16, 32, 48, 64, 128})
        icon.addPixmap(ApplicationPicture(s));
    return icon;
}

}  // namespace odoline
