#include "server/request/CardForm.h"

#include <set>

namespace server {

ParsedUpload parseCardForm(const ParsedForm& form) {
    ParsedUpload upload;
    if (!form.ok()) {
        upload.card.error = form.error;
        return upload;
    }
    std::set<std::string, std::less<>> seen;
    for (const FormPart& part : form.parts) {
        if (part.name == "avatar") {
            if (!part.body.empty()) {
                upload.avatar = part.body;
            }
        } else {
            const FieldOutcome outcome =
                setCardField(upload.card.fields, part.name, part.body, &upload.card.format);
            if (!outcome.ok()) {
                upload.card.error = outcome.error;
                return upload;
            }
            if (outcome.use == FieldUse::Unknown) {
                continue;
            }
        }
        if (!seen.insert(part.name).second) {
            upload.card.error = part.name + " is given twice";
            return upload;
        }
    }
    return upload;
}

ParsedUpload parseCardUpload(std::string_view contentType, std::string_view body) {
    const auto boundary = formBoundary(contentType);
    if (!boundary) {
        ParsedUpload upload;
        upload.card.error = "the body must be multipart/form-data with a boundary";
        return upload;
    }
    return parseCardForm(parseMultipart(body, *boundary));
}

}  // namespace server
