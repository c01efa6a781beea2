/*
 * Builds the drawing surface from two widgets: a frame, which is the control's widget and paints
 * the border, and a canvas child inset by the border, which shows the off-screen buffer and holds
 * child controls. Drawing calls write into the buffer and then ask the canvas to repaint. Changes
 * of size or border go through resizeBuffer.
 */
#include "toolkit/DrawPanel.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include "toolkit/Borders.h"

namespace toolkit {

namespace {

class DrawPanelFrame : public QWidget {
  public:
    explicit DrawPanelFrame(const ControlDesign& design) : design_(design) {
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBorder(painter, rect(), design_.border);
    }

  private:
    // A reference to the owning control's design, so a border set later is drawn on the next
    // paint.
    const ControlDesign& design_;
};

}  // namespace

// The inside of the border: shows the buffer and holds child controls, clipping them.
class DrawPanelCanvas : public QWidget {
  public:
    DrawPanelCanvas(DrawPanel& panel, QWidget* frame) : QWidget(frame), panel_(panel) {
        // The buffer covers the whole canvas, so Qt need not erase it before painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), panel_.buffer(), event->rect());
        const QRect r = event->rect();
        // Handlers get the exposed rectangle with exclusive right and bottom: an area at 10,20 of
        // 30 by 40 gives 10,20,40,60.
        panel_.raiseEvent(EventKind::paint, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }

  private:
    DrawPanel& panel_;
};

// The frame reads this control's own design, so the base is built without a widget and the frame
// is adopted once it exists.
DrawPanel::DrawPanel(Window* window, const ControlDesign& design)
    : Control(window, design, nullptr),
      buffer_(paint::backgroundColor(design.backColor), smoothScaling()) {
    buffer_.setBackground(paint::backgroundColor(design.backColor), design.backgroundPicture);
    buffer_.setTextColor(design.textColor);
    auto* frame = new DrawPanelFrame(this->design());
    canvas_ = new DrawPanelCanvas(*this, frame);
    adoptWidget(frame);
    resizeBuffer();
}

QWidget* DrawPanel::clientHost() const {
    return canvas_;
}

int DrawPanel::clientWidth() const {
    // The border counts on both sides, floored at zero: width 10 with a Sunken border gives 6, and
    // width 3 gives 0.
    return std::max(0, width() - 2 * borderThickness(design().border));
}

int DrawPanel::clientHeight() const {
    return std::max(0, height() - 2 * borderThickness(design().border));
}

void DrawPanel::applyGeometry() {
    Control::applyGeometry();
    resizeBuffer();
}

void DrawPanel::setBorder(BorderStyle style) {
    // A new border changes the client size, so the canvas and buffer are resized before the frame
    // repaints.
    mutableDesign().border = style;
    resizeBuffer();
    if (widget()) {
        widget()->update();
    }
}

void DrawPanel::setBackgroundPicture(std::shared_ptr<const raster::Picture> picture) {
    mutableDesign().backgroundPicture = picture;
    buffer_.setBackground(paint::backgroundColor(design().backColor), std::move(picture));
}

void DrawPanel::resizeBuffer() {
    const int inset = borderThickness(design().border);
    if (canvas_) {
        canvas_->setGeometry(inset, inset, clientWidth(), clientHeight());
    }
    buffer_.setSize(clientWidth(), clientHeight());
}

void DrawPanel::clear() {
    buffer_.clear();
    changed();
}

void DrawPanel::setSize(int width, int height) {
    setWidth(width);
    setHeight(height);
}

void DrawPanel::drawPicture(const raster::Picture& picture, int x, int y) {
    buffer_.drawPicture(picture, x, y);
    changed();
}

void DrawPanel::drawPictureStretched(const raster::Picture& picture, int x, int y, int w, int h) {
    buffer_.drawPictureStretched(picture, x, y, w, h);
    changed();
}

void DrawPanel::setTextColor(paint::ColorRef color) {
    // Only text written later uses it; nothing shown changes, so there is no repaint.
    buffer_.setTextColor(color);
}

void DrawPanel::writeText(int x, int y, const QString& text) {
    buffer_.writeText(x, y, text);
    changed();
}

void DrawPanel::copyFrom(const DrawPanel& source) {
    buffer_.copyFrom(source.buffer_);
    changed();
}
void DrawPanel::changed() {
    if (canvas_) {
        canvas_->update();
    }
}

bool DrawPanel::smoothScaling() {
    return paint::smoothScalingOnScreen();
}

}  // namespace toolkit
