// A loaded main window whose desktop "open" and program starts are recorded, not carried out.
#pragma once

#include <QStringList>

#include "tests/support/MainWindowFixture.h"
#include "toolkit/DesktopOpen.h"

class WebTest : public MainWindowTest {
  protected:
    void SetUp() override {
        qunsetenv("BROWSER");
        toolkit::setDesktopOpener([this](const QString& address) {
            opened << address;
            return desktopAccepts;
        });
        toolkit::setProgramStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return programStarts;
        });
        MainWindowTest::SetUp();
        mainWindow->setOnUnloaded([this] { unloaded = true; });
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        // Nothing after this test may reach the real desktop by mistake.
        toolkit::setDesktopOpener([](const QString&) { return false; });
        toolkit::setProgramStarter([](const QString&, const QStringList&) { return false; });
        qunsetenv("BROWSER");
    }

    bool unloaded = false;

    bool desktopAccepts = true;
    bool programStarts = true;
    QStringList opened;
    QList<QStringList> started;
};
