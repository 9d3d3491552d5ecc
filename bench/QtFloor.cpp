// The least a Qt program does to show a window: the floor against which bench/startup
// measures the start-up of the main window.
#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
class FloorWindow : public QWidget {
protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        std::fprintf(stderr, "main window shown\n");
        std::fflush(stderr);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FloorWindow w;
    w.resize(640, 742);
    w.show();
    return app.exec();
}
