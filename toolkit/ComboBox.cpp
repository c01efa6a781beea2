/*
 * Wraps a read-only QComboBox as a Control. makeComboBox sets the design's font and text colour
 * and installs a QListView as the drop-down list. The constructor turns each user activation into
 * a queued itemSelected event and sizes the list. fitDropDown runs again on every addItem, because
 * the item height and the design's reach decide how many rows the open list shows.
 */
#include "toolkit/ComboBox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPalette>

#include "toolkit/ControlFonts.h"

namespace toolkit {

namespace {

QComboBox* makeComboBox(const ControlDesign& design) {
    auto* combo = new QComboBox;
    combo->setEditable(false);
    combo->setInsertPolicy(QComboBox::InsertAtBottom);
    combo->setFont(fontFromDesign(design.font));
    combo->setFocusPolicy(design.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    auto* view = new QListView(combo);
    combo->setView(view);
    // The same palette is set on the combo box and on its list, so both use the design's text
    // colour on a white base.
    QPalette palette = combo->palette();
    palette.setColor(QPalette::Text, paint::toQColor(design.textColor));
    palette.setColor(QPalette::Base, Qt::white);
    combo->setPalette(palette);
    view->setPalette(palette);
    return combo;
}

}  // namespace

ComboBox::ComboBox(Window* window, const ControlDesign& design)
    : Control(window, design, makeComboBox(design)) {
    // The handler's own invokeMethod call postpones raiseEvent until control returns to the event
    // loop.
    QObject::connect(comboBox(), &QComboBox::activated, comboBox(), [this](int) {
        // Delivered from the queue, after the list has finished handling the choice.
        QMetaObject::invokeMethod(
            comboBox(), [this] { raiseEvent(EventKind::itemSelected); }, Qt::QueuedConnection);
    });
    fitDropDown();
}

QComboBox* ComboBox::comboBox() const {
    return static_cast<QComboBox*>(widget());
}

void ComboBox::clear() {
    comboBox()->clear();
}

void ComboBox::addItem(const QString& text, int data) {
    comboBox()->addItem(text, data);
    fitDropDown();
}

int ComboBox::count() const {
    return comboBox()->count();
}
QString ComboBox::itemText(int index) const {
    return comboBox()->itemText(index);
}
int ComboBox::itemData(int index) const {
    return comboBox()->itemData(index).toInt();
}
int ComboBox::currentSelection() const {
    return comboBox()->currentIndex();
}

void ComboBox::setCurrentSelection(int index) {
    // The blocker mutes the combo box's signals only while the index changes.
    const QSignalBlocker quiet(comboBox());
    comboBox()->setCurrentIndex(index);
}

void ComboBox::fitDropDown() {
    // Each item one pixel taller than the platform's; the open list reaches at most
    // dropDownReach pixels below the control's top.
    const int itemHeight = comboBox()->fontMetrics().height() + 2 + design().itemHeightExtra;
    auto* view = static_cast<QListView*>(comboBox()->view());
    view->setUniformItemSizes(true);
    view->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(itemHeight));
    // The room is measured from the control's top down to dropDownReach, less the control's own
    // height. For example, a reach of 200 and a height of 20 leave 180; with an item height of 18
    // that gives 10 rows. No room, or negative room, still shows 1 row.
    const int room = design().dropDownReach - design().height;
    comboBox()->setMaxVisibleItems(std::max(1, room / itemHeight));
}

}  // namespace toolkit
