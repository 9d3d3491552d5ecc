// Qt's own texts in the windows are German on Linux and on Windows (under Wine): the
// application object loads Qt's catalogue from where each platform keeps it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

TEST(QtTextsTest, EditFieldMenuAndStandardButtonsAreGerman)
{
    QLineEdit field(QStringLiteral("338047952183"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove('&').section('\t', 0, 0);
    EXPECT_EQ(texts, QStringList({QString::fromUtf8("Rückgängig"), "Wiederherstellen", "Ausschneiden",
                                  "Kopieren", QString::fromUtf8("Einfügen"), QString::fromUtf8("Löschen"),
                                  QString::fromUtf8("Alles auswählen")}));
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), "Speichern");
}
