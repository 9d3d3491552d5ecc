// The about box: picture, product name, version, maker, and the notice for the Qt
// libraries. Made, shown modally and destroyed each time it is opened.
#pragma once

#include <QDialog>

class QLabel;

namespace odoline {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // The text of the version label, e.g. "Version 2.2.2".
    void SetVersionText(const QString& text);
    QString VersionText() const;

private:
    QLabel* version_;
};

}  // namespace odoline
