#include "toolkit/Label.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include "toolkit/AccessibleRoles.h"
#include "toolkit/ControlFonts.h"

namespace toolkit {

namespace {

// Wrapped labels set their lines 12 pixels apart, the height of a default text line, so that
// a caption column lines up with the boxes beside it.
constexpr int wrappedLinePitch = 12;

int channel(paint::ColorRef color, int shift) {
    return static_cast<int>((color >> shift) & 0xFF);
}

class LabelWidget : public QWidget {
  public:
    explicit LabelWidget(const ControlDesign& design) : design_(design) {
        setFont(fontFromDesign(design.font));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Read as one line: the line breaks only lay the text out.
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(design.text.simplified());
    }

  protected:
    // A label never changes once built, but the parts of it under other controls are painted
    // again whenever those change (a caret blinking in an edit box over it, twice a second):
    // it is drawn once, at its size and the screen's pixel ratio, and copied from then on.
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = size() * ratio;
        if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
            drawn_ = QImage(pixels, QImage::Format_RGB32);
            drawn_.setDevicePixelRatio(ratio);
            QPainter painter(&drawn_);
            paintLabel(painter);
        }
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), drawn_);
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            drawn_ = QImage();
        }
        QWidget::changeEvent(event);
    }

  private:
    void paintLabel(QPainter& painter) {
        painter.setFont(font());
        paintBackground(painter);
        QString text = design_.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (design_.highlight) {
            paintText(painter, text, QPoint(1, 1), Qt::white);
        }
        paintText(painter, text, QPoint(0, 0), paint::toQColor(design_.textColor));
    }

    void paintBackground(QPainter& painter) {
        if (design_.gradient.empty()) {
            painter.fillRect(rect(), paint::backgroundColor(design_.backColor));
            return;
        }
        for (int y = 0; y < height(); ++y) {
            painter.fillRect(0, y, width(), 1, gradientRowColor(design_.gradient, y, height()));
        }
    }

    void paintText(QPainter& painter, const QString& text, QPoint offset, const QColor& color) {
        painter.setPen(color);
        if (!design_.wordWrap) {
            painter.drawText(
                rect().translated(offset),
                static_cast<int>(design_.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
            return;
        }
        int y = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font());
            QTextOption option(design_.alignment);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width());
                line.setPosition(QPointF(0, y));
                y += wrappedLinePitch;
            }
            layout.endLayout();
            layout.draw(&painter, QPointF(offset));
        }
    }

    const ControlDesign& design_;
    QImage drawn_;
};

}  // namespace

QColor gradientRowColor(const std::vector<paint::ColorRef>& colors, int y, int height) {
    const int n = static_cast<int>(colors.size());
    if (n == 0) {
        return {};
    }
    const int s = n > 1 ? height / (n - 1) : 0;
    if (s <= 0) {
        return paint::toQColor(colors.back());
    }
    const int k = y / s;
    if (k > n - 2) {
        return paint::toQColor(colors.back());
    }
    const double t = static_cast<double>(y % s) / s;
    const auto mix = [&](int shift) {
        const int from = channel(colors[k], shift);
        const int to = channel(colors[k + 1], shift);
        return from + static_cast<int>((to - from) * t);
    };
    return QColor(mix(0), mix(8), mix(16));
}

Label::Label(Window* window, const ControlDesign& design) : Control(window, design, nullptr) {
    // The widget reads the settings from the control's own record, which outlives it.
    auto* widget = new LabelWidget(this->design());
    adoptWidget(widget);
}

}  // namespace toolkit
