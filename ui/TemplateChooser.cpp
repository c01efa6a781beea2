/*
 * Fills the template list and the chooser with one item per template, numbered from 1. It then
 * selects the first item and draws the card when a callback is given.
 */
#include "ui/TemplateChooser.h"

#include "card/Templates.h"

namespace ui {

void buildTemplates(card::TemplateList& list, toolkit::ComboBox& chooser,
                    const std::function<void()>& renderCard) {
    card::fillBuiltInTemplates(list);
    chooser.clear();
    for (int i = 1; i <= static_cast<int>(list.size()); ++i) {
        chooser.addItem(card::templateName(i), i);
    }
    chooser.setCurrentSelection(0);
    if (renderCard) {
        renderCard();
    }
}

}  // namespace ui
