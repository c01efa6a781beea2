#include "ui/MainWindow.h"

#include <QCoreApplication>

#include "toolkit/ComboBox.h"
#include "toolkit/EditBox.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/CardFileActions.h"
#include "ui/ClosingThanks.h"
#include "ui/Relayout.h"
#include "ui/RenderCard.h"
#include "ui/ScreenReaderNames.h"
#include "ui/TemplateChooser.h"
#include "ui/design/MainWindowDesign.h"
#include "ui/design/WebAddresses.h"

namespace ui {

namespace {

using toolkit::EventKind;

void processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

MainWindow::MainWindow(card::TemplateList& templates) : templates_(templates) {}

MainWindow::~MainWindow() = default;

bool MainWindow::exists() const {
    return window_ && !window_->isDestroyed();
}

void MainWindow::load() {
    processPendingEvents();
    toolkit::EventGate::close();
    buildWindow();
    processPendingEvents();
    toolkit::EventGate::reopen();

    window_->raiseEvent(EventKind::created);
    if (exists()) {
        window_->raiseEvent(EventKind::positionChanged);
    }
    if (exists()) {
        window_->raiseSizeChanged();
    }
    if (exists() && window_->isVisible()) {
        window_->show();
    }
}

void MainWindow::buildWindow() {
    toolkit::registerHtmlViewer(forumUnreachablePage);
    window_ = std::make_unique<toolkit::Window>(mainWindowDesign());
    // The music starts as soon as the window itself exists, before its controls; where there
    // is no sound output it stays silent.
    music_ = std::make_unique<music::WindowMusic>();
    music_->start();
    window_->buildControls();
    controls_ = MainWindowControls::find(*window_);
    window_->setOnDestroyed([this] { unloaded(); });
    bindHandlers();
}

void MainWindow::bindHandlers() {
    toolkit::Window& w = *window_;
    const MainWindowControls& c = controls_;
    w.setHandler(EventKind::created, [this](toolkit::Event&) { created(); });
    w.setHandler(EventKind::firstActivated, [this](toolkit::Event&) {
        ui::buildTemplates(templates_, *controls_.templateChooser, [this] { renderCard(); });
    });
    w.setHandler(EventKind::sizeChanged,
                 [this](toolkit::Event&) { relayoutWindow(*window_, controls_); });
    w.setHandler(EventKind::willBeDestroyed, [this](toolkit::Event&) {
        if (!quiet_) {
            thankAndOpenHomePage([this] { return !quiet_; });
        }
    });
    c.rowBoxes[0]->setHandler(EventKind::contentChanged, [this](toolkit::Event&) { renderCard(); });
    c.templateChooser->setHandler(EventKind::itemSelected,
                                  [this](toolkit::Event&) { renderCard(); });
    c.saveButton->setHandler(EventKind::clicked, [this](toolkit::Event&) { saveCard(); });
    c.avatarButton->setHandler(EventKind::clicked, [this](toolkit::Event&) { chooseAvatar(); });
    // The canvas repaints from its buffer by itself and the note answers nothing: these
    // handlers exist and do nothing.
    c.canvas->setHandler(EventKind::paint, [](toolkit::Event&) {});
    c.aboutNote->setHandler(EventKind::feedback, [](toolkit::Event&) {});
}

void MainWindow::created() {
    toolkit::Window& w = *window_;
    surfaces_ = ui::createSurfaces(w, *controls_.canvas);
    ui::offerCardMenu(*surfaces_.preview);
    ui::acceptAvatarDrops({controls_.canvas->widget(), controls_.settingsFrame->widget()},
                          *controls_.avatarBox);
    // Every edit box shares the nickname box's handler: the four other rows, then the avatar.
    toolkit::Control* nickname = controls_.rowBoxes[0];
    for (int row = 1; row < card::rowCount; ++row) {
        toolkit::redirectEvents(controls_.rowBoxes[row], nickname);
    }
    toolkit::redirectEvents(controls_.avatarBox, nickname);
    ui::nameControlsForScreenReaders(w, controls_, *surfaces_.preview);
    // Showing activates the window before it returns: the first activation fills the
    // templates and draws the first card here, with the canvas at its stored size.
    w.setVisible(true);
    processPendingEvents();
}

void MainWindow::closeQuietly() {
    quiet_ = true;
    if (exists()) {
        window_->requestClose();
    }
}

void MainWindow::renderCard() {
    card::CardTexts texts;
    for (int row = 0; row < card::rowCount; ++row) {
        texts[row] = controls_.rowBoxes[row]->content();
    }
    const int selection = controls_.templateChooser->currentSelection();
    ui::renderCard(templates_, selection, texts, controls_.avatarBox->content(), surfaces_);
    surfaces_.preview->widget()->setAccessibleDescription(
        ui::describeCard(selection + 1, texts, controls_.avatarBox->content()));
}

void MainWindow::chooseAvatar() {
    ui::chooseAvatar(fileDialog_, *controls_.avatarBox, window_->widget());
}

void MainWindow::saveCard() {
    ui::saveCard(fileDialog_, *surfaces_.preview, window_->widget());
}

void MainWindow::unloaded() {
    surfaces_ = {};
    // After willBeDestroyed: the music played on while the thank-you box was up.
    if (music_) {
        music_->stop();
    }
    if (onUnloaded_) {
        onUnloaded_();
    }
}

}  // namespace ui
