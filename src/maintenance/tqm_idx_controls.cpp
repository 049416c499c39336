// The index-entry window's controls: its control table and the members filled from it.
#include "tqm_idx.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Draws the picker button's icon in code, so no image resource is needed. The pixmap is 15 by 13
// pixels and is returned by value, after the painter on it has been destroyed.
QPixmap calendarPicture()
{
    QPixmap pm(15, 13);
    // A new pixmap's contents are undefined, and the page below leaves the top row unpainted, so
    // the fill is what makes that row transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A one-pixel pen draws one pixel beyond the given width and height: 14 by 11 at (0, 1) covers
    // x 0 to 14 and y 1 to 12, just inside the pixmap.
    p.drawRect(0, 1, 14, 11);
    p.fillRect(1, 2, 13, 3, QColor(0xB0, 0x20, 0x20));
    // The days of the month: x takes 3, 6, 9, 12 and y takes 6, 8, 10, which gives twelve dots
    // between the red band (y 2 to 4) and the lower border at y 12.
    for (int x = 3; x < 14; x += 3)
        for (int y = 6; y < 12; y += 2)
            p.drawPoint(x, y);
    return pm;
}

// The colour is read from the palette at the moment of the call; a later change of the
// application's palette does not reach widgets already painted with it.
QColor menuColour()
{
    return QApplication::palette("QMenu").color(QPalette::Window);
}

// Changes one role in a copy of the widget's palette and sets the copy back, so the other roles
// keep their values. The role has to be the one the widget paints its background with: Button for
// buttons, Base for the grid.
void paintWith(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

// Builds the window from one table: the rows describe the controls, buildWindow makes them, and
// fill hands them to the members by name. The bindings read DS_qm_idx and DS_year_date while the
// table is made, so both must be set before this runs. The members filled here are not to be used
// earlier.
void Tqm_idx::buildFromTable()
{
    using K = qm::ControlKind;
    // An empty binding for rows without a data source. The row's fields are given by position, so
    // a row that needs flags has to pass something in the binding's place.
    const qm::ControlBinding none;
    // The three positions share y 358, which is below the notes box ending at 260 + 80 = 340.
    std::vector<qm::ControlDesign> design = sharedControls({100, 358}, {480, 358}, {600, 358});
    // The window's own rows follow the shared ones. Volume, issue, part and page boxes are 28 high
    // and step by 27 or 28, so neighbours touch or overlap by a pixel. The picker button spans y
    // 31 to 50, across the seam between the volume and issue boxes, as it serves both. The hidden
    // rows stand at 0, 0 and have only their size settled here.
    design.insert(design.end(),
                  {
                      {"L_records_found", K::Label, {612, 8, 127, 21}, "Your query found:"},
                      // A display, bound to the count at every show.
                      {"DBE_records_found", K::DataEdit, {732, 5, 75, 28}, {}, {}, none, qm::ReadOnly},
                      {"L_found", K::Label, {812, 8, 54, 21}, "records"},
                      {"L_volume", K::Label, qm::at(12, 17), "Volume:"},
                      {"DBE_volume", K::DataEdit, {100, 14, 80, 28}, {}, {}, {DS_qm_idx, "volume"}},
                      {"SBtn_calendar_volume_issue", K::ToolButton, {191, 31, 23, 19}},
                      {"L_issue", K::Label, qm::at(12, 44), "Issue:"},
                      {"DBE_issue", K::DataEdit, {100, 41, 80, 28}, {}, {}, {DS_qm_idx, "issue"}},
                      {"L_part", K::Label, qm::at(12, 71), "Part:"},
                      {"DBE_part", K::DataEdit, {100, 68, 80, 28}, {}, {}, {DS_qm_idx, "part"}},
                      {"L_page", K::Label, qm::at(12, 99), "Page:"},
                      {"DBE_page", K::DataEdit, {100, 96, 80, 28}, {}, {}, {DS_qm_idx, "page"}},
                      {"L_author_name", K::Label, qm::at(12, 126), "Author(s):"},
                      {"DBLCB_author_name", K::Lookup, {100, 123, 500, 28}, {}, {}, {DS_qm_idx, "cod_author"}},
                      {"L_category", K::Label, qm::at(12, 153), "Category:"},
                      {"DBLCB_categories", K::Lookup, {100, 150, 500, 28}, {}, {}, {DS_qm_idx, "cod_category"}},
                      {"L_title", K::Label, qm::at(12, 179), "Article title:"},
                      {"DBM_title", K::DataMemo, {100, 178, 770, 80}, {}, {}, {DS_qm_idx, "title"}},
                      {"L_author", K::Label, qm::at(12, 261), "Notes:"},
                      {"DBM_notes", K::DataMemo, {100, 260, 770, 80}, {}, {}, {DS_qm_idx, "notes"}},

                      {"E_volume", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_issue", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_part", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::RightAligned | qm::Hidden},
                      {"E_page", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"M_title", K::Memo, {0, 0, 100, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                      {"M_notes", K::Memo, {0, 0, 100, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                      {"E_cod_author", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_cod_category", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_messages", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Centred | qm::ReadOnly | qm::Hidden},

                      // The issue picker.
                      {"DBG_year_date",
                       K::Grid,
                       {0, 0, 307, 206},
                       {},
                       "Click on any field to chose a year/date then click OK to accept or on Exit to discard",
                       {DS_year_date, {}},
                       qm::Hidden},
                      {"Btn_accept_date",
                       K::Button,
                       {0, 0, 50, 25},
                       "&OK",
                       "Click to copy the chosen year and date to the form fields",
                       none,
                       qm::Hidden},
                      {"Btn_reject_date",
                       K::Button,
                       {0, 0, 50, 25},
                       "&Close",
                       "Click to leave the \"calendar\"",
                       none,
                       qm::Hidden},
                  });
    const qm::BuiltControls built = buildWindow(design);
    DBN_qm_idx = navigator();
    // The strings must match the names in the table letter for letter, and the compiler can't
    // check that. A new control takes a row above, a member and a line here.
    built.fill(L_records_found, "L_records_found");
    built.fill(DBE_records_found, "DBE_records_found");
    built.fill(L_found, "L_found");
    built.fill(L_volume, "L_volume");
    built.fill(DBE_volume, "DBE_volume");
    built.fill(SBtn_calendar_volume_issue, "SBtn_calendar_volume_issue");
    built.fill(L_issue, "L_issue");
    built.fill(DBE_issue, "DBE_issue");
    built.fill(L_part, "L_part");
    built.fill(DBE_part, "DBE_part");
    built.fill(L_page, "L_page");
    built.fill(DBE_page, "DBE_page");
    built.fill(L_author_name, "L_author_name");
    built.fill(DBLCB_author_name, "DBLCB_author_name");
    built.fill(L_category, "L_category");
    built.fill(DBLCB_categories, "DBLCB_categories");
    built.fill(L_title, "L_title");
    built.fill(DBM_title, "DBM_title");
    built.fill(L_author, "L_author");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_volume, "E_volume");
    built.fill(E_issue, "E_issue");
    built.fill(E_part, "E_part");
    built.fill(E_page, "E_page");
    built.fill(M_title, "M_title");
    built.fill(M_notes, "M_notes");
    built.fill(E_cod_author, "E_cod_author");
    built.fill(E_cod_category, "E_cod_category");
    built.fill(E_messages, "E_messages");
    built.fill(DBG_year_date, "DBG_year_date");
    built.fill(Btn_accept_date, "Btn_accept_date");
    built.fill(Btn_reject_date, "Btn_reject_date");

    // The button's row has no caption, so the picture is all it shows. At 15 by 13 in a button of
    // 23 by 19 it leaves 4 pixels at either side and 3 above and below.
    SBtn_calendar_volume_issue->setIcon(calendarPicture());
    // Reached with Tab after the Volume box: the picker is usable from the keyboard.
    SBtn_calendar_volume_issue->setFocusPolicy(Qt::StrongFocus);
    paintWith(SBtn_calendar_volume_issue, QPalette::Button, QColor(0xC0, 0xDC, 0xC0)); // money green
    // The record stores only the author's code, in cod_author; the list pairs that key with the
    // name to show. The categories below work the same way.
    DBLCB_author_name->setListSource(DS_authors, QStringLiteral("pk_authors"), QStringLiteral("author_name"),
                                     qm::DBLookupComboBox::Order::ByText);
    DBLCB_categories->setListSource(DS_categories, QStringLiteral("pk_categories"), QStringLiteral("category"),
                                    qm::DBLookupComboBox::Order::ByText);

    // The widths add up to 60 + 45 + 40 + 125 = 270 of the grid's 307 pixels, and the rest is room
    // for the frame and the vertical scroll bar.
    DBG_year_date->setColumns({
        {QStringLiteral("volume"), QStringLiteral("volume"), 60},
        {QStringLiteral("issue"), QStringLiteral("issue"), 45},
        {QStringLiteral("year"), QStringLiteral("year"), 40},
        {QStringLiteral("date"), QStringLiteral("date"), 125},
    });
    DBG_year_date->setReadOnly(true);
    // Fixed sections can't be dragged wider, so the columns keep fitting and the horizontal scroll
    // bar can stay off. Widening a column above means widening the grid too.
    DBG_year_date->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBG_year_date->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DBG_year_date->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Grid and buttons take the menu's colour, so the picker's parts look like one popup panel.
    paintWith(DBG_year_date, QPalette::Base, menuColour());
    paintWith(Btn_accept_date, QPalette::Button, menuColour());
    paintWith(Btn_reject_date, QPalette::Button, menuColour());
}
