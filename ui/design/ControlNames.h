// The names of the main window and its controls, each spelt once. Code and tests find
// controls through these, never through string literals of their own.
#pragma once

#include <QString>
#include <array>

#include "card/CardTexts.h"

namespace ui::names {

inline const QString mainWindow = QStringLiteral("mainWindow");

inline const QString nicknameBox = QStringLiteral("编辑框1");
inline const QString forumBox = QStringLiteral("编辑框2");
inline const QString titleBox = QStringLiteral("编辑框3");
inline const QString qqBox = QStringLiteral("编辑框4");
inline const QString avatarBox = QStringLiteral("编辑框5");
inline const QString signatureBox = QStringLiteral("编辑框6");
inline const QString templateChooser = QStringLiteral("组合框1");
inline const QString saveButton = QStringLiteral("按钮1");
inline const QString avatarButton = QStringLiteral("按钮2");
inline const QString canvas = QStringLiteral("画板1");
inline const QString browserPane = QStringLiteral("超文本浏览框1");
inline const QString fileDialog = QStringLiteral("通用对话框1");
inline const QString settingsFrame = QStringLiteral("外形框1");
inline const QString aboutFrame = QStringLiteral("外形框2");
inline const QString captionColumn = QStringLiteral("标签1");
inline const QString settingsHeader = QStringLiteral("标签2");
inline const QString aboutHeader = QStringLiteral("标签3");
inline const QString aboutNote = QStringLiteral("标签4");
inline const QString forumLink = QStringLiteral("超级链接框3");
inline const QString signInLink = QStringLiteral("超级链接框5");
inline const QString homeAreaLink = QStringLiteral("超级链接框6");

// The edit box behind each card row, in row order: nickname, forum, title, QQ, signature.
inline const std::array<QString, card::rowCount> rowBoxes = {nicknameBox, forumBox, titleBox, qqBox,
                                                             signatureBox};

}  // namespace ui::names
