// The card's file actions: choosing the avatar file (by dialog or by dropping it on the window),
// saving the card, copying it to the clipboard.
#pragma once

#include <initializer_list>
#include <optional>

#include "files/WriteFile.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/EditBox.h"

class QMimeData;

namespace ui {

// The objectNames of what these actions show, for tests.
inline constexpr char saveFailedBoxName[] = "saveFailedBox";
inline constexpr char cardMenuName[] = "cardMenu";

// Shows the open dialog for pictures; a confirmed choice becomes the whole content of
// `avatarBox` (which redraws the card through its contentChanged event).
void chooseAvatar(toolkit::CommonDlg& dialog, toolkit::EditBox& avatarBox, QWidget* parent);

// Shows the save dialog and writes the card that `preview` holds: as PNG when the PNG type was
// selected or the name ends in .png, else as the 24-bit BMP. Success stays silent; a failed
// write says so in a box naming the file and the reason.
void saveCard(toolkit::CommonDlg& dialog, const toolkit::DrawPanel& preview, QWidget* parent);

// The box of a failed save, modal over parent, caption "信息：", one OK button.
void showSaveFailure(QWidget* parent, const QString& fileName, const files::WriteResult& result);

// Puts the card that `preview` holds on the clipboard as a picture (Qt offers it as image/png,
// image/bmp and its other picture types).
void copyCard(const toolkit::DrawPanel& preview);

// A right-click on `preview` opens a menu whose one entry, "复制名片", copies the card.
void offerCardMenu(const toolkit::DrawPanel& preview);

// The file that a drop brings: the first local file among its URLs, as a clean full path;
// nothing when it brings none (no URLs, only remote ones, or folders).
std::optional<QString> droppedFile(const QMimeData* data);

// A file dropped anywhere over `areas` (their children included, edit boxes too) becomes the
// whole content of `avatarBox`, as a choice in the avatar dialog does. Other drops keep their
// usual meaning.
void acceptAvatarDrops(std::initializer_list<QWidget*> areas, toolkit::EditBox& avatarBox);

}  // namespace ui
