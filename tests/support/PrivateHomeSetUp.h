// The homes of a test program whose HOME names the program's private home, set up once per
// program: the user's real home, then the private one made of links to its entries, as when
// the program runs. Header only: the support library does not link the program's own.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QString>

#include "app/PrivateHome.h"
#include "toolkit/DesktopOpen.h"

namespace testsupport {

// Makes `root`/user (with a Pictures folder) and `root`/private, remembers the start
// environment with HOME naming the user's home, and moves the process into the private home
// `root`/private/home (app::removePrivateHome takes it away). Gives the two homes' paths in
// `usersHome` and `privateHome`. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void enterPrivateHome(const QString& root, QString& usersHome, QString& privateHome) {
    usersHome = root + QStringLiteral("/user");
    privateHome = root + QStringLiteral("/private/home");
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("user/Pictures")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("private")));
    qputenv("HOME", QFile::encodeName(usersHome));
    toolkit::rememberStartEnvironment();
    ASSERT_TRUE(app::usePrivateHome(QFile::encodeName(privateHome)));
    ASSERT_EQ(QDir::homePath(), privateHome);
}

}  // namespace testsupport
