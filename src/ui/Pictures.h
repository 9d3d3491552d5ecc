// The program's pictures, drawn in code: the tool bar's 48-pixel list, the context menu's
// 16-pixel pictures and the application icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace odoline {

// Tool bar picture by index: 0 read, 1 write, 2 writing, 3 result, 4 reading,
// 6 port closed (red disc with a yellow lightning bolt), 7 port open (green check mark).
// Index 5 is unused and gives an empty picture.
QPixmap ToolBarPicture(int index, int size = 48);
QIcon ToolBarIcon(int index, int size = 48);

// Context menu pictures.
QIcon HelpMenuIcon();
QIcon PrintMenuIcon();
QIcon SetupMenuIcon();

// The application icon: a wheel with a counter dial.
QIcon ApplicationIcon();
QPixmap ApplicationPicture(int size);

}  // namespace odoline
