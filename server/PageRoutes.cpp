/*
 * Serves the card maker's page and answers its form. The constructor builds every embedded file
 * once: index.html is filled in with this server's settings and served at /, and the other files
 * at /page/NAME. Each file gets a content type from its extension and an FNV-1a ETag over the
 * served bytes. file() looks the path up in that list. refusedForm and refusedUnreadForm fill the
 * same index.html again for each request, with a FormRefill. avatarUpload parses the upload here
 * and hands the decoding to the upload pool.
 */
#include "server/PageRoutes.h"

#include <cstdio>
#include <memory>
#include <set>

#include "card/Templates.h"
#include "paint/PaintBuffer.h"
#include "server/AvatarUpload.h"
#include "server/IndexPage.h"
#include "server/PageFiles.h"
#include "server/ProblemTexts.h"
#include "server/request/EntityTag.h"
#include "server/request/Fnv1a.h"

namespace server {

namespace {

// Only our own files: no inline script or style, no other origin, no framing.
constexpr const char* contentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Only the extensions of the embedded files are known; a new kind of page file is sent as
// application/octet-stream until it is added here.
std::string contentTypeOf(std::string_view name) {
    if (name.ends_with(".html")) {
        return "text/html; charset=utf-8";
    }
    if (name.ends_with(".css")) {
        return "text/css; charset=utf-8";
    }
    if (name.ends_with(".js")) {
        return "text/javascript; charset=utf-8";
    }
    if (name.ends_with(".png")) {
        return "image/png";
    }
    return "application/octet-stream";
}

// FNV-1a: the tag only has to change when the bytes do.
std::string contentTag(std::string_view bytes) {
    Fnv1a hash;
    hash.add(bytes);
    char text[24];
    // An ETag needs its quotes: the two quotes around 16 hex digits make 18 characters, which with
    // the terminator fit in the 24 bytes.
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash.value()));
    return text;
}

struct KeptText {
    std::string text;
    bool cut = false;
};

// What the page's script keeps of a row: its characters without control characters (and here
// without bytes that are not UTF-8), cut before the first character past `limit` bytes.
KeptText keptText(std::string_view value, std::size_t limit) {
    KeptText kept;
    std::size_t at = 0;
    // A character is a lead byte and at most three following continuation bytes (10xxxxxx); "é",
    // C3 A9, is taken as one piece of 2 bytes. A piece that is not valid UTF-8 or holds a control
    // character is skipped whole, and reading goes on after it.
    while (at < value.size()) {
        std::size_t length = 1;
        while (length < 4 && at + length < value.size() &&
               (static_cast<unsigned char>(value[at + length]) & 0xC0) == 0x80) {
            ++length;
        }
        const std::string_view character = value.substr(at, length);
        at += length;
        if (!isValidUtf8(character) || hasControlCharacter(character)) {
            continue;
        }
        // Reading stops before the first character that would pass the limit instead of splitting
        // it. With a limit of 256 and 255 bytes kept, a 3-byte Chinese character is not taken and
        // cut is set.
        if (kept.text.size() + character.size() > limit) {
            kept.cut = true;
            break;
        }
        kept.text.append(character);
    }
    return kept;
}

}  // namespace

PageRoutes::PageRoutes(const ServerOptions& options, const CardMaker& maker,
                       const UrlSigner* signer)
    : maker_(maker),
      publicUrl_(options.publicUrl),
      hasAvatarFolder_(!options.avatarRoot.empty()),
      signer_(signer),
      smoothScaling_(paint::smoothScalingOnScreen()) {
    // templates_ must be filled before the settings point at it, because the first indexPage call
    // reads it.
    card::fillBuiltInTemplates(templates_);
    const IndexPageSettings settings{&templates_, publicUrl_, hasAvatarFolder_, signer_};
    for (const PageFile& file : embeddedPageFiles()) {
        File served;
        if (file.name == "index.html") {
            // The unfilled template is kept, so that formPage can fill it again for each refusal.
            indexTemplate_ = file.bytes;
            served.path = "/";
            served.body = indexPage(file.bytes, settings);
        } else {
            served.path = "/page/" + std::string(file.name);
            served.body = file.bytes;
        }
        served.contentType = contentTypeOf(file.name);
        // The tag is taken over the served body, so for / it covers the filled-in settings as well
        // as the template.
        served.tag = contentTag(served.body);
        files_.push_back(std::move(served));
    }
}

Reply PageRoutes::file(std::string_view path, std::string_view ifNoneMatch) const {
    for (const File& file : files_) {
        if (file.path != path) {
            continue;
        }
        Reply reply;
        // The ETag and the caching headers are sent with a 304 too; a 304 leaves the body and
        // content type empty.
        if (!ifNoneMatch.empty() && ifNoneMatchHolds(ifNoneMatch, file.tag)) {
            reply.status = 304;
        } else {
            reply.contentType = file.contentType;
            reply.body = file.body;
        }
        reply.add("ETag", file.tag);
        // Asked again each time, answered by a 304 while the program is the same.
        reply.add("Cache-Control", "no-cache");
        reply.add("X-Content-Type-Options", "nosniff");
        if (file.path == "/") {
            reply.add("Content-Security-Policy", contentSecurityPolicy);
            reply.add("Referrer-Policy", "no-referrer");
        }
        return reply;
    }
    return errorReply(404, "not-found", "no such page");
}

Reply PageRoutes::refusedForm(int status, const Problem& problem, const ParsedForm& form) const {
    FormRefill refill;
    bool changed = false;
    bool fileChosen = false;
    std::set<std::string, std::less<>> seen;
    for (const FormPart& part : form.parts) {
        if (part.name == "avatar") {
            // A chosen file cannot be put back into the page's file input, so only the fact that
            // one was chosen is noted, for the sentence at the end.
            fileChosen = fileChosen || (part.isFile && !part.body.empty());
            continue;
        }
        if (!seen.insert(part.name).second) {
            continue;  // the first of a field given twice
        }
        for (std::size_t row = 0; row < textFieldNames.size(); ++row) {
            if (part.name == textFieldNames[row]) {
                // changed is set when anything was cut or dropped, for example a control character
                // removed. The page then asks the person to check the text before sending it
                // again.
                const KeptText kept = keptText(part.body, maxTextBytes);
                refill.texts[row] = kept.text;
                if (kept.cut) {
                    refill.notes[row] =
                        "已截断：每行最多 " + std::to_string(maxTextBytes) + " 字节。";
                }
                changed = changed || kept.text != part.body;
            }
        }
        // The template is kept only when it is one digit from 1 to the number of templates, for
        // example '1' to '4' with four templates. Anything else leaves the default of 1.
        if (part.name == "template" && part.body.size() == 1 && part.body[0] >= '1' &&
            part.body[0] < static_cast<char>('1' + templates_.size())) {
            refill.templateNumber = part.body[0] - '0';
        } else if (part.name == "format") {
            refill.png = part.body == "png";
        } else if (part.name == "avatar-path") {
            // The avatar path is cut the same way, but a cut or dropped character here adds no
            // note and does not set changed.
            refill.avatarPath = keptText(part.body, maxAvatarPathBytes).text;
        }
    }
    refill.problem = problemText(problem);
    if (changed) {
        refill.problem += "下面的文字已按服务器的限制改好，请检查后再次提交。";
    }
    if (fileChosen) {
        refill.problem += "浏览器不会再次附上选过的头像图片，请重新选择。";
    }
    return formPage(status, problem, refill);
}

Reply PageRoutes::refusedUnreadForm(int status, const Problem& problem) const {
    FormRefill refill;
    // Nothing of the form was read, so the fields keep their defaults, and the person is pointed
    // back to the form the browser still holds.
    refill.problem = problemText(problem) + "浏览器的“后退”可回到刚才的表单，填写的内容一般还在。";
    return formPage(status, problem, refill);
}

Reply PageRoutes::formPage(int status, const Problem& problem, const FormRefill& refill) const {
    const IndexPageSettings settings{&templates_, publicUrl_, hasAvatarFolder_, signer_};
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = indexPage(indexTemplate_, settings, &refill);
    // no-store, unlike the no-cache of the page at /: this page holds what one person sent.
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    reply.add("Content-Security-Policy", contentSecurityPolicy);
    reply.add("Referrer-Policy", "no-referrer");
    // The problem's code and field also go into headers, so a program that posts the form reads
    // them as it would from errorReply.
    addProblem(reply, problem);
    return reply;
}

Handling PageRoutes::avatarUpload(Request& request) const {
    // The work keeps the body that the parsed form points into.
    auto body = std::make_shared<const std::string>(std::move(request.body));
    AvatarUpload upload = parseAvatarUpload(request.contentType, *body);
    if (!upload.ok()) {
        return answered("avatar", errorReply(400, upload.problem));
    }
    // templateNumber counts from 1; at() throws instead of reading past the list.
    const card::CardTemplate& card =
        templates_.at(static_cast<std::size_t>(upload.templateNumber - 1));
    // The work captures this and a reference into templates_, so the PageRoutes must outlive any
    // work still queued or running.
    auto work = [this, &card, upload, body]() {
        return boxSizedAvatarReply(maker_, card, upload, smoothScaling_);
    };
    return worked("avatar", std::move(work), WorkPool::Upload);
}

}  // namespace server
