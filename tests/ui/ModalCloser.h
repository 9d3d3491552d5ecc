// Closes the next modal message box that opens (a box's exec() blocks the test otherwise).
// Tries every 20 ms, so it does not matter whether the box is up yet when it is armed.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

class TModalCloser : public QObject {
public:
    TModalCloser()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                closed = true;
                timer_.stop();
                box->done(0);
            }
        });
        timer_.start(20);
    }
    QString text;
    bool closed = false;

private:
    QTimer timer_;
};
