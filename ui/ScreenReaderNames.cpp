/*
 * Names the settings boxes for screen readers from the caption label's lines and builds the spoken
 * description of the current card. Captions are paired with the boxes in vertical order, and the
 * preview gets a graphic role and a fixed name.
 */
#include "ui/ScreenReaderNames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "card/Templates.h"
#include "toolkit/AccessibleRoles.h"
#include "toolkit/Label.h"
#include "ui/design/ControlNames.h"

namespace ui {

namespace {

// "联系ＱＱ：" is read as "联系QQ": full-width letters and the colon in their plain forms.
QStringList captionsOf(const toolkit::Label& column) {
    QStringList captions;
    for (const QString& line :
         column.text().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        QString caption = line.normalized(QString::NormalizationForm_KC).trimmed();
        if (caption.endsWith(u':')) {
            caption.chop(1);
        }
        captions.push_back(caption);
    }
    return captions;
}

}  // namespace

void nameControlsForScreenReaders(const toolkit::Window& window, const MainWindowControls& controls,
                                  toolkit::DrawPanel& preview) {
    // The captions stand one beside each box, top to bottom.
    std::vector<toolkit::Control*> boxes(controls.rowBoxes.begin(), controls.rowBoxes.end());
    boxes.push_back(controls.templateChooser);
    boxes.push_back(controls.avatarBox);
    // In the design, sorting by top gives 24, 48, 72, 96, 119, 143, 168: the five rows, then the
    // chooser, then the avatar box, which is the order the captions run. Boxes at the same top may
    // come out in either order.
    std::sort(boxes.begin(), boxes.end(), [](const toolkit::Control* a, const toolkit::Control* b) {
        return a->top() < b->top();
    });
    if (const auto* column = window.find<toolkit::Label>(names::captionColumn)) {
        const QStringList captions = captionsOf(*column);
        // Pairing stops at the shorter list, so extra boxes or extra captions stay unnamed.
        for (size_t i = 0; i < boxes.size() && i < static_cast<size_t>(captions.size()); ++i) {
            boxes[i]->widget()->setAccessibleName(captions[static_cast<qsizetype>(i)]);
        }
    }
    toolkit::setAccessibleRole(preview.widget(), QAccessible::Graphic);
    preview.widget()->setAccessibleName(QStringLiteral("名片预览"));
}

QString describeCard(int templateNumber, const card::CardTexts& texts, const QString& avatarPath) {
    QStringList parts{card::templateName(templateNumber)};
    for (int row = 0; row < card::rowCount; ++row) {
        if (!card::isBlankRow(texts[row])) {
            parts.push_back(card::rowCaptions()[row] + texts[row]);
        }
    }
    // Only the avatar's file name is described, not its folder.
    parts.push_back(avatarPath.isEmpty()
                        ? QStringLiteral("头像：默认头像")
                        : QStringLiteral("头像：") + QFileInfo(avatarPath).fileName());
    return parts.join(QStringLiteral("；"));
}

}  // namespace ui
