#include "toolkit/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace toolkit {

namespace {

constexpr char roleProperty[] = "namecardAccessibleRole";

// On Linux Qt names a combo box by its current item and leaves its caption to a label's
// "labelled by" relation, which our captions, drawn by a label of their own, cannot give: a
// chooser with an accessible name says it, and its current item as its value.
class CaptionedComboBox : public QAccessibleWidget {
  public:
    explicit CaptionedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                return box->accessibleName();
            case QAccessible::Value:
                return box->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

// Our own widgets are plain QWidgets to Qt's meta-object system, so Qt's factory asks us about
// every QWidget: those with a role of ours get it, and a top-level one is a window (a frame),
// named by its title. Everything else is left to Qt.
QAccessibleInterface* describeWidget(const QString& className, QObject* object) {
    if (auto* box = qobject_cast<QComboBox*>(object);
        box && className == QLatin1String("QComboBox") && !box->accessibleName().isEmpty()) {
        return new CaptionedComboBox(box);
    }
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = widget->property(roleProperty);
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    if (widget->isWindow()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(describeWidget);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
}

}  // namespace toolkit
