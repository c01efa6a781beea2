// The application object of a program that makes cards without a window (namecard-cli, the
// service): Qt Gui for the card's text, on the offscreen platform.
#pragma once

#include <QGuiApplication>
#include <memory>

namespace card {

// Starts the one application object of the process, named `programName`, on the offscreen
// platform whatever QT_QPA_PLATFORM says (nothing is shown, so no display is needed; the
// program's own arguments never reach Qt's option parsing), with the card's fonts installed.
std::unique_ptr<QGuiApplication> startOffscreenApplication(const char* programName);

}  // namespace card
