/*
 * Describes the main window as data: one design record per control, built by small helpers that
 * set name, kind, parent, geometry and stack place, then add the styling for each kind. The canvas
 * record is built once and shared, so CardImage takes its background colour from the same record;
 * every other record is made fresh on each mainWindowDesign call.
 */
#include "ui/design/MainWindowDesign.h"

#include "assets/Assets.h"
#include "pictures/decoders/LoadPicture.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace ui {

namespace {

using paint::ColorRef;
using paint::systemDefaultColor;
using toolkit::BorderStyle;
using toolkit::ControlDesign;
using toolkit::ControlKind;

// Turns embedded bytes into a shared, immutable picture; bytes that do not decode give a null
// pointer instead of an error.
std::shared_ptr<const raster::Picture> decoded(assets::Bytes bytes) {
    auto picture = pictures::loadPictureBytes(bytes);
    if (!picture) {
        return nullptr;
    }
    return std::make_shared<const raster::Picture>(std::move(*picture));
}

// Sets only identity, geometry and stack place; every other field keeps ControlDesign's defaults
// until a helper or caller sets it.
ControlDesign control(const QString& name, ControlKind kind, const QString& parent, int left,
                      int top, int width, int height, int stackPlace) {
    ControlDesign design;
    design.name = name;
    design.kind = kind;
    design.parent = parent;
    design.left = left;
    design.top = top;
    design.width = width;
    design.height = height;
    design.stackPlace = stackPlace;
    return design;
}

// Takes the design by value and returns the changed copy, so it can wrap a control(...) call
// directly.
ControlDesign tabStop(ControlDesign design, int order) {
    design.tabStop = true;
    design.tabOrder = order;
    return design;
}

// Every edit box is 150 by 20 inside the settings group, sunken, with its starting text taken from
// `content`.
ControlDesign editBox(const QString& name, int left, int top, int stackPlace, int tabOrder,
                      const QString& content) {
    ControlDesign design = tabStop(
        control(name, ControlKind::EditBox, names::settingsFrame, left, top, 150, 20, stackPlace),
        tabOrder);
    design.border = BorderStyle::Sunken;
    design.textColor = 0x00000000;
    design.backColor = 0x00FFFFFF;
    design.text = content;
    return design;
}

// Buttons share the settings group as parent and a height of 30; only their width varies.
ControlDesign button(const QString& name, int left, int top, int width, int stackPlace,
                     int tabOrder, const QString& caption) {
    ControlDesign design = tabStop(
        control(name, ControlKind::Button, names::settingsFrame, left, top, width, 30, stackPlace),
        tabOrder);
    design.text = caption;
    return design;
}

ControlDesign headerLabel(const QString& name, const QString& parent, int height,
                          const QString& text) {
    // At left 1 and 218 wide, the header leaves one pixel on each side inside a 220-wide shape
    // box.
    ControlDesign design = control(name, ControlKind::Label, parent, 1, 1, 218, height, 0);
    design.text = text;
    design.textColor = 0x00000000;
    design.gradient = {0x00FFFFFF, 0x00ECECEC, 0x00FFFFFF};
    design.font = toolkit::FontDesign{QStringLiteral("宋体"), 12, 700};
    design.alignment = Qt::AlignHCenter;
    return design;
}

ControlDesign hyperlink(const QString& name, int left, int top, int width, int height,
                        int stackPlace, const QString& caption, const QString& url,
                        paint::ColorRef color, paint::ColorRef hoverColor) {
    ControlDesign design =
        control(name, ControlKind::HyperLinker, QString(), left, top, width, height, stackPlace);
    design.border = BorderStyle::Raised;
    design.backColor = paint::systemDefaultColor;
    design.text = caption;
    design.url = url;
    design.textColor = color;
    // Visited text keeps the normal colour, so a followed link looks unchanged.
    design.visitedColor = color;
    design.hoverColor = hoverColor;
    return design;
}

ControlDesign shapeBox(const QString& name, int left, int top, int height, int stackPlace) {
    ControlDesign design =
        control(name, ControlKind::ShapeBox, QString(), left, top, 220, height, stackPlace);
    design.outlineColor = 0x00C0C0C0;
    design.backColor = paint::systemDefaultColor;
    return design;
}

}  // namespace

const toolkit::ControlDesign& canvasDesign() {
    // This is a function-local static: it is built, and its pattern decoded, once on the first
    // call, and the same record is returned to every caller after that.
    static const ControlDesign canvas = [] {
        // At 8,8 and 392 by 184, the canvas ends at top 192, which is where the browser pane
        // begins.
        ControlDesign design =
            control(names::canvas, ControlKind::DrawPanel, QString(), 8, 8, 392, 184, 5);
        design.border = BorderStyle::Sunken;
        design.backColor = paint::systemDefaultColor;
        design.backgroundPicture = decoded(assets::canvasPattern());
        design.textColor = 0x00000000;
        return design;
    }();
    return canvas;
}

toolkit::WindowDesign mainWindowDesign() {
    toolkit::WindowDesign window;
    window.name = names::mainWindow;
    window.title = mainWindowTitle;
    window.outerWidth = 640;
    window.outerHeight = 451;
    // The layout rule gives the width back after every change: only the height follows a drag.
    window.resizing = toolkit::FrameResizing::HeightOnly;
    window.minimizeButton = true;
    window.maximizeButton = false;
    window.backColor = paint::systemDefaultColor;
    window.icon = decoded(assets::windowIcon());

    auto& c = window.controls;
    // In the order the designer made them; where tab orders tie, this order decides.
    c.push_back(shapeBox(names::settingsFrame, 407, 8, 312, 7));

    ControlDesign captions =
        control(names::captionColumn, ControlKind::Label, names::settingsFrame, 4, 28, 69, 156, 10);
    // Seven captions separated by blank lines; their order matches the boxes sorted by top, which
    // is how the screen-reader names are paired.
    captions.text = QStringLiteral(
        "论坛昵称：\r\n\r\n论坛名称：\r\n\r\n论坛职位：\r\n\r\n联系ＱＱ：\r\n\r\n个性签名：\r\n\r\n"
        "名片模版：\r\n\r\n头像图片：");
    captions.textColor = 0x00008080;
    captions.highlight = true;
    captions.wordWrap = true;
    c.push_back(captions);

    ControlDesign settingsHeader =
        headerLabel(names::settingsHeader, names::settingsFrame, 18, QStringLiteral("名片设置"));
    settingsHeader.stackPlace = 9;
    c.push_back(settingsHeader);

    const card::CardTexts& texts = card::sampleTexts();
    // Row boxes step 24 pixels down from 24, with tab orders 0 to 3. They take sample rows 0 to 3;
    // row 4 goes to the signature box pushed last.
    c.push_back(editBox(names::nicknameBox, 65, 24, 8, 0, texts[0]));
    c.push_back(editBox(names::forumBox, 65, 48, 7, 1, texts[1]));
    c.push_back(editBox(names::titleBox, 65, 72, 6, 2, texts[2]));
    c.push_back(editBox(names::qqBox, 65, 96, 5, 3, texts[3]));

    ControlDesign chooser = tabStop(control(names::templateChooser, ControlKind::ComboBox,
                                            names::settingsFrame, 65, 143, 150, 20, 3),
                                    4);
    chooser.textColor = 0x00000000;
    chooser.backColor = 0x00FFFFFF;
    chooser.dropDownReach = 160;
    chooser.itemHeightExtra = 1;
    c.push_back(chooser);

    // The avatar box starts empty, which describeCard reports as the default avatar.
    c.push_back(editBox(names::avatarBox, 65, 168, 2, 5, QString()));
    c.push_back(button(names::avatarButton, 31, 199, 88, 1, 6, QStringLiteral("选择个性头像")));
    c.push_back(button(names::saveButton, 129, 199, 86, 4, 7, QStringLiteral("生成制作名片")));

    // Height 98 is what relayoutWindow subtracts, together with 8, from the client height to place
    // this group.
    c.push_back(shapeBox(names::aboutFrame, 408, 320, 98, 6));
    c.push_back(
        headerLabel(names::aboutHeader, names::aboutFrame, 31, QStringLiteral("关于本程序")));
    ControlDesign note =
        control(names::aboutNote, ControlKind::Label, names::aboutFrame, 4, 28, 204, 60, 1);
    note.text = QStringLiteral("    \r\n\r\n       本程序仅供学习交流研究");
    note.wordWrap = true;
    c.push_back(note);

    c.push_back(canvasDesign());

    ControlDesign dialog =
        control(names::fileDialog, ControlKind::CommonDlg, QString(), 232, 128, 40, 32, 4);
    // The file dialog has a place in the design but is never shown.
    dialog.visible = false;
    c.push_back(dialog);

    c.push_back(hyperlink(names::forumLink, 488, 240, 88, 24, 3, QStringLiteral("技术论坛"),
                          homePageUrl, 0x00FF0000, 0x00C56A31));
    c.push_back(hyperlink(names::signInLink, 445, 273, 75, 23, 2, QStringLiteral("每日签到"),
                          dailySignInUrl, 0x00808000, 0x000000FF));
    c.push_back(hyperlink(names::homeAreaLink, 541, 273, 75, 23, 1, QStringLiteral("家园门户"),
                          homeAreaUrl, 0x00000080, 0x000000FF));

    // Tab order 0 here ties with the nickname box; since the nickname box was pushed earlier, it
    // comes first.
    ControlDesign browser = tabStop(
        control(names::browserPane, ControlKind::HtmlViewer, QString(), 8, 192, 392, 224, 0), 0);
    // The pane opens on the same home page as the forum link and the closing thank-you step.
    browser.url = homePageUrl;
    browser.fontSize = 2;
    browser.offline = false;
    browser.silent = false;
    c.push_back(browser);

    // Added last, which is why it sits a pixel apart from the other boxes and shares tab
    // order 0 with the first box and the browser pane.
    c.push_back(editBox(names::signatureBox, 64, 119, 0, 0, texts[4]));
    return window;
}

}  // namespace ui
