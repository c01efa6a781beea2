/*
 * Test harness around a loaded ui::MainWindow that is built over the harness's own template list.
 * The setters write straight into the window's controls, and card() reads the preview surface's
 * buffer.
 */
#include "tests/card/CardWindow.h"

#include "card/CardRenderer.h"
#include "ui/design/MainWindowDesign.h"

namespace cardtest {

const card::CardTexts& initialTexts() {
    return card::sampleTexts();
}

// templates_ is declared before window_, so it is constructed before the window is built over it,
// and load() runs before any test touches a control.
CardWindow::CardWindow() : window_(templates_) {
    window_.load();
}

toolkit::EditBox& CardWindow::editBox(const QString& name) {
    return *window_.window().find<toolkit::EditBox>(name);
}

toolkit::ComboBox& CardWindow::chooser() {
    return *window_.controls().templateChooser;
}

const QImage& CardWindow::card() {
    return window_.surfaces().preview->buffer();
}

void CardWindow::setTexts(const card::CardTexts& texts) {
    for (int row = 0; row < card::rowCount; ++row) {
        window_.controls().rowBoxes[row]->setContent(texts[row]);
    }
}

void CardWindow::setAvatar(const QString& path) {
    window_.controls().avatarBox->setContent(path);
}

void CardWindow::selectTemplate(int number) {
    // Template numbers start at 1 and chooser items at 0; renderCard is called here so that the
    // card is redrawn after the selection changes.
    chooser().setCurrentSelection(number - 1);
    window_.renderCard();
}

void CardWindow::reset() {
    chooser().setCurrentSelection(0);
    setTexts(initialTexts());
    setAvatar(QString());
}

QImage composeCard(int templateNumber, const card::CardTexts& texts, const QString& avatarPath) {
    // The same shift applies here: template number 1 is renderer index 0.
    return card::renderCardImage(templateNumber - 1, texts, avatarPath);
}

}  // namespace cardtest
