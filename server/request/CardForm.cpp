/*
 * Turns a parsed multipart form into a card request. Each part other than the uploaded avatar goes
 * through setCardField, with avatar-path renamed to avatar. The first malformed form, bad value or
 * repeated name stops the loop and becomes the upload's problem. parseCardUpload chains the steps:
 * boundary from Content-Type, then parseMultipart, then parseCardForm. The avatar bytes stay a
 * view into the request body, so that body must outlive the result.
 */
#include "server/request/CardForm.h"

#include <set>

namespace server {

ParsedUpload parseCardForm(const ParsedForm& form) {
    ParsedUpload upload;
    if (!form.ok()) {
        upload.card.problem = problem("form-malformed", form.error);
        return upload;
    }
    // Keyed by the part's own name, so "avatar" and "avatar-path" are counted apart.
    std::set<std::string, std::less<>> seen;
    for (const FormPart& part : form.parts) {
        if (part.name == "avatar") {
            // An empty file part leaves avatar unset, but its name is still recorded below, so a
            // second avatar part is an error even then.
            if (!part.body.empty()) {
                upload.avatar = part.body;
            }
        } else {
            // A form cannot send the avatar's path under the file's name.
            std::string_view name = part.name;
            if (name == "avatar-path") {
                name = "avatar";
            }
            const FieldOutcome outcome =
                setCardField(upload.card.fields, name, part.body, &upload.card.format);
            if (!outcome.ok()) {
                upload.card.problem = outcome.problem;
                return upload;
            }
            // Unknown names skip the duplicate check, so a page's own fields may repeat freely.
            if (outcome.use == FieldUse::Unknown) {
                continue;
            }
        }
        // For two nickname parts, setCardField has already stored the second value when this
        // rejects it; the whole upload fails anyway.
        if (!seen.insert(part.name).second) {
            upload.card.problem =
                problem("field-twice", part.name + " is given twice", givenName(part.name));
            return upload;
        }
    }
    return upload;
}

ParsedUpload parseCardUpload(std::string_view contentType, std::string_view body) {
    const auto boundary = formBoundary(contentType);
    if (!boundary) {
        ParsedUpload upload;
        upload.card.problem =
            problem("form-not-multipart", "the body must be multipart/form-data with a boundary");
        return upload;
    }
    return parseCardForm(parseMultipart(body, *boundary));
}

}  // namespace server
