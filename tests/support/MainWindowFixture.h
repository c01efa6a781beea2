// A loaded main window for tests: the real window, with its real controls and handlers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "card/CardTemplate.h"
#include "toolkit/EditBox.h"
#include "toolkit/Window.h"
#include "ui/MainWindow.h"
#include "ui/design/ControlNames.h"

class MainWindowTest : public ::testing::Test {
  protected:
    // Each test gets a fresh window built from `templates` and loaded. A failed load stops the
    // test before its body runs.
    void SetUp() override {
        mainWindow = std::make_unique<ui::MainWindow>(templates);
        mainWindow->load();
        ASSERT_TRUE(mainWindow->exists());
    }

    void TearDown() override { mainWindow.reset(); }

    toolkit::Window& window() { return mainWindow->window(); }

    // Looks the control up by name. A missing name is reported as a non-fatal failure that names
    // it, and null is returned.
    template <typename T = toolkit::Control>
    T* control(const QString& name) {
        T* found = window().find<T>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QWidget* widget(const QString& name) { return control(name)->widget(); }

    // Declared before mainWindow, so it outlives the window that was built from it.
    card::TemplateList templates;
    std::unique_ptr<ui::MainWindow> mainWindow;
};
